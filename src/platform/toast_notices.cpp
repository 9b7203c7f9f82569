#include "toast_notices.h"

#include "frame_hints.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace platform {
namespace {

constexpr int kMargin = 16;
constexpr int kMaxWidth = 560;

const QColor kDefaultBackground(0x32, 0x32, 0x32);
const QColor kDefaultForeground(Qt::white);

QLabel* textLabel(const QString& objectName, const QString& text, const QString& style, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  // Texts from outside (back-end messages, names) are never taken as markup.
  label->setTextFormat(Qt::PlainText);
  label->setObjectName(objectName);
  label->setAccessibleName(text);
  label->setWordWrap(true);
  label->setStyleSheet(style);
  // A label with a style sheet of its own does not take its parent's font:
  // it takes the frame's text scale itself.
  FrameHints::markFramed(label);
  return label;
}

}  // namespace

ToastNotices::ToastNotices(QWidget* host, QObject* parent) : QObject(parent), _host(host) {
  if (_host) _host->installEventFilter(this);
}

ToastNotices::~ToastNotices() {
  if (_host) _host->removeEventFilter(this);
  if (_toast) delete _toast.data();
}

void ToastNotices::show(const Notice& notice) {
  if (!_host) return;
  if (_toast) delete _toast.data();

  const QColor background = notice.background.isValid() ? notice.background : kDefaultBackground;
  const QColor foreground = notice.foreground.isValid() ? notice.foreground : kDefaultForeground;
  const QString color = QStringLiteral("color: %1; background: transparent;").arg(foreground.name(QColor::HexArgb));

  auto* toast = new QFrame(_host);
  toast->setObjectName(QStringLiteral("notice"));
  toast->setAccessibleName(notice.title.isEmpty() ? notice.message : notice.title);
  toast->setAccessibleDescription(notice.message);
  toast->setAttribute(Qt::WA_StyledBackground);
  FrameHints::markFramed(toast);
  toast->setStyleSheet(QStringLiteral("QFrame#notice { background: %1; border-radius: 8px; }")
                           .arg(background.name(QColor::HexArgb)));
  auto* layout = new QVBoxLayout(toast);
  layout->setContentsMargins(16, 12, 16, 12);
  layout->setSpacing(4);
  if (!notice.title.isEmpty()) {
    layout->addWidget(textLabel(QStringLiteral("noticeTitle"), notice.title, color + QStringLiteral("font-weight: 600;"), toast));
  }
  if (!notice.message.isEmpty()) {
    layout->addWidget(textLabel(QStringLiteral("noticeMessage"), notice.message, color, toast));
  }

  _toast = toast;
  _position = notice.position;
  place();
  toast->show();
  toast->raise();
  QTimer::singleShot(qMax(0, notice.durationMs), Qt::PreciseTimer, toast, [toast] { toast->deleteLater(); });
}

bool ToastNotices::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _host && event->type() == QEvent::Resize) place();
  return QObject::eventFilter(watched, event);
}

void ToastNotices::place() {
  if (!_toast || !_host) return;
  int room = _host->width();
  if (FrameHints::widthLimit() > 0) room = qMin(room, FrameHints::widthLimit());
  const int width = qMin(kMaxWidth, qMax(0, room - 2 * kMargin));
  _toast->setFixedWidth(width);
  // The height its wrapped lines take at that width: a plain adjustSize()
  // measures the labels at their preferred width and leaves a gap above a
  // message that wraps.
  _toast->setFixedHeight(_toast->hasHeightForWidth() ? _toast->heightForWidth(width) : _toast->sizeHint().height());
  const int x = (_host->width() - width) / 2;
  const int y = _position == Notice::Position::Top ? kMargin : _host->height() - _toast->height() - kMargin;
  _toast->move(x, qMax(0, y));
}

}  // namespace platform
