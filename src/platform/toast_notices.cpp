#include "toast_notices.h"

#include "frame_hints.h"
#include "log.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace platform {
namespace {

constexpr int kMargin = 16;
constexpr int kGap = 8;  // between toasts at the same edge
constexpr int kMaxWidth = 560;

// The dynamic property of a main action that notices keep clear of.
constexpr const char* kKeepClear = "vxKeepClearOfNotices";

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

// The same notice: the same words, at the same edge, in the same colours.
bool same(const Notice& a, const Notice& b) {
  return a.title == b.title && a.message == b.message && a.position == b.position && a.background == b.background &&
         a.foreground == b.foreground;
}

// The part of `widget` that shows, in `host`'s coordinates (empty: none).
QRect shownIn(const QWidget* widget, const QWidget* host) {
  const QRect shown = widget->visibleRegion().boundingRect();
  if (shown.isEmpty()) return {};
  return shown.translated(widget->mapTo(host, QPoint(0, 0)));
}

}  // namespace

void keepClearOfNotices(QWidget* action) {
  if (action) action->setProperty(kKeepClear, true);
}

ToastNotices::ToastNotices(QWidget* host, QObject* parent) : QObject(parent), _host(host) {
  if (_host) _host->installEventFilter(this);
}

ToastNotices::~ToastNotices() {
  if (_host) _host->removeEventFilter(this);
  if (_watching) qApp->removeEventFilter(this);
  for (const Shown& shown : _shown) {
    if (!shown.toast) continue;
    disconnect(shown.toast, nullptr, this, nullptr);
    delete shown.toast.data();
  }
}

void ToastNotices::show(const Notice& notice) {
  if (!_host) return;
  // What the user is told is in the log too, in the same words.
  logLine(QStringLiteral("[Aviso] ") + (notice.title.isEmpty() ? notice.message : notice.title + QStringLiteral(": ") +
                                                                                      notice.message));
  std::erase_if(_shown, [](const Shown& shown) { return !shown.toast; });
  // Said again: not doubled.
  if (std::any_of(_waiting.begin(), _waiting.end(), [&](const Notice& waiting) { return same(waiting, notice); })) {
    return;
  }
  const auto again =
      std::find_if(_shown.begin(), _shown.end(), [&](const Shown& shown) { return same(shown.notice, notice); });
  if (again != _shown.end()) {
    QFrame* old = again->toast;
    _shown.erase(again);
    disconnect(old, nullptr, this, nullptr);
    delete old;
  }
  if (int(_shown.size()) >= kMaxShown) {
    _waiting.push_back(notice);
    return;
  }
  present(notice);
  place();
}

QList<QFrame*> ToastNotices::shown() const {
  QList<QFrame*> toasts;
  for (const Shown& shown : _shown) {
    if (shown.toast) toasts << shown.toast.data();
  }
  return toasts;
}

QFrame* ToastNotices::current() const {
  const QList<QFrame*> toasts = shown();
  return toasts.isEmpty() ? nullptr : toasts.back();
}

void ToastNotices::present(const Notice& notice) {
  const QColor background = notice.background.isValid() ? notice.background : kDefaultBackground;
  const QColor foreground = notice.foreground.isValid() ? notice.foreground : kDefaultForeground;
  const QString color = QStringLiteral("color: %1; background: transparent;").arg(foreground.name(QColor::HexArgb));

  auto* toast = new QFrame(_host);
  toast->setObjectName(QStringLiteral("notice"));
  toast->setAccessibleName(notice.title.isEmpty() ? notice.message : notice.title);
  toast->setAccessibleDescription(notice.message);
  toast->setAttribute(Qt::WA_StyledBackground);
  // A tap on a toast reaches what lies under it: a toast has no control of
  // its own, and one that comes as the user taps takes no tap meant for a
  // row or a button.
  toast->setAttribute(Qt::WA_TransparentForMouseEvents);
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

  _shown.push_back({toast, notice});
  // The toast goes by its timer, or with the host: the others close up
  // once it is gone (and the host, if it went, has gone whole).
  connect(toast, &QObject::destroyed, this,
          [this] { QMetaObject::invokeMethod(this, [this] { settle(); }, Qt::QueuedConnection); });
  toast->show();
  toast->raise();
  QTimer::singleShot(qMax(0, notice.durationMs), Qt::PreciseTimer, toast, [toast] { toast->deleteLater(); });
}

