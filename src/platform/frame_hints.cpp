/*
 * Holds the frame's width limit and text scale in process-wide variables and copies them onto a
 * widget when it is marked; a later change does not reach widgets already marked.
 */
#include "platform/frame_hints.h"

#include <QApplication>
#include <QVariant>
#include <QWidget>

namespace platform {

namespace {
int g_widthLimit = 0;
double g_textScale = 1.0;
}  // namespace

void FrameHints::markFramed(QWidget* widget) {
  widget->setProperty(kFramedProperty, true);
  if (g_widthLimit > 0) widget->setMaximumWidth(g_widthLimit);
  if (g_textScale != 1.0) widget->setFont(applicationFont(g_textScale));
}

QFont FrameHints::applicationFont(double scale) {
  QFont font = QApplication::font();
  // A font sized in points reports a pixel size of -1. For one sized in pixels, 13 at scale 1.5
  // gives 19.5, rounded to 20.
  if (font.pixelSize() > 0) {
    font.setPixelSize(qMax(1, qRound(font.pixelSize() * scale)));
  } else {
    font.setPointSizeF(font.pointSizeF() * scale);
  }
  return font;
}

bool FrameHints::isMarked(const QWidget* widget) { return widget->property(kFramedProperty).toBool(); }

int FrameHints::widthLimit() { return g_widthLimit; }

void FrameHints::setWidthLimit(int width) { g_widthLimit = width; }

double FrameHints::textScale() { return g_textScale; }

void FrameHints::setTextScale(double scale) { g_textScale = scale; }

}  // namespace platform
