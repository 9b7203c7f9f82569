/*
 * Keeps one page centred in the frame and derives its width and text scale from the frame's size.
 * setPage and resizeEvent both end in place, which also publishes the width limit and scale
 * through FrameHints for code outside the frame.
 */
#include "shell/page_frame.h"

#include "shell/text_scaler.h"

#include "platform/frame_hints.h"

#include <QResizeEvent>

namespace shell {

PageFrame::PageFrame(QWidget* parent) : QWidget(parent), _scaler(new TextScaler(this)) {
  setObjectName(QStringLiteral("pageFrame"));
}

void PageFrame::setPage(QWidget* page) {
  if (_page) _page->deleteLater();
  _page = page;
  if (_page) {
    _page->setParent(this);
    _page->show();
    place();
  }
}

void PageFrame::applyDirection(Qt::LayoutDirection direction) {
  if (layoutDirection() != direction) setLayoutDirection(direction);
}

double PageFrame::currentTextScale() { return platform::FrameHints::textScale(); }

void PageFrame::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

void PageFrame::place() {
  const PageFrameMetrics next = pageFrameMetrics(width(), height());
  // Compared before _metrics is overwritten on the next line.
  const bool scaleChanged = next.textScale != _metrics.textScale;
  _metrics = next;
  // Dialogs and notices opened from now on keep within the same limit and
  // take the same text scale.
  platform::FrameHints::setWidthLimit(qMin(width(), _metrics.widthLimit));
  if (_page) {
    const int pageWidth = qMax(0, qMin(width(), _metrics.widthLimit));
    // A frame of 1800 by 900 has a limit of 1400, so the page starts at x = 200.
    _page->setGeometry((width() - pageWidth) / 2, 0, pageWidth, height());
  }
  // The shared scale is checked too, since it can differ while this frame's own value is
  // unchanged.
  if (scaleChanged || platform::FrameHints::textScale() != _metrics.textScale) {
    platform::FrameHints::setTextScale(_metrics.textScale);
    _scaler->setScale(_metrics.textScale);
    emit textScaleChanged(_metrics.textScale);
  }
}

}  // namespace shell