void ToastNotices::settle() {
  std::erase_if(_shown, [](const Shown& shown) { return !shown.toast; });
  while (_host && int(_shown.size()) < kMaxShown && !_waiting.empty()) {
    const Notice next = _waiting.front();
    _waiting.pop_front();
    present(next);
  }
  place();
}

bool ToastNotices::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _host && event->type() == QEvent::Resize) {
    place();
  } else if (_watching && watched != _host) {
    // While toasts show: a main action that shows, goes or moves places them anew.
    switch (event->type()) {
      case QEvent::Show:
      case QEvent::Hide:
      case QEvent::Move:
      case QEvent::Resize:
        if (watched->isWidgetType() && watched->property(kKeepClear).toBool() && !_placeQueued) {
          _placeQueued = true;
          QMetaObject::invokeMethod(this, [this] {
            _placeQueued = false;
            place();
          }, Qt::QueuedConnection);
        }
        break;
      default:
        break;
    }
  }
  return QObject::eventFilter(watched, event);
}

void ToastNotices::place() {
  // The main actions are watched while toasts show.
  const bool anyShown = _host && std::any_of(_shown.begin(), _shown.end(), [](const Shown& shown) { return bool(shown.toast); });
  if (anyShown != _watching) {
    _watching = anyShown;
    if (_watching) qApp->installEventFilter(this);
    else qApp->removeEventFilter(this);
  }
  if (!anyShown) return;
  int room = _host->width();
  if (FrameHints::widthLimit() > 0) room = qMin(room, FrameHints::widthLimit());
  const int width = qMin(kMaxWidth, qMax(0, room - 2 * kMargin));
  const int x = (_host->width() - width) / 2;
  // Each edge's stack keeps clear of the main actions shown in its half
  // under the toasts' column: the bottom one starts above them, the top one
  // below them.
  int top = kMargin;
  int bottom = _host->height() - kMargin;
  for (const QWidget* action : _host->findChildren<QWidget*>()) {
    if (!action->property(kKeepClear).toBool() || !action->isVisible()) continue;
    const QRect shown = shownIn(action, _host);
    if (shown.isEmpty() || shown.right() < x || shown.left() >= x + width) continue;
    if (shown.center().y() >= _host->height() / 2) {
      bottom = qMin(bottom, shown.top() - kGap);
    } else {
      top = qMax(top, shown.bottom() + 1 + kGap);
    }
  }
  const auto fit = [width](QFrame* toast) {
    toast->setFixedWidth(width);
    // The height its wrapped lines take at that width: a plain adjustSize()
    // measures the labels at their preferred width and leaves a gap above a
    // message that wraps.
    toast->setFixedHeight(toast->hasHeightForWidth() ? toast->heightForWidth(width) : toast->sizeHint().height());
    return toast->height();
  };
  // Top: the oldest at the edge. Bottom: the newest at the edge.
  for (const Shown& shown : _shown) {
    if (!shown.toast || shown.notice.position != Notice::Position::Top) continue;
    shown.toast->move(x, top);
    top += fit(shown.toast) + kGap;
  }
  for (auto it = _shown.rbegin(); it != _shown.rend(); ++it) {
    if (!it->toast || it->notice.position != Notice::Position::Bottom) continue;
    const int y = bottom - fit(it->toast);
    it->toast->move(x, qMax(0, y));
    bottom = y - kGap;
  }
}

}  // namespace platform
