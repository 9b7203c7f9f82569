#pragma once

#include <QWidget>

namespace shell {

// The page of every tile whose area does not exist: an illustration and a
// short note, with a back chevron that closes it.
class MaintenanceScreen : public QWidget {
  Q_OBJECT
 public:
  explicit MaintenanceScreen(QWidget* parent = nullptr);
};

}  // namespace shell
