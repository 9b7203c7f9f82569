// The tab shells' swipeable pages: a drag moves them and never clicks what it
// started on; a tap clicks and moves nothing.
#include "ui/swipe_pages.h"

#include "support/run_task.h"
#include "theme_fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using uitest::UiTest;

namespace {

void send(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
  QMouseEvent event(type, at, target->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                    buttons, Qt::NoModifier);
  QApplication::sendEvent(target, &event);
}

void drag(QWidget* target, int fromX, int toX) {
  const int y = target->height() / 2;
  send(target, QEvent::MouseButtonPress, QPoint(fromX, y), Qt::LeftButton);
  const int step = toX > fromX ? 10 : -10;
  for (int x = fromX + step; (step > 0 ? x < toX : x > toX); x += step) {
    send(target, QEvent::MouseMove, QPoint(x, y), Qt::LeftButton);
  }
  send(target, QEvent::MouseButtonRelease, QPoint(toX, y), Qt::NoButton);
}

}  // namespace

TEST_F(UiTest, SwipePagesMoveWithADragAndNeverClickWhatItStartedOn) {
  ui::SwipePages pages;
  pages.resize(400, 300);
  auto* first = new QWidget;
  auto* column = new QVBoxLayout(first);
  auto* button = new QPushButton(QStringLiteral("Tocar"));
  column->addWidget(button);
  pages.addPage(first);
  pages.addPage(new QWidget);
  pages.addPage(new QWidget);
  pages.show();
  QSignalSpy clicks(button, &QPushButton::clicked);
  QSignalSpy settled(&pages, &ui::SwipePages::settled);
  const QPoint centre = button->rect().center();

  // A tap on the button clicks it and moves nothing.
  send(button, QEvent::MouseButtonPress, centre, Qt::LeftButton);
  send(button, QEvent::MouseButtonRelease, centre, Qt::NoButton);
  EXPECT_EQ(clicks.count(), 1);
  EXPECT_EQ(pages.currentIndex(), 0);

  // A drag from the button to the left brings the next page; the button is not clicked.
  send(button, QEvent::MouseButtonPress, centre, Qt::LeftButton);
  for (int dx = 10; dx <= 200; dx += 10) send(button, QEvent::MouseMove, centre - QPoint(dx, 0), Qt::LeftButton);
  send(button, QEvent::MouseButtonRelease, centre - QPoint(200, 0), Qt::NoButton);
  EXPECT_EQ(clicks.count(), 1);
  EXPECT_FALSE(button->isDown());
  ASSERT_TRUE(testsupport::waitUntil([&] { return pages.currentIndex() == 1; }));
  EXPECT_EQ(settled.count(), 1);

  // A short drag springs back; the ends hold.
  drag(&pages, 200, 240);
  ASSERT_TRUE(testsupport::waitUntil([&] { return pages.position() == 1.0; }));
  EXPECT_EQ(pages.currentIndex(), 1);
  drag(&pages, 100, 390);
  ASSERT_TRUE(testsupport::waitUntil([&] { return pages.currentIndex() == 0; }));
  drag(&pages, 100, 390);  // nothing before the first page
  ASSERT_TRUE(testsupport::waitUntil([&] { return pages.position() == 0.0; }));
  EXPECT_EQ(pages.currentIndex(), 0);
}

TEST_F(UiTest, SwipePagesLeaveTextDragsToTheFieldAndTellTheTargetFirst) {
  ui::SwipePages pages;
  pages.resize(400, 300);
  auto* first = new QWidget;
  auto* column = new QVBoxLayout(first);
  auto* field = new QLineEdit(QStringLiteral("un texto largo para seleccionar"));
  column->addWidget(field);
  pages.addPage(first);
  pages.addPage(new QWidget);
  pages.show();
  QStringList events;
  QObject::connect(&pages, &ui::SwipePages::currentChanged, [&](int i) { events << QStringLiteral("current %1").arg(i); });
  QObject::connect(&pages, &ui::SwipePages::settled, [&](int i) { events << QStringLiteral("settled %1").arg(i); });

  // Selecting text by dragging across the field does not move the pages.
  const QPoint start(field->width() - 10, field->height() / 2);
  send(field, QEvent::MouseButtonPress, start, Qt::LeftButton);
  for (int dx = 10; dx <= 200; dx += 10) send(field, QEvent::MouseMove, start - QPoint(dx, 0), Qt::LeftButton);
  send(field, QEvent::MouseButtonRelease, start - QPoint(200, 0), Qt::NoButton);
  EXPECT_EQ(pages.position(), 0.0);
  EXPECT_TRUE(field->hasSelectedText());
  EXPECT_TRUE(events.isEmpty());

  // The page being moved to is known when the move starts, the rest when it ends.
  pages.animateTo(1);
  EXPECT_EQ(pages.targetIndex(), 1);
  EXPECT_EQ(pages.currentIndex(), 0);
  ASSERT_TRUE(testsupport::waitUntil([&] { return pages.currentIndex() == 1; }));
  EXPECT_EQ(events, (QStringList{"current 1", "settled 1"}));
}
