#pragma once

#include <QWidget>

namespace shell {

// The launcher's side drawer: the brand header (logo, the "v2025" pill and
// the caption), then the theme row and the direction row. It shows the state
// in force when it was built; the launcher builds it again on every change.
class LauncherDrawer : public QWidget {
  Q_OBJECT
 public:
  explicit LauncherDrawer(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace shell
