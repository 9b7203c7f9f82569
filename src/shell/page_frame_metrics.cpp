/*
 * Pure functions that turn an available size into orientation, text scale and page width limit.
 */
#include "shell/page_frame_metrics.h"

namespace shell {

double pageTextScale(int width, bool landscape) {
  if (width >= 1600 || (landscape && width > 1200)) return 1.25;
  // A width of 1000 gives 1.15 in landscape but 1.08 in portrait, by the next step.
  if (width >= 1200 || (landscape && width > 900)) return 1.15;
  if (width >= 800) return 1.08;
  return 1.0;
}

int pageWidthLimit(int width, bool landscape) {
  const int limit = landscape ? 1400 : 1000;
  return width > limit ? limit : width;
}

PageFrameMetrics pageFrameMetrics(int width, int height) {
  PageFrameMetrics metrics;
  metrics.landscape = width > height;
  metrics.textScale = pageTextScale(width, metrics.landscape);
  metrics.widthLimit = pageWidthLimit(width, metrics.landscape);
  return metrics;
}

}  // namespace shell
