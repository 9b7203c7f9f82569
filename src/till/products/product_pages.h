#pragma once

namespace platform {
class Navigator;
}

namespace till {

// Registers the search tab ("till.tab.search") of the shell, and the loader
// that the data-loading step uses to keep the session's products,
// categories and open-sale lines.
void registerProductPages(platform::Navigator& navigator);

}  // namespace till
