#pragma once

#include "platform/notices.h"
#include "platform/toast_notices.h"

namespace testsupport {

// The notices of a screen as toasts over it that stay until the screen is
// drawn, however long that takes (screenshots).
class LastingToasts : public platform::Notices {
 public:
  explicit LastingToasts(QWidget* host) : _toasts(host) {}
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
