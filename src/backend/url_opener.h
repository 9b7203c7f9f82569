#pragma once

#include <QUrl>

namespace backend {

// Opens an address in the user's browser. The update check finds one in the
// service locator (tests register a recording one) or uses QDesktopServices.
class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  virtual bool open(const QUrl& url) = 0;
};

class DesktopUrlOpener : public UrlOpener {
 public:
  bool open(const QUrl& url) override;
};

}  // namespace backend
