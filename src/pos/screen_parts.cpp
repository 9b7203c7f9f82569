/*
 * Styles point-of-sale widgets from the shopping theme and removes content that a screen is about
 * to replace.
 */
#include "pos/screen_parts.h"

#include "ui/app_theme.h"

#include <QFrame>
#include <QLayout>
#include <QToolButton>
#include <QWidget>

namespace pos {

void paintScreenBackground(QWidget* screen) {
  // Without this flag a child widget does not fill itself with the palette's Window colour.
  screen->setAutoFillBackground(true);
  QPalette palette = screen->palette();
  palette.setColor(QPalette::Window, ui::AppTheme::shoppingTheme().scaffoldBackgroundColor);
  screen->setPalette(palette);
}

QToolButton* iconButton(platform::IconGlyph glyph, const QColor& color, const QString& name, const QString& label) {
  auto* button = new QToolButton;
  button->setIcon(platform::Icons::icon(glyph, 22, color));
  button->setIconSize(QSize(22, 22));
  button->setAutoRaise(true);
  button->setObjectName(name);
  button->setAccessibleName(label);
  button->setToolTip(label);
  return button;
}

void roundCard(QFrame* card, const QString& name) {
  card->setObjectName(name);
  // The selector uses the object name, so the style does not spread to the card's children;
  // renaming the card later would lose it.
  card->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 8px; }")
                          .arg(name, ui::AppTheme::shoppingTheme().cardColor.name()));
}

void retireContent(QLayout* layout, QWidget* content) {
  if (!content) return;
  layout->removeWidget(content);
  content->hide();
  content->setParent(nullptr);
  // Without a parent nothing else frees the content, so this call must stay.
  content->deleteLater();
}

}  // namespace pos
