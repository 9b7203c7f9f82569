/*
 * Draws a bordered card by turning its few settings into MyContainer options and painting the
 * resolved decoration. The decoration is resolved again at each paint, so its colours follow the
 * current theme. The shadow effect keeps its own copy of the colour and is therefore refreshed on
 * palette changes.
 */
#include "my_card.h"

#include "app_theme.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QVBoxLayout>

namespace ui {

MyCard::MyCard(QWidget* content, int paddingAll, std::optional<double> borderRadiusAll, QWidget* parent)
    : QWidget(parent), _paddingAll(paddingAll), _borderRadius(borderRadiusAll), _effect(new QGraphicsDropShadowEffect(this)) {
  const ContainerDecoration d = decoration();
  auto* layout = new QVBoxLayout(this);
  // The border can be dereferenced unchecked because resolve always asks for one. Padding 16 with
  // the 1 wide border gives 17 on each side.
  layout->setContentsMargins(d.padding + d.border->insets());
  layout->setSpacing(0);
  if (content) layout->addWidget(content);
  setGraphicsEffect(_effect);
  refreshShadow();
}

ContainerDecoration MyCard::resolve(int paddingAll, std::optional<double> borderRadiusAll, const ThemeData& theme) {
  MyContainerOptions o;
  o.paddingAll = paddingAll;
  o.borderRadiusAll = borderRadiusAll;
  o.bordered = true;
  o.border = MyBorder::all(1, theme.dividerColor);
  return MyContainer::resolve(o, theme);
}

ContainerDecoration MyCard::decoration() const { return resolve(_paddingAll, _borderRadius, AppTheme::theme()); }

void MyCard::refreshShadow() {
  _effect->setColor(_shadow.shadowColor(AppTheme::theme().shadowColor));
  _effect->setBlurRadius(_shadow.blurRadius);
  _effect->setOffset(_shadow.offset);
}

void MyCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Uses the full rectangle, since resolve sets no margin.
  paintDecoration(painter, QRectF(rect()), decoration());
}

void MyCard::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) refreshShadow();
}

}  // namespace ui
