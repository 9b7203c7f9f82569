#pragma once

#include "platform/notices.h"
#include "platform/service_locator.h"
#include "platform/toast_notices.h"

#include <memory>

namespace testsupport {

// The notices of a screen as toasts over it that stay until the screen is
// drawn, however long that takes (screenshots).
class LastingToasts : public platform::Notices {
 public:
  explicit LastingToasts(QWidget* host) : _toasts(host) {}
  // Toasts over `host`, in place of the notices the service locator holds.
  static std::shared_ptr<LastingToasts> registerOver(QWidget* host) {
    auto& locator = platform::ServiceLocator::instance();
    locator.remove<platform::Notices>({}, true);
    auto lasting = std::make_shared<LastingToasts>(host);
    locator.put<platform::Notices>(lasting);
    return lasting;
  }
  void show(const platform::Notice& notice) override {
    platform::Notice lasting = notice;
    lasting.durationMs = 600000;
    _toasts.show(lasting);
  }
  const platform::ToastNotices& toasts() const { return _toasts; }

 private:
  platform::ToastNotices _toasts;
};

}  // namespace testsupport
