/*
 * Sets the page's Window colour from the theme; Qt paints it only because auto-fill is switched
 * on.
 */
#include "orders/page_fill.h"

#include "ui/theme_data.h"

#include <QPalette>
#include <QWidget>

namespace orders {

void fillOrderPage(QWidget* page, const ui::ThemeData& theme) {
  page->setAutoFillBackground(true);
  QPalette palette = page->palette();
  palette.setColor(QPalette::Window, theme.scaffoldBackgroundColor);
  page->setPalette(palette);
}

}  // namespace orders
