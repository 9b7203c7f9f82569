#pragma once

namespace platform {
class Navigator;
}

namespace till {

// Registers the point-of-sale pages by route name: the welcome page (under
// the launcher's "splash"), the login, the data-loading page and the tab
// shell with its tab pages; and binds the settings page's printers
// (`SettingsPrinters`) to the ticket printing. Called by the start-up after
// the shell's own pages, so that the welcome page replaces the shell's
// stand-in.
void registerTillPages(platform::Navigator& navigator);

}  // namespace till
