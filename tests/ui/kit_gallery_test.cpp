/*
 * Builds a fresh page for each pair of theme and direction, checks the names of its buttons and
 * one background pixel, and saves a picture when an output folder is given. Theme and direction
 * are set before the build because the page reads them then.
 */
#include "kit_gallery.h"

#include "ui/app_notifier.h"
#include "ui/app_theme.h"
#include "ui/my_button.h"

#include "theme_fixture.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

using uitest::UiTest;

// Every control of the kit page carries an object name and an accessible name,
// and the page renders in both themes and directions.
TEST_F(UiTest, KitGalleryRendersInEveryThemeAndDirection) {
  ui::AppTheme::initTextStyle();
  ui::AppNotifier notifier;
  // Unset or empty means that no pictures are written.
  const QString outDir = qEnvironmentVariable("VX_UI_GALLERY_DIR");
  for (auto type : {ui::ThemeType::light, ui::ThemeType::dark}) {
    for (auto direction : {Qt::LeftToRight, Qt::RightToLeft}) {
      ui::AppTheme::setTextDirection(direction);
      notifier.updateTheme(type);
      std::unique_ptr<QWidget> page(uitest::buildKitGallery());
      page->resize(1280, 720);
      page->show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
      for (auto* button : page->findChildren<ui::MyButton*>()) {
        EXPECT_FALSE(button->objectName().isEmpty());
        EXPECT_FALSE(button->accessibleName().isEmpty()) << button->objectName().toStdString();
      }
      const QImage image = page->grab().toImage();
      // The point (5, 5) lies inside the grid's margin of 20, so no sample widget covers it and
      // the page background shows.
      EXPECT_EQ(image.pixelColor(5, 5), ui::AppTheme::theme().scaffoldBackgroundColor);
      if (!outDir.isEmpty()) {
        QDir().mkpath(outDir);
        image.save(QDir(outDir).filePath(QStringLiteral("kit-%1-%2.png")
                                             .arg(ui::storageName(type), direction == Qt::LeftToRight ? "ltr" : "rtl")));
      }
    }
  }
}
