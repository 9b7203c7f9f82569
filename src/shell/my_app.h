#pragma once

#include "shell/app_root_controller.h"

#include <QWidget>

#include <memory>

namespace platform {
class StackNavigator;
}
namespace ui {
class AppNotifier;
}

namespace shell {

class PageFrame;

// The application root: the page frame around the navigator whose first page
// is the launcher, rebuilt on every notification of the application-wide
// notifier (theme and direction). It starts the synchronisation after its
// first frame and ties the application's life cycle to it.
class MyApp : public QWidget {
  Q_OBJECT
 public:
  // `notifier` is the one application notifier (made by the caller, living
  // at least as long as the root). The root registers its navigator in the
  // service locator as the Navigator of the application.
  // `dragScrolling`: lists also scroll when dragged with the mouse (the
  // platform's default when not given). Made with its window as `parent`, it
  // takes the window's size at once and builds the launcher at that size.
  MyApp(ui::AppNotifier* notifier, SyncAccess syncAccess, QWidget* parent = nullptr);
  MyApp(ui::AppNotifier* notifier, SyncAccess syncAccess, bool dragScrolling, QWidget* parent = nullptr);
  ~MyApp() override;

  platform::StackNavigator& navigator() const { return *_navigator; }
  PageFrame& frame() const { return *_frame; }
  AppRootController& controller() { return _controller; }

  // Loads the language that the system's preferred locales choose (again on
  // every change of the system's locale).
  void loadLanguage();
  // The same for a root made after `loadSystemLanguage(notifier)`: its pages
  // were built in that language already; it loads again on every change of
  // the system's locale.
  void followSystemLanguage() { _languageLoaded = _notifier != nullptr; }
  // Loads the system's language through `notifier` before a root exists, so
  // that the root's first pages are built once, in their final language and
  // direction.
  static void loadSystemLanguage(ui::AppNotifier* notifier);

 signals:
  // After the first frame has been shown.
  void firstFrameShown();

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void applyNotifierState();
  void onApplicationState(Qt::ApplicationState state);

  ui::AppNotifier* _notifier;
  AppRootController _controller;
  PageFrame* _frame;
  std::shared_ptr<platform::StackNavigator> _navigator;
  bool _firstFrameDone = false;
  bool _languageLoaded = false;
};

}  // namespace shell
