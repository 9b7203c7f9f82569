#include "ui/scroll_area_accessibility.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QScrollBar>

namespace ui {
namespace {

class ScrollAreaAccessible : public QAccessibleWidget {
 public:
  explicit ScrollAreaAccessible(QAbstractScrollArea* area) : QAccessibleWidget(area, QAccessible::Client) {}

  bool isValid() const override { return QAccessibleWidget::isValid() && area()->viewport(); }

  int childCount() const override { return static_cast<int>(parts().size()); }

  QAccessibleInterface* child(int index) const override {
    const QWidgetList shown = parts();
    if (index < 0 || index >= shown.size()) return nullptr;
    return QAccessible::queryAccessibleInterface(shown.at(index));
  }

  int indexOfChild(const QAccessibleInterface* child) const override {
    if (!child) return -1;
    return static_cast<int>(parts().indexOf(qobject_cast<QWidget*>(child->object())));
  }

  QAccessibleInterface* childAt(int x, int y) const override {
    if (!area()->isVisible()) return nullptr;
    for (QWidget* part : parts()) {
      if (QRect(part->mapToGlobal(QPoint(0, 0)), part->size()).contains(x, y)) {
        return QAccessible::queryAccessibleInterface(part);
      }
    }
    return nullptr;
  }

 private:
  QAbstractScrollArea* area() const { return static_cast<QAbstractScrollArea*>(object()); }

  // The viewport, then what of the frame is shown: the horizontal and the
  // vertical scroll bar's containers and the corner widget.
  QWidgetList parts() const {
    QWidgetList shown;
    if (QWidget* viewport = area()->viewport()) shown.append(viewport);
    for (QScrollBar* bar : {area()->horizontalScrollBar(), area()->verticalScrollBar()}) {
      if (bar && bar->isVisible()) shown.append(bar->parentWidget());
    }
    if (QWidget* corner = area()->cornerWidget(); corner && corner->isVisible()) shown.append(corner);
    return shown;
  }
};

// Asked for each class of the object's, from its own up: only a scroll area
// that no class below has given an interface of its own reaches these names.
QAccessibleInterface* scrollAreaInterface(const QString& className, QObject* object) {
  if (className != QLatin1String("QScrollArea") && className != QLatin1String("QAbstractScrollArea")) return nullptr;
  auto* area = qobject_cast<QAbstractScrollArea*>(object);
  return area ? new ScrollAreaAccessible(area) : nullptr;
}

}  // namespace

void installScrollAreaAccessibility() {
  // Factories installed later are asked first: this one before Qt's own. A
  // factory installed again stays where it is, once.
  QAccessible::installFactory(&scrollAreaInterface);
}

}  // namespace ui
