/*
 * Builds a scrolling page of sample widgets once, in the constructor, and afterwards only moves
 * its three columns between grid cells. Each column comes from a builder function as a widget
 * without a parent, and placing it in the grid gives it one. Button colours and the chevron's
 * pixmap are taken while the columns are being built, so the theme and the text direction have to
 * be set before buildKitGallery is called. Later resizes change where the columns stand, not what
 * they hold.
 */
#include "kit_gallery.h"

#include "ui/app_theme.h"
#include "ui/double_extension.h"
#include "ui/icon_extension.h"
#include "ui/loading_effect.h"
#include "ui/my_button.h"
#include "ui/my_card.h"
#include "ui/my_container.h"
#include "ui/my_dashed_divider.h"
#include "ui/my_spacing.h"
#include "ui/my_tab_indicator.h"
#include "ui/my_text.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <array>

namespace uitest {
namespace {

using namespace ui;

// A strip of three tabs with the kit's indicator under the middle one.
class TabStrip : public QWidget {
 public:
  TabStrip() { setFixedHeight(48); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const ThemeData& theme = AppTheme::shoppingTheme();
    p.fillRect(rect(), theme.colorScheme.surface);
    p.fillRect(QRect(0, 0, width(), 1), theme.dividerColor);
    const double tabWidth = width() / 3.0;
    const MyTabIndicator indicator{3, 20, -18, 3, theme.colorScheme.primary, MyTabIndicatorStyle::rectangle};
    // The bar sits above the strip's top edge; draw the strip 24 down so it shows.
    p.translate(0, 24);
    // The indicator's -18 is its top edge whatever y is passed here, so after the shift of 24 the
    // bar covers y 6 to 9. In a strip 300 wide a tab takes 100, and the 20 wide bar runs from x
    // 140 to 160.
    indicator.createBoxPainter().paint(p, QPointF(tabWidth, 0), QSizeF(tabWidth, 24));
  }
};

// The layout makes the items children of the returned row. The stretch at the end takes the spare
// width, which keeps the items together at the leading edge.
QWidget* row(std::initializer_list<QWidget*> items) {
  auto* w = new QWidget;
  auto* layout = new QHBoxLayout(w);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  for (QWidget* item : items) layout->addWidget(item, 0, Qt::AlignVCenter);
  layout->addStretch(1);
  return w;
}

QWidget* textsColumn() {
  auto* w = new QWidget;
  auto* column = new QVBoxLayout(w);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  for (MyTextType type : allTextTypes()) {
    if (type == MyTextType::displayLarge || type == MyTextType::displayMedium) continue;
    // Drops the first 11 characters, the length of "MyTextType.", so that the sample shows the
    // bare role name.
    column->addWidget(new MyText(toString(type).mid(11), type, {}));
  }
  column->addWidget(MyText::titleSmall("titleSmall 700 muted", 700, {.muted = true}));
  column->addWidget(MyText::bodyMedium("bodyMedium xMuted", {.xMuted = true}));
  column->addWidget(MyText::labelSmall("labelSmall with a long text that is cut at the end of its line",
                                       AppTheme::theme().colorScheme.error));
  column->addStretch(1);
  return w;
}

QWidget* componentsColumn() {
  const ThemeData& theme = AppTheme::shoppingTheme();
  const QColor primary = theme.colorScheme.primary;
  const QColor onPrimary = theme.colorScheme.onPrimary;
  auto* w = new QWidget;
  auto* column = new QVBoxLayout(w);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);

  // An empty lambda still counts as an action, so this button is enabled. The next one gets an
  // empty function instead, and that is what disables it.
  auto* enabled = new MyButton(primary, MyText::bodyMedium("Guardar", {.color = onPrimary, .fontWeight = 600}), [] {},
                               QMargins(16, 12, 16, 12), 4, 2);
  enabled->setObjectName("galleryEnabledButton");
  auto* disabled = new MyButton(primary, MyText::bodyMedium("Sin acción", {.color = onPrimary}), {},
                                QMargins(16, 12, 16, 12), 4, 2);
  disabled->setObjectName("galleryDisabledButton");
  column->addWidget(row({enabled, disabled}));
  // A number that is not whole gets four decimals, so this label reads "Cobrar 12.3457"; the whole
  // 25.0 in the card below reads "Total: 25".
  auto* block = MyButton::block(theme.colorScheme.secondary,
                                MyText::bodyLarge("Cobrar " + DoubleExtension::precise(12.34567),
                                                  {.color = theme.colorScheme.onSecondary, .fontWeight = 600}),
                                [] {}, 8, 0);
  block->setObjectName("galleryBlockButton");
  column->addWidget(block);

