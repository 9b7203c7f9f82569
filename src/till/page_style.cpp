/*
 * Fills a page with the theme's background; Qt paints the palette's Window colour only with
 * auto-fill on.
 */
#include "till/page_style.h"

#include "ui/theme_data.h"

#include <QPalette>
#include <QWidget>

namespace till {

void fillPage(QWidget* page, const ui::ThemeData& theme) {
  page->setAutoFillBackground(true);
  QPalette palette = page->palette();
  palette.setColor(QPalette::Window, theme.scaffoldBackgroundColor);
  page->setPalette(palette);
}

}  // namespace till
