#pragma once

namespace platform {
class Navigator;
}

namespace shell {

// Registers the named pages that other areas open without including this
// one: the launcher ("homes"), and stand-ins for the point-of-sale welcome
// screen ("splash") and the order-taking login ("login") until their areas
// register their own.
void registerShellPages(platform::Navigator& navigator);

}  // namespace shell
