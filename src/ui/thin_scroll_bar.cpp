/*
 * Builds the style sheet of a flat vertical scroll bar and sets it on a scroll area's bar. The
 * thumb's colours are mixed beforehand from background and foreground, so no transparency is left
 * to paint.
 */
#include "ui/thin_scroll_bar.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

namespace ui {

namespace {

// `color` at `alpha` (0-1) over the opaque `background`, as one opaque colour.
QColor over(const QColor& background, const QColor& color, double alpha) {
  // Goes from background to colour by the share alpha: 200 and 100 at 0.3 give 170.
  const auto mix = [alpha](int b, int c) { return qRound(b + (c - b) * alpha); };
  return QColor(mix(background.red(), color.red()), mix(background.green(), color.green()),
                mix(background.blue(), color.blue()));
}

}  // namespace

QString thinScrollBarStyle(const QColor& background, const QColor& foreground) {
  // name() writes "#rrggbb" without alpha. The thumb takes 30% of the foreground, and 50% while
  // hovered or pressed.
  return QStringLiteral(
             "QScrollBar:vertical { width: 8px; margin: 0; border: none; background: %1; }"
             " QScrollBar::handle:vertical { min-height: 32px; background: %2; }"
             " QScrollBar::handle:vertical:hover, QScrollBar::handle:vertical:pressed { background: %3; }"
             " QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; border: none; background: none; }"
             " QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
      .arg(background.name(), over(background, foreground, 0.3).name(),
           over(background, foreground, 0.5).name());
}

void useThinScrollBar(QAbstractScrollArea* area, const QColor& background, const QColor& foreground) {
  area->verticalScrollBar()->setStyleSheet(thinScrollBarStyle(background, foreground));
}

}  // namespace ui
