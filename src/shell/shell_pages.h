#pragma once

namespace platform {
class Navigator;
}

namespace shell {

// Registers the named pages that other areas open without including this
// one: the launcher ("homes"), the point-of-sale pages (its welcome screen
// under "splash"), and a stand-in for the order-taking login ("login") until
// its area registers its own.
void registerShellPages(platform::Navigator& navigator);

}  // namespace shell
