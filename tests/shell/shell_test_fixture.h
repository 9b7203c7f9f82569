#pragma once

#include "support/recording_fakes.h"
#include "support/temp_home.h"

#include "platform/service_locator.h"
#include "shell/homes_screen.h"
#include "shell/launcher_tiles.h"
#include "shell/shell_pages.h"
#include "ui/app_notifier.h"
#include "ui/app_theme.h"
#include "ui/my_text_style.h"
#include "ui/translator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

#include <memory>

namespace shelltest {

// Runs the queued rebuilds and deferred deletions.
inline void settle() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
}

// A temporary home with the start state of the theme, the application
// notifier and a recording navigator registered, as the root registers them.
class ShellTest : public testsupport::HomeTest {
 protected:
  ShellTest() {
    ui::AppTheme::resetState();
    ui::Translator::clear();
    ui::AppTheme::initTextStyle();
    auto& locator = platform::ServiceLocator::instance();
    notifier = &locator.put<ui::AppNotifier>(std::make_shared<ui::AppNotifier>(), {.permanent = true});
    navigatorPtr = std::make_shared<testsupport::RecordingNavigator>();
    navigator = navigatorPtr.get();
    locator.put<platform::Navigator>(navigatorPtr, {.permanent = true});
    shell::registerShellPages(*navigator);
  }
  ~ShellTest() override {
    ui::AppTheme::resetState();
    ui::Translator::clear();
  }

  // A launcher as the first page of the navigator, shown at `size`.
  shell::HomesScreen* showLauncher(QSize size = QSize(900, 700)) {
    auto* launcher = new shell::HomesScreen();
    navigator->replaceAll(launcher, shell::routes::homes);
    launcher->resize(size);
    launcher->show();
    shelltest::settle();
    return launcher;
  }

  template <class T = QAbstractButton>
  static T* find(QWidget* root, const QString& objectName) {
    // The visible one: a rebuilt screen may still hold its previous content
    // until the deferred deletion runs.
    for (T* widget : root->findChildren<T*>(objectName)) {
      if (widget->isVisibleTo(root)) return widget;
    }
    return nullptr;
  }

  static void click(QWidget* root, const QString& objectName) {
    QAbstractButton* button = find(root, objectName);
    ASSERT_NE(button, nullptr) << objectName.toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
    shelltest::settle();
  }

  ui::AppNotifier* notifier = nullptr;
  std::shared_ptr<testsupport::RecordingNavigator> navigatorPtr;
  testsupport::RecordingNavigator* navigator = nullptr;
};

}  // namespace shelltest
