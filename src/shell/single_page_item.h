#pragma once

#include "shell/launcher_tiles.h"

#include <QAbstractButton>

namespace shell {

// One launcher tile: a box in the tile card colour with the picture and the
// caption centred in it. Clicking it opens the tile's page.
class SinglePageItem : public QAbstractButton {
  Q_OBJECT
 public:
  explicit SinglePageItem(const LauncherTile& tile, QWidget* parent = nullptr);

  const LauncherTile& tile() const { return _tile; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  LauncherTile _tile;
};

// Lays its tiles out two a row, each tile one and a half times as wide as
// high; as high as its rows need (it does not scroll by itself).
class TileGrid : public QWidget {
  Q_OBJECT
 public:
  explicit TileGrid(QWidget* parent = nullptr);
  void addTile(QWidget* tile);

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QList<QWidget*> _tiles;
};

}  // namespace shell
