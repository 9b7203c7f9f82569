#pragma once

#include "shell/page_frame_metrics.h"

#include <QPointer>
#include <QWidget>

namespace shell {

class TextScaler;

// Wraps the navigator's pages: centres them with their width limited by the
// window's width and orientation, lays them out in the current text direction
// and holds the text scale for that size. Re-evaluated at every resize.
class PageFrame : public QWidget {
  Q_OBJECT
 public:
  explicit PageFrame(QWidget* parent = nullptr);

  // The page area (the navigator's widget); the frame takes ownership.
  void setPage(QWidget* page);
  QWidget* page() const { return _page; }

  const PageFrameMetrics& metrics() const { return _metrics; }
  // Sets the layout direction of the frame and everything in it.
  void applyDirection(Qt::LayoutDirection direction);

  // The text scale of the frame in force (1.0 before the first layout).
  static double currentTextScale();

 signals:
  void textScaleChanged(double scale);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void place();

  QPointer<QWidget> _page;
  TextScaler* _scaler;
  PageFrameMetrics _metrics;
};

}  // namespace shell
