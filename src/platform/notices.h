#pragma once

#include <QColor>
#include <QString>

class QWidget;

namespace platform {

// A transient notice over the current page.
struct Notice {
  enum class Position { Top, Bottom };
  QString title;
  QString message;
  Position position = Position::Bottom;
  int durationMs = 3000;
  QColor background;  // invalid: the theme's
  QColor foreground;  // invalid: the theme's
};

class Notices {
 public:
  virtual ~Notices() = default;
  virtual void show(const Notice& notice) = 0;
};

// Marks `action` as its screen's main action: notices are placed so that
// none covers it while it shows.
void keepClearOfNotices(QWidget* action);

}  // namespace platform
