#pragma once

// A screen for the screenshot program, shown at the screenshot's size once
// its products' pictures, decoded off the UI thread, have come.
#include "support/run_task.h"
#include "support/screenshot_registry.h"

#include "ui/picture_view.h"

#include <QCoreApplication>
#include <QWidget>

#include <algorithm>
#include <stdexcept>

namespace testsupport {

inline QWidget* withPictures(QWidget* screen) {
  screen->resize(ScreenshotRegistry::instance().size());
  screen->show();
  QCoreApplication::processEvents();  // the boxes laid out ask for their pictures
  const bool shown = waitUntil([&] {
    const auto views = screen->findChildren<ui::PictureView*>();
    return std::none_of(views.begin(), views.end(), [](const ui::PictureView* v) { return v->isLoading(); });
  });
  if (!shown) throw std::runtime_error("the screen's pictures did not come");
  return screen;
}

}  // namespace testsupport
