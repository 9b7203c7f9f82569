#pragma once

// Finds a shown widget by its objectName among all windows (pages and dialogs).
#include "support/run_task.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace orderstest {

template <class T>
T* findVisible(const char* name) {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (!top->isVisible()) continue;
    if (top->objectName() == QLatin1String(name) && top->isVisible()) {
      if (auto* self = qobject_cast<T*>(top)) return self;
    }
    for (T* found : top->findChildren<T*>(QString::fromLatin1(name))) {
      if (found->isVisible()) return found;
    }
  }
  return nullptr;
}

// As findVisible, and a test failure when there is none.
template <class T>
T* visible(const char* name) {
  T* found = findVisible<T>(name);
  EXPECT_NE(found, nullptr) << name;
  return found;
}

// Clicks the shown widget named `name` in its centre; false when none is shown.
// A widget a page has just put in a shown layout appears once the events
// queued for it have run, so it is waited for.
inline bool clickShown(const char* name) {
  QWidget* widget = nullptr;
  if (!testsupport::waitUntil([&] { return (widget = findVisible<QWidget>(name)) != nullptr; })) return false;
  QTest::mouseClick(widget, Qt::LeftButton);
  return true;
}

// Whether all of `widget` shows within `top`: no scroll area or panel between
// them cuts any of it off.
inline bool wholeInView(const QWidget* widget, const QWidget* top) {
  QRect shown = widget->rect();
  for (const QWidget* w = widget; w != top; w = w->parentWidget()) {
    shown = shown.translated(w->pos()) & w->parentWidget()->rect();
  }
  return shown.size() == widget->size();
}

}  // namespace orderstest
