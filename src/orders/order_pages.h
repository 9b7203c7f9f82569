#pragma once

namespace platform {
class Navigator;
}

namespace orders {

// Registers the order area's pages by route name: its login (under the
// launcher's "login", replacing the shell's stand-in) and its shell.
void registerOrderPages(platform::Navigator& navigator);

}  // namespace orders
