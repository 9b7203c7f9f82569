#pragma once

namespace shell {

// What the page frame applies to every page for a given available size.
struct PageFrameMetrics {
  bool landscape = false;  // wider than high; a square counts as portrait
  double textScale = 1.0;  // replaces the system's own text scale
  int widthLimit = 0;      // the page is centred and at most this wide
};

// The text scale for an available width w: the first matching step wins.
double pageTextScale(int width, bool landscape);
// 1400 in landscape and 1000 in portrait, or the width itself when narrower.
int pageWidthLimit(int width, bool landscape);
PageFrameMetrics pageFrameMetrics(int width, int height);

}  // namespace shell
