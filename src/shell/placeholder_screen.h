#pragma once

#include <QWidget>

namespace shell {

// Stands in for a screen of an area that is not part of the program yet.
class PlaceholderScreen : public QWidget {
  Q_OBJECT
 public:
  explicit PlaceholderScreen(const QString& screenName, QWidget* parent = nullptr);
};

}  // namespace shell
