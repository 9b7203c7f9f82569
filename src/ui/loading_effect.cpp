/*
 * Builds the cart's loading placeholder as a tree of widgets, two skeleton blocks each wrapped in
 * a Shimmer, and picks the colours for it. The colours are looked up once, from the theme type at
 * the time of the call, and handed to both Shimmers. Widgets added to a layout get the layout's
 * widget as their parent.
 */
#include "loading_effect.h"

#include "app_theme.h"
#include "loading_theme_data.h"
#include "my_spacing.h"
#include "shimmer.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace ui {
namespace {

// One skeleton row: a title bar, then a bordered box with a picture square and
// three text bars.
QWidget* skeletonBlock() {
  auto* block = new QWidget;
  auto* column = new QVBoxLayout(block);
  column->setContentsMargins(MySpacing::symmetric(16, 4));
  column->setSpacing(0);
  // The alignment keeps the bar from being stretched across the column.
  column->addWidget(new SkeletonShape(120, 8), 0, Qt::AlignLeading | Qt::AlignTop);
  column->addSpacing(12);

  auto* row = new QWidget;
  auto* rowLayout = new QHBoxLayout(row);
  rowLayout->setContentsMargins(0, 0, 0, 0);
  rowLayout->setSpacing(0);
  rowLayout->addWidget(new SkeletonShape(64, 64));

  auto* texts = new QWidget;
  // Same height as the picture square, so the stretch below has spare room to push the last bar
  // down to the square's bottom edge.
  texts->setFixedHeight(64);
  auto* textColumn = new QVBoxLayout(texts);
  textColumn->setContentsMargins(8, 0, 8, 0);
  textColumn->setSpacing(0);
  textColumn->addWidget(new SkeletonShape(160, 8), 0, Qt::AlignLeading);
  textColumn->addSpacing(8);
  textColumn->addWidget(new SkeletonShape(80, 8), 0, Qt::AlignLeading);
  textColumn->addStretch(1);
  textColumn->addWidget(new SkeletonShape(80, 8), 0, Qt::AlignTrailing);
  rowLayout->addWidget(texts, 1);

  column->addWidget(new SkeletonShape(row, 8, 8));
  return block;
}

}  // namespace

LoadingThemeData LoadingThemeData::theme() {
  // Any type other than light gets the dark colours.
  return AppTheme::themeType() == ThemeType::light ? light() : dark();
}

QWidget* LoadingEffect::getCartLoadingScreen() {
  const LoadingThemeData colours = LoadingThemeData::theme();
  auto* screen = new QWidget;
  screen->setObjectName(QStringLiteral("cartLoadingScreen"));
  screen->setAccessibleName(QStringLiteral("Cargando"));
  auto* column = new QVBoxLayout(screen);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  for (int i = 0; i < 2; ++i) {
    auto* padded = new QWidget;
    auto* paddedLayout = new QVBoxLayout(padded);
    paddedLayout->setContentsMargins(MySpacing::all(16));
    paddedLayout->addWidget(new Shimmer(skeletonBlock(), colours.shimmerBaseColor, colours.shimmerHighlightColor));
    column->addWidget(padded);
  }
  // Takes the leftover height, so the rows stay at the top.
  column->addStretch(1);
  return screen;
}

}  // namespace ui
