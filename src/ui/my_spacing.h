#pragma once

#include <QMargins>

class QWidget;

namespace ui {

// Named insets (left, top, right, bottom) and gap boxes.
class MySpacing {
 public:
  MySpacing() = delete;

  static QMargins all(int v) { return QMargins(v, v, v, v); }
  static QMargins only(int left = 0, int top = 0, int right = 0, int bottom = 0) {
    return QMargins(left, top, right, bottom);
  }
  static QMargins y(int v) { return QMargins(0, v, 0, v); }
  static QMargins xy(int x, int y) { return QMargins(x, y, x, y); }
  static QMargins horizontal(int v) { return QMargins(v, 0, v, 0); }
  static QMargins left(int v) { return QMargins(v, 0, 0, 0); }
  static QMargins right(int v) { return QMargins(0, 0, v, 0); }
  static QMargins bottom(int v) { return QMargins(0, 0, 0, v); }
  static QMargins nTop(int v) { return QMargins(v, 0, v, v); }
  static QMargins symmetric(int horizontal, int vertical) { return QMargins(horizontal, vertical, horizontal, vertical); }
  static const QMargins& zero() {
    static const QMargins z;
    return z;
  }

  // An empty box `v` wide (or high) that only takes room.
  static QWidget* width(int v);
  static QWidget* height(int v);

  // The top inset of the window's safe area; desktop windows have none.
  static int safeAreaTop(const QWidget* context);
};

}  // namespace ui
