#pragma once

// Checks how a window shows its texts: no two texts drawn over each other,
// and every text whole within its box.
//
// The texts are the shown labels (not pictures), buttons with a text and
// text fields. A text counts where it is drawn: its box, cut by every widget
// it lies in, so a text that a scroll area has scrolled out of view is not
// shown and one half scrolled out is shown in part. Geometry is compared in
// the window's coordinates.
#include <QRect>
#include <QString>
#include <QStringList>

#include <vector>

class QWidget;

namespace testsupport {

struct ShownText {
  const QWidget* widget = nullptr;
  QString text;
  QRect drawn;  // in the window, cut by the widgets it lies in
};

// The texts `window` shows, in the order of its widget tree.
std::vector<ShownText> shownTexts(const QWidget* window);

// One line for each fault, empty when there is none:
// - two texts whose drawn parts overlap;
// - a label whose (shown, perhaps elided) text needs more room than its box
//   gives it, or a button too narrow or low for its text;
// - a text cut off by a widget around it that does not scroll (a card or
//   panel too small for it); a scroll area's view may cut it.
QStringList textLayoutProblems(const QWidget* window);

}  // namespace testsupport
