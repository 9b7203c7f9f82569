/*
 * Builds the widget for one sale line and later changes it in place. The constructor lays out all
 * parts once, and `present` then rewrites the texts, the chosen size and the look of the two
 * quantity buttons. The card keeps a copy of its line but does not change the sale: its controls
 * emit signals, and the owner changes the sale and calls `present` with the result. The last look
 * of each quantity button is remembered, so an unchanged look costs no restyling.
 */
#include "pos/cart_line_card.h"

#include "platform/icons.h"
#include "pos/number_text.h"
#include "pos/screen_parts.h"
#include "ui/app_theme.h"
#include "ui/my_text.h"
#include "ui/picture_view.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace pos {
namespace {

constexpr int kPictureSize = 80;

// The label has no parent until it is added to a layout that belongs to a widget, which then owns
// it.
QLabel* iconLabel(platform::IconGlyph glyph, const QColor& color, int size) {
  auto* label = new QLabel;
  label->setPixmap(platform::Icons::pixmap(glyph, size, color));
  return label;
}

// The stretch at the end keeps the widgets packed to the left at their own width.
QWidget* row(std::initializer_list<QWidget*> widgets, int spacing = 8) {
  auto* box = new QWidget;
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  for (QWidget* w : widgets) layout->addWidget(w);
  layout->addStretch();
  return box;
}

// The colours of the increase icon and of the decrease control, enabled or not.
QColor increaseIconColor(bool enabled) {
  const ui::ThemeData& theme = ui::AppTheme::shoppingTheme();
  return enabled ? theme.colorScheme.onPrimary : theme.disabledColor;
}

// The decrease button has no fill, so its icon takes the primary colour itself, while the increase
// icon needs the colour that reads on top of a primary background.
QColor decreaseColor(bool enabled) {
  const ui::ThemeData& theme = ui::AppTheme::shoppingTheme();
  return enabled ? theme.colorScheme.primary : theme.disabledColor;
}

}  // namespace

// Picture, name, stock, tax icon and the presence of the size choice depend on the product and are
// set only here. That is why `fits` asks for an equal product before a card may be reused.
CartLineCard::CartLineCard(const Cart& line, const Look& look, QWidget* parent) : QFrame(parent), _line(line) {
  const Product& p = line.product;
  const QString code = p.producto();
  roundCard(this, QStringLiteral("cartLine_") + code);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->setSpacing(12);

  // The picture fills an 80-pixel square, decoded at that size off the UI thread.
  layout->addWidget(ui::productPicture(p.imageBlob(), code, kPictureSize, kPictureSize, 8,
                                       ui::PictureLook::single(platform::Icons::ImageMissing, QColor(0xe0, 0xe0, 0xe0),
                                                               QColor(0x75, 0x75, 0x75), 32)));

  auto* info = new QWidget;
  auto* infoLayout = new QVBoxLayout(info);
  infoLayout->setContentsMargins(0, 0, 0, 0);
  infoLayout->setSpacing(4);
  infoLayout->addWidget(ui::MyText::bodyLarge(p.descripcion(), {.fontWeight = 700}));

  _price = ui::MyText::bodyMedium(look.priceText);
  _price->setObjectName(QStringLiteral("cartPrice_") + code);
  _discount = ui::MyText::bodyMedium(look.discountText, {.color = QColor(Qt::red)});
  infoLayout->addWidget(row({_price, _discount}));

  auto* stock = ui::MyText::bodySmall(QStringLiteral("Stock : ") + p.stockDescripcion());
  std::vector<QWidget*> stockRow{stock};
  if (p.factor() > 1) stockRow.push_back(ui::MyText::bodySmall(QStringLiteral("Fr : ") + NumberText::decimal(p.factor())));
  stockRow.push_back(ui::MyText::bodySmall(QStringLiteral("IVA:")));
  stockRow.push_back(p.isTaxed() ? iconLabel(platform::Icons::CheckCircle, QColor(0x2e, 0x7d, 0x32), 16)
                                 : iconLabel(platform::Icons::Cancel, QColor(Qt::red), 16));
  auto* stockBox = new QWidget;
  auto* stockLayout = new QHBoxLayout(stockBox);
  stockLayout->setContentsMargins(0, 0, 0, 0);
  for (QWidget* w : stockRow) stockLayout->addWidget(w);
  stockLayout->addStretch();
  infoLayout->addWidget(stockBox);

  // A product with factor 1 gets no size choice, and `_size` stays null; with factor 10 the choice
  // appears here and the factor text in the stock row above. Code using `_size` must check it
  // first.
  if (p.factor() > 1) {
    _size = new QComboBox;
    _size->setObjectName(QStringLiteral("cartSize_") + code);
    _size->setAccessibleName(QStringLiteral("Tamaño"));
    _size->addItems({Cart::fraccion(), Cart::caja()});
    _size->setCurrentText(line.selectedSize);
    // `textActivated` comes only from a choice by the user, so the `setCurrentText` calls here and
    // in `present` do not emit `sizeChosen` and cannot start a loop.
    connect(_size, &QComboBox::textActivated, this, [this](const QString& value) {
      // Compares with the line as last presented, so picking the size already in force emits
      // nothing.
      if (value.isEmpty() || value == _line.selectedSize) return;
      emit sizeChosen(value);
    });
    infoLayout->addWidget(_size, 0, Qt::AlignLeft);
  }
  layout->addWidget(info, 1);

  auto* controls = new QWidget;
  auto* controlsLayout = new QVBoxLayout(controls);
  controlsLayout->setContentsMargins(0, 0, 0, 0);
  controlsLayout->setSpacing(2);
  auto* remove = iconButton(platform::Icons::Delete, QColor(Qt::red), QStringLiteral("cartDelete_") + code,
                            QStringLiteral("Eliminar del carrito"));
  connect(remove, &QToolButton::clicked, this, &CartLineCard::removeClicked);
  // The icon gets its colour for the first look here, because the first `_showIncrease` call sets
  // only the style sheet.
  _increase = iconButton(platform::Icons::Plus, increaseIconColor(look.canIncrease), QStringLiteral("cartIncrease_") + code,
                         QStringLiteral("Aumentar"));
  connect(_increase, &QToolButton::clicked, this, &CartLineCard::increaseClicked);
  _quantity = ui::MyText::bodyMedium(NumberText::decimal(line.quantity), {.fontWeight = 700, .textAlign = Qt::AlignCenter});
  _quantity->setObjectName(QStringLiteral("cartQuantity_") + code);
  // At quantity 1 the control looks disabled, at 2 or 1.5 enabled. Only the colours differ: the
  // button stays clickable and emits `decreaseClicked` either way.
  _decrease = iconButton(platform::Icons::Minus, decreaseColor(line.quantity > 1), QStringLiteral("cartDecrease_") + code,
                         QStringLiteral("Disminuir"));
  connect(_decrease, &QToolButton::clicked, this, &CartLineCard::decreaseClicked);
  for (QWidget* w : std::initializer_list<QWidget*>{remove, _increase, _quantity, _decrease}) {
    controlsLayout->addWidget(w, 0, Qt::AlignHCenter);
  }
  layout->addWidget(controls);
  _showIncrease(look.canIncrease);
  _showDecrease(line.quantity > 1);
}

