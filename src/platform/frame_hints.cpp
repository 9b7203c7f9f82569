#include "platform/frame_hints.h"

#include <QVariant>
#include <QWidget>

namespace platform {

namespace {
int g_widthLimit = 0;
}  // namespace

void FrameHints::markFramed(QWidget* widget) {
  widget->setProperty(kFramedProperty, true);
  if (g_widthLimit > 0) widget->setMaximumWidth(g_widthLimit);
}

bool FrameHints::isMarked(const QWidget* widget) { return widget->property(kFramedProperty).toBool(); }

int FrameHints::widthLimit() { return g_widthLimit; }

void FrameHints::setWidthLimit(int width) { g_widthLimit = width; }

}  // namespace platform
