/*
 * Sends short messages to the registered notice host and turns exception messages into Qt text.
 */
#include "till/feedback.h"

#include "platform/notices.h"
#include "platform/service_locator.h"

namespace till {

void showNotice(const QString& title, const QString& message, const QColor& background, int durationMs) {
  auto* notices = platform::ServiceLocator::instance().tryFind<platform::Notices>();
  if (!notices) return;
  platform::Notice notice;
  notice.title = title;
  notice.message = message;
  notice.position = platform::Notice::Position::Bottom;
  notice.durationMs = durationMs;
  notice.background = background;
  // The default background is an invalid colour and leaves the foreground untouched; a chosen one
  // gets white text.
  if (background.isValid()) notice.foreground = QColor(Qt::white);
  notices->show(notice);
}

QString errorText(const std::exception& error) { return QString::fromUtf8(error.what()); }

}  // namespace till
