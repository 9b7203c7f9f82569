/*
 * Passes a notice to the registered Notices service or, without one, logs it as "title: message",
 * dropping the prefix for an empty title and ignoring the duration.
 */
#include "pos/pos_notices.h"

#include "platform/log.h"
#include "platform/notices.h"
#include "platform/service_locator.h"

namespace pos {

void showNotice(const QString& title, const QString& message, int durationMs) {
  platform::Notice notice;
  notice.title = title;
  notice.message = message;
  notice.durationMs = durationMs;
  if (auto* notices = platform::ServiceLocator::instance().tryFind<platform::Notices>()) {
    notices->show(notice);
  } else {
    platform::logLine(title.isEmpty() ? message : title + QStringLiteral(": ") + message);
  }
}

}  // namespace pos
