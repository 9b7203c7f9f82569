#include "shell/text_scaler.h"

#include "platform/frame_hints.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace shell {

namespace {

constexpr const char* kBaseSize = "vxTextBaseSize";        // the given size (pixels, or points when negative)
constexpr const char* kAppliedSize = "vxTextAppliedSize";  // the size this scaler last set

// The size of a font as one number: pixels when it has a pixel size, else
// points as a negative number.
double sizeOf(const QFont& font) { return font.pixelSize() > 0 ? font.pixelSize() : -font.pointSizeF(); }

QFont scaled(QFont font, double base, double scale) {
  if (base > 0) {
    font.setPixelSize(qMax(1, qRound(base * scale)));
  } else if (base < 0) {
    font.setPointSizeF(-base * scale);
  }
  return font;
}

}  // namespace

TextScaler::TextScaler(QWidget* root) : QObject(root), _root(root) {
  qApp->installEventFilter(this);
  applyToRoot();
}

TextScaler::~TextScaler() { qApp->removeEventFilter(this); }

double TextScaler::baseSize(const QWidget* widget) {
  const QVariant stored = widget->property(kBaseSize);
  return stored.isValid() ? stored.toDouble() : sizeOf(widget->font());
}

void TextScaler::setScale(double scale) {
  if (scale == _scale) return;
  _scale = scale;
  if (!_root) return;
  applyToRoot();
  const QList<QWidget*> widgets = _root->findChildren<QWidget*>();
  for (QWidget* widget : widgets) applyTo(widget);
}

bool TextScaler::isBelowRoot(const QWidget* widget) const {
  return _root && widget != _root && _root->isAncestorOf(widget);
}

bool TextScaler::isScaled(const QWidget* widget) const {
  if (isBelowRoot(widget)) return true;
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    if (platform::FrameHints::isMarked(w)) return true;
  }
  return false;
}

void TextScaler::applyToRoot() {
  if (!_root) return;
  _applying = true;
  _root->setFont(platform::FrameHints::applicationFont(_scale));
  _applying = false;
}

void TextScaler::applyTo(QWidget* widget) {
  if (!widget->testAttribute(Qt::WA_SetFont) || widget == _root || platform::FrameHints::isMarked(widget)) return;
  const QVariant stored = widget->property(kBaseSize);
  const QVariant applied = widget->property(kAppliedSize);
  const double current = sizeOf(widget->font());
  // A font that its widget set since the last scaling is the new base.
  const double base = stored.isValid() && applied.isValid() && applied.toDouble() == current ? stored.toDouble() : current;
  const QFont next = scaled(widget->font(), base, _scale);
  widget->setProperty(kBaseSize, base);
  widget->setProperty(kAppliedSize, sizeOf(next));
  if (sizeOf(next) == current) return;
  _applying = true;
  widget->setFont(next);
  _applying = false;
}

bool TextScaler::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // Show as well as polish: a page is often polished before it is put below the root.
  if ((type == QEvent::Polish || type == QEvent::Show || type == QEvent::FontChange) && !_applying &&
      watched->isWidgetType()) {
    auto* widget = static_cast<QWidget*>(watched);
    if (isScaled(widget)) applyTo(widget);
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace shell
