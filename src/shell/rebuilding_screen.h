#pragma once

#include <QPointer>
#include <QWidget>

namespace shell {

// A screen that builds its content from the current theme, direction and
// translations, and builds it again whenever the application-wide notifier
// tells of a change (or the screen asks for it). A rebuild replaces the whole
// content; it runs from the event loop, never inside the handler that asked
// for it, so a control may trigger a rebuild of the screen it sits on.
class RebuildingScreen : public QWidget {
  Q_OBJECT
 public:
  explicit RebuildingScreen(QWidget* parent = nullptr);

  // Asks for a rebuild (several requests give one rebuild).
  void scheduleRebuild();
  // Builds at once (first build and tests).
  void rebuildNow();

 protected:
  // Fills `content`, a fresh widget, with the screen. Called on every rebuild.
  virtual void build(QWidget* content) = 0;
  // The current content (null before the first build).
  QWidget* content() const { return _content; }

 private:
  // Gives the keyboard focus that `old` held to its rebuilt namesake.
  void takeFocusFrom(QWidget* old);

  QPointer<QWidget> _content;
  bool _pending = false;
};

}  // namespace shell
