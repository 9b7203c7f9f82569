// A screen reader counts a scroll area's children, then asks for each by its
// index in calls of their own; a page that hides in between takes the scroll
// bar's container out of the children. The index it then asks for names no
// child, and the other scroll areas keep the interfaces Qt gives them.
#include "ui/scroll_area_accessibility.h"

#include <QAccessible>
#include <QListView>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A scroll area of the program's own kind (a class below QScrollArea).
class ListArea : public QScrollArea {
  Q_OBJECT
 public:
  using QScrollArea::QScrollArea;
};

// A page holding `area`, its content taller than the page, so that the
// vertical scroll bar shows.
std::unique_ptr<QWidget> pageWith(QAbstractScrollArea* area) {
  auto page = std::make_unique<QWidget>();
  auto* layout = new QVBoxLayout(page.get());
  layout->addWidget(area);
  if (auto* scroll = qobject_cast<QScrollArea*>(area)) {
    auto* content = new QWidget;
    content->setMinimumHeight(2000);
    scroll->setWidget(content);
  }
  page->resize(300, 200);
  return page;
}

TEST(ScrollAreaAccessibility, AnIndexPastTheChildrenShownNowNamesNoChild) {
  ui::installScrollAreaAccessibility();
  const std::function<QAbstractScrollArea*()> kinds[] = {[] { return new QScrollArea; },
                                                         [] { return new ListArea; }};
  for (const auto& make : kinds) {
    QAbstractScrollArea* area = make();
    SCOPED_TRACE(area->metaObject()->className());
    const auto page = pageWith(area);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(area);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::Client);
    // The viewport and the vertical scroll bar's container, as the reader counts them.
    ASSERT_EQ(iface->childCount(), 2);
    EXPECT_EQ(iface->child(0)->object(), area->viewport());
    QAccessibleInterface* bar = iface->child(1);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->object(), area->verticalScrollBar()->parentWidget());
    EXPECT_EQ(iface->indexOfChild(bar), 1);

    // The page goes before the reader asks for the second child.
    page->hide();
    EXPECT_EQ(iface->childCount(), 1);
    EXPECT_EQ(iface->child(1), nullptr);
    EXPECT_EQ(iface->child(2), nullptr);
    EXPECT_EQ(iface->child(-1), nullptr);
    EXPECT_EQ(iface->child(0)->object(), area->viewport());
  }
}

// Both scroll bars and the corner widget shown: the children are the viewport,
// the horizontal and the vertical scroll bar's containers and the corner, in
// that order, as Qt's own interface has them; a point on one names it while
// the area is shown, and nothing once it is hidden.
TEST(ScrollAreaAccessibility, BothScrollBarsAndTheCornerAreChildrenWhileShown) {
  ui::installScrollAreaAccessibility();
  const std::function<QAbstractScrollArea*()> kinds[] = {
      [] { return new QScrollArea; },
      [] {
        auto* area = new QAbstractScrollArea;  // as QGraphicsView and others reach it
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        return area;
      }};
  for (const auto& make : kinds) {
    QAbstractScrollArea* area = make();
    SCOPED_TRACE(area->metaObject()->className());
    const auto page = pageWith(area);
    if (auto* scroll = qobject_cast<QScrollArea*>(area)) scroll->widget()->setMinimumWidth(2000);
    auto* corner = new QWidget;
    area->setCornerWidget(corner);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(area);
    ASSERT_NE(iface, nullptr);
    const QWidget* expected[] = {area->viewport(), area->horizontalScrollBar()->parentWidget(),
                                 area->verticalScrollBar()->parentWidget(), corner};
    ASSERT_EQ(iface->childCount(), 4);
    for (int i = 0; i < 4; ++i) {
      QAccessibleInterface* child = iface->child(i);
      ASSERT_NE(child, nullptr) << i;
      EXPECT_EQ(child->object(), expected[i]) << i;
      EXPECT_EQ(iface->indexOfChild(child), i) << i;
      const QPoint centre = expected[i]->mapToGlobal(expected[i]->rect().center());
      QAccessibleInterface* at = iface->childAt(centre.x(), centre.y());
      EXPECT_EQ(at ? at->object() : nullptr, expected[i]) << i;
    }
    EXPECT_EQ(iface->child(4), nullptr);
    EXPECT_EQ(iface->indexOfChild(nullptr), -1);
    EXPECT_EQ(iface->indexOfChild(iface), -1);

    const QPoint inside = area->viewport()->mapToGlobal(area->viewport()->rect().center());
    page->hide();
    EXPECT_EQ(iface->childAt(inside.x(), inside.y()), nullptr);
  }
}

TEST(ScrollAreaAccessibility, ListsAndTextFieldsKeepTheirOwnInterfaces) {
  ui::installScrollAreaAccessibility();
  const struct {
    std::function<QAbstractScrollArea*()> make;
    QAccessible::Role role;
  } cases[] = {
      {[] { return new QListView; }, QAccessible::List},
      {[] { return new QPlainTextEdit; }, QAccessible::EditableText},
  };
  for (const auto& c : cases) {
    QAbstractScrollArea* area = c.make();
    SCOPED_TRACE(area->metaObject()->className());
    const auto page = pageWith(area);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(area);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), c.role);
  }
}

}  // namespace

#include "scroll_area_accessibility_test.moc"