void CartLineCard::present(const Cart& line, const Look& look) {
  // Stored before the widgets are touched, since the size handler compares with `_line` and the
  // owner reads it through `line()` when a control is pressed.
  _line = line;
  _price->setFullText(look.priceText);
  _discount->setFullText(look.discountText);
  // After a choice by the user the box already shows the new size; this sets it only when the sale
  // holds another one.
  if (_size && _size->currentText() != line.selectedSize) _size->setCurrentText(line.selectedSize);
  _quantity->setFullText(NumberText::decimal(line.quantity));
  _showIncrease(look.canIncrease);
  _showDecrease(line.quantity > 1);
}

// The enabled look is set only when it changes: a new style sheet makes the
// button's style be worked out again.
void CartLineCard::_showIncrease(bool enabled) {
  // An empty optional equals neither true nor false, so the first call passes even for a disabled
  // look. Further down, `if (_increaseShown)` asks whether a look was ever set, not whether it was
  // the enabled one.
  if (_increaseShown == enabled) return;
  const ui::ThemeData& theme = ui::AppTheme::shoppingTheme();
  const QColor primary = theme.colorScheme.primary;
  // The first look comes with the icon the button was made with.
  if (_increaseShown) _increase->setIcon(platform::Icons::icon(platform::Icons::Plus, 22, increaseIconColor(enabled)));
  _increaseShown = enabled;
  // One `arg` call replaces both `%1` marks, so the fill and the border get the same colour.
  _increase->setStyleSheet(
      enabled ? QStringLiteral("QToolButton { background: %1; border: 1px solid %1; border-radius: 4px; }").arg(primary.name())
              : QStringLiteral("QToolButton { border: 1px solid %1; border-radius: 4px; }").arg(theme.disabledColor.name()));
}

// Works like `_showIncrease`, but one style sheet serves both states because only the border
// colour changes, together with the icon.
void CartLineCard::_showDecrease(bool enabled) {
  if (_decreaseShown == enabled) return;
  const QColor color = decreaseColor(enabled);
  if (_decreaseShown) _decrease->setIcon(platform::Icons::icon(platform::Icons::Minus, 22, color));
  _decreaseShown = enabled;
  _decrease->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid %1; border-radius: 4px; }").arg(color.name()));
}

}  // namespace pos