  MyContainerOptions bordered;
  bordered.bordered = true;
  MyContainerOptions circle;
  circle.shape = BoxShape::circle;
  circle.bordered = true;
  circle.color = theme.colorScheme.primaryContainer;
  circle.paddingAll = 12;
  circle.width = 48;
  circle.height = 48;
  circle.onTap = [] {};
  auto* circleBox = new MyContainer(MyText::bodyMedium("AB", {.textAlign = Qt::AlignCenter}), circle);
  circleBox->setObjectName("galleryCircle");
  MyContainerOptions chip;
  chip.color = theme.colorScheme.primaryContainer;
  chip.padding = MySpacing::xy(12, 6);
  chip.borderRadiusAll = 16;
  column->addWidget(row({new MyContainer(MyText::bodyMedium("Contenedor con borde"), bordered), circleBox,
                         new MyContainer(MyText::labelLarge("Chip", {.color = theme.colorScheme.onPrimaryContainer}), chip)}));

  auto* cardBody = new QWidget;
  auto* cardColumn = new QVBoxLayout(cardBody);
  cardColumn->setContentsMargins(0, 0, 0, 0);
  cardColumn->addWidget(MyText::titleMedium("Venta 000123", 600));
  cardColumn->addWidget(MyText::bodySmall("Cliente: Consumidor final", {.muted = true}));
  auto* dashes = new MyDashedDivider(1.2, [] {
    QColor c = AppTheme::theme().colorScheme.onSurface;
    c.setAlpha(180);
    return c;
  }(), 8, 4);
  cardColumn->addSpacing(8);
  cardColumn->addWidget(dashes);
  cardColumn->addSpacing(8);
  // The direction is read now and the glyph is drawn into a pixmap once: right-to-left turns this
  // into chevronBack, and a later change of direction does not turn it again.
  const Icon chevron = IconExtension::autoDirection(Icon{Glyphs::chevronForward, 18});
  auto* chevronLabel = new QLabel;
  chevronLabel->setPixmap(chevron.pixmap(AppTheme::theme().colorScheme.onSurface));
  cardColumn->addWidget(row({MyText::bodyMedium("Total: " + DoubleExtension::precise(25.0), {.fontWeight = 700}),
                             chevronLabel}));
  column->addWidget(new MyCard(cardBody, 16));
  column->addWidget(new TabStrip);
  column->addStretch(1);
  return w;
}

// Three columns side by side on a wide window, one under the other on a narrow one.
class KitGallery : public QWidget {
 public:
  KitGallery() {
    setObjectName("kitGallery");
    setAutoFillBackground(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setObjectName("kitGalleryScroll");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);
    auto* inner = new QWidget;
    scroll->setWidget(inner);
    _grid = new QGridLayout(inner);
    _grid->setContentsMargins(MySpacing::all(20));
    _grid->setHorizontalSpacing(24);
    _grid->setVerticalSpacing(24);
    _columns = {textsColumn(), componentsColumn(), LoadingEffect::getCartLoadingScreen()};
    // resizeEvent places the columns only when the mode changes, so the first placement has to
    // happen here. A page narrower than 900 is restacked by its first resize event.
    place(true);
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    const bool wide = width() >= 900;
    if (wide != _wide) place(wide);
  }

 private:
  // Wide puts column i in row 0, narrow puts it in row i of column 0. Both modes set the stretch
  // of all three indexes, because values left from the other mode would distort the grid. At 1280
  // wide, margins and gaps leave 1192, which 2:3:3 splits into 298, 447 and 447 if the minimum
  // sizes allow. In the narrow mode the last row takes the spare height.
  void place(bool wide) {
    _wide = wide;
    for (int i = 0; i < 3; ++i) {
      _grid->removeWidget(_columns[i]);
      _grid->addWidget(_columns[i], wide ? 0 : i, wide ? i : 0, Qt::AlignTop);
      _grid->setColumnStretch(i, wide ? (i == 0 ? 2 : 3) : (i == 0 ? 1 : 0));
      _grid->setRowStretch(i, wide ? (i == 0 ? 1 : 0) : (i == 2 ? 1 : 0));
    }
  }

  QGridLayout* _grid;
  std::array<QWidget*, 3> _columns;
  // The mode of the last placement, compared on each resize so that the grid is rebuilt only when
  // the width crosses 900.
  bool _wide = false;
};

}  // namespace

// The page has no parent, so the caller owns it.
QWidget* buildKitGallery() { return new KitGallery; }

}  // namespace uitest
