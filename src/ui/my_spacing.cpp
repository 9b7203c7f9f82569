#include "my_spacing.h"

#include <QWidget>

namespace ui {

namespace {

// An empty box that only takes room: fixed along one axis, free along the other.
QWidget* gapBox(int width, int height) {
  auto* gap = new QWidget;
  if (width >= 0) gap->setFixedWidth(width);
  if (height >= 0) gap->setFixedHeight(height);
  gap->setSizePolicy(width >= 0 ? QSizePolicy::Fixed : QSizePolicy::Minimum,
                     height >= 0 ? QSizePolicy::Fixed : QSizePolicy::Minimum);
  gap->setAttribute(Qt::WA_TransparentForMouseEvents);
  return gap;
}

}  // namespace

QWidget* MySpacing::width(int v) { return gapBox(std::max(0, v), -1); }
QWidget* MySpacing::height(int v) { return gapBox(-1, std::max(0, v)); }

int MySpacing::safeAreaTop(const QWidget*) { return 0; }

}  // namespace ui
