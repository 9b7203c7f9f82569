#include "pos/screen_parts.h"

#include "ui/app_theme.h"

#include <QLayout>
#include <QWidget>

namespace pos {

void paintScreenBackground(QWidget* screen) {
  screen->setAutoFillBackground(true);
  QPalette palette = screen->palette();
  palette.setColor(QPalette::Window, ui::AppTheme::shoppingTheme().scaffoldBackgroundColor);
  screen->setPalette(palette);
}

void retireContent(QLayout* layout, QWidget* content) {
  if (!content) return;
  layout->removeWidget(content);
  content->hide();
  content->setParent(nullptr);
  content->deleteLater();
}

}  // namespace pos
