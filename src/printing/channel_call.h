#pragma once

// One call on a method channel as the printer wrappers make it.
#include "printing/json_values.h"
#include "printing/print_deadline.h"

#include <QByteArray>

#include <qcorotask.h>

namespace printing {

// The reply of `method` on `channel`, waited for until `deadline` (the print
// step's budget, print_deadline.h). The desktop program answers after it has
// asked the print system, which can be slow or hang on a printer that is off
// or out of reach. Throws what platform::MethodChannel throws, and a
// PlatformException with the code "timeout" when the deadline passes without
// a reply, or has passed already (then the channel is not called: the print
// system is not asked what nobody waits for any more). Each wrapper turns
// that into what an unreachable printer gives.
QCoro::Task<Json> channelCall(const char* channel, const char* method, Json arguments, PrintDeadline deadline);

// Bytes as the standard method codec carries them (a byte array).
Json channelBytes(const QByteArray& bytes);

}  // namespace printing
