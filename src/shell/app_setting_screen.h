#pragma once

#include "shell/rebuilding_screen.h"

#include <QPoint>

namespace shell {

// The preferences screen: the direction row and the theme row, under an app
// bar titled with the translation of "preferencias". A drag to the right
// anywhere on the body closes it, as does the back chevron.
class AppSettingScreen : public RebuildingScreen {
  Q_OBJECT
 public:
  explicit AppSettingScreen(QWidget* parent = nullptr);

 protected:
  void build(QWidget* content) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void close();

  QPoint _dragStart;
  bool _dragging = false;
};

}  // namespace shell
