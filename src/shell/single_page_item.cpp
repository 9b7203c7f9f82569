/*
 * Builds and paints the launcher's tiles and arranges them in a two-column grid whose height
 * follows its width. A tile composes its picture and caption once, when it is made, then draws its
 * own box behind them on each paint. The grid takes tiles one by one; its height calculation and
 * its resize handler share the same column, spacing and aspect figures, so they must change
 * together.
 */
#include "shell/single_page_item.h"

#include "shell/launcher_actions.h"
#include "shell/launcher_painting.h"
#include "ui/app_theme.h"
#include "ui/my_text.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace shell {

namespace {
constexpr int kColumns = 2;
constexpr int kSpacing = 16;
constexpr double kAspect = 1.5;  // width / height
constexpr int kPicture = 36;
}  // namespace

SinglePageItem::SinglePageItem(const LauncherTile& tile, QWidget* parent) : QAbstractButton(parent), _tile(tile) {
  setObjectName(tile.objectName);
  setAccessibleName(tile.caption);
  setText(tile.caption);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);

  // Read once, so the picture keeps this tint for the tile's life, while paintEvent reads the
  // theme's colours afresh.
  const QColor primary = ui::AppTheme::theme().colorScheme.primary;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(8, 8, 8, 8);
  column->setSpacing(8);
  column->addStretch(1);
  // An image wins over a glyph, and the fallback asset covers a tile with neither.
  QLabel* picture = nullptr;
  if (!tile.imageAsset.isEmpty()) {
    picture = pictureLabel(tintedAsset(tile.imageAsset, primary, kPicture, devicePixelRatioF()), this);
  } else if (tile.glyph != 0) {
    picture = glyphLabel(tile.glyph, primary, kPicture, this);
  } else {
    picture = pictureLabel(tintedAsset(fallbackTileAsset(), primary, kPicture, devicePixelRatioF()), this);
  }
  picture->setObjectName(QStringLiteral("tilePicture"));
  // Lets a press on the picture reach the button underneath; the caption needs the same.
  picture->setAttribute(Qt::WA_TransparentForMouseEvents);
  column->addWidget(picture, 0, Qt::AlignHCenter);
  ui::MyText* caption = ui::MyText::bodyLarge(tile.caption, {.fontWeight = 600, .textAlign = Qt::AlignCenter});
  caption->setAttribute(Qt::WA_TransparentForMouseEvents);
  column->addWidget(caption);
  column->addStretch(1);

  connect(this, &QAbstractButton::clicked, this, [route = tile.route] { openTilePage(route); });
}

void SinglePageItem::paintEvent(QPaintEvent*) {
  const ui::CustomTheme& custom = ui::AppTheme::customTheme();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QColor border = custom.border;
  if (hasFocus()) border = ui::AppTheme::theme().colorScheme.primary;
  p.setPen(QPen(border, 1.2));
  QColor fill = custom.card;
  if (isDown()) fill = fill.darker(104);
  p.setBrush(fill);
  // The inset is half the 1.2 pen width, which keeps the whole stroke inside the widget.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.6, 0.6, -0.6, -0.6), 4, 4);
}

TileGrid::TileGrid(QWidget* parent) : QWidget(parent) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void TileGrid::addTile(QWidget* tile) {
  tile->setParent(this);
  _tiles << tile;
  updateGeometry();
}

// Rounds the row count up: three tiles at width 400 give 2 rows of 192-wide tiles, so 2 * 128 + 16
// = 272.
int TileGrid::heightForWidth(int width) const {
  const int rows = (static_cast<int>(_tiles.size()) + kColumns - 1) / kColumns;
  if (rows == 0) return 0;
  const double tileWidth = (width - kSpacing * (kColumns - 1)) / double(kColumns);
  return qRound(rows * tileWidth / kAspect + (rows - 1) * kSpacing);
}

QSize TileGrid::sizeHint() const { return QSize(400, heightForWidth(400)); }

QSize TileGrid::minimumSizeHint() const { return QSize(200, heightForWidth(200)); }

void TileGrid::resizeEvent(QResizeEvent*) {
  const double tileWidth = (width() - kSpacing * (kColumns - 1)) / double(kColumns);
  const double tileHeight = tileWidth / kAspect;
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  for (int i = 0; i < _tiles.size(); ++i) {
    int column = i % kColumns;
    // Mirrors the column only: at width 400 the second tile moves from x = 208 to x = 0, in the
    // same row.
    if (rtl) column = kColumns - 1 - column;
    const int row = i / kColumns;
    _tiles[i]->setGeometry(qRound(column * (tileWidth + kSpacing)), qRound(row * (tileHeight + kSpacing)),
                           qRound(tileWidth), qRound(tileHeight));
  }
}

}  // namespace shell
