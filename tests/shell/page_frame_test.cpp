/*
 * Checks the text scale and width limit that shell::pageFrameMetrics derives from a page's width
 * and height. Each row of the table at the end becomes one test, which passes the row's size to
 * the function and compares both results with the row's expected values. The rows sit on and
 * around the width steps, in landscape and portrait, because orientation can change either result
 * at the same width.
 */
#include "shell/page_frame_metrics.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct FrameCase {
  int width;
  int height;
  double scale;
  // In every row this is the smaller of the width and a cap, 1400 in landscape or 1000 in
  // portrait: 1500x900 gives 1400, 1300x800 stays 1300.
  int widthLimit;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FrameCase.
void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.width << "x" << c.height; }

class PageFrameTable : public ::testing::TestWithParam<FrameCase> {};

TEST_P(PageFrameTable, ScaleAndWidthLimit) {
  const FrameCase c = GetParam();
  const shell::PageFrameMetrics m = shell::pageFrameMetrics(c.width, c.height);
  // EXPECT rather than ASSERT, so a wrong scale still lets the width limit be checked.
  EXPECT_DOUBLE_EQ(m.textScale, c.scale) << c.width << "x" << c.height;
  EXPECT_EQ(m.widthLimit, c.widthLimit) << c.width << "x" << c.height;
}

INSTANTIATE_TEST_SUITE_P(Sizes, PageFrameTable,
                         ::testing::Values(FrameCase{1600, 900, 1.25, 1400},   // exactly 1600, landscape
                                           FrameCase{1600, 2000, 1.25, 1000},  // exactly 1600, portrait
                                           FrameCase{1300, 800, 1.25, 1300},   // landscape above 1200
                                           FrameCase{1300, 1600, 1.15, 1000},  // portrait
                                           FrameCase{1200, 700, 1.15, 1200},   // exactly 1200 either way
                                           FrameCase{1200, 1900, 1.15, 1000},
                                           FrameCase{1000, 700, 1.15, 1000},   // landscape above 900
                                           FrameCase{1000, 1400, 1.08, 1000},  // portrait
                                           FrameCase{900, 600, 1.08, 900},     // landscape, not above 900
                                           FrameCase{800, 600, 1.08, 800},     // exactly 800
                                           FrameCase{799, 600, 1.0, 799},
                                           FrameCase{1100, 1100, 1.08, 1000},  // a square counts as portrait
                                           FrameCase{1500, 900, 1.25, 1400},   // content capped at 1400
                                           FrameCase{1200, 1500, 1.15, 1000},  // portrait capped at 1000
                                           FrameCase{480, 800, 1.0, 480}),
                         [](const ::testing::TestParamInfo<FrameCase>& info) {
                           // Test names must be unique and hold only letters, digits or
                           // underscores, so two rows cannot share a size.
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
