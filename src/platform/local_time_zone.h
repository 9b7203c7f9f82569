#pragma once

namespace platform {

// Lets the C library keep the local time zone it has read. With TZ unset,
// glibc looks at /etc/localtime again on every local-time conversion (two
// file-system calls per downloaded row with a date); naming the same file in
// TZ keeps its rules after the first read. A TZ the user has set is left as
// it is; summer-time changes still apply (they are in the zone's rules), a
// change of the machine's zone takes effect at the next start.
void keepLocalTimeZone();

}  // namespace platform
