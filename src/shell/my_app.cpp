#include "shell/my_app.h"

#include "db/kept_states.h"

#include "platform/service_locator.h"
#include "platform/stack_navigator.h"
#include "shell/shell_pages.h"
#include "shell/drag_scrolling.h"
#include "shell/first_frame.h"
#include "shell/homes_screen.h"
#include "shell/launcher_tiles.h"
#include "shell/page_frame.h"
#include "shell/quit_guard.h"
#include "ui/app_localizations_delegate.h"
#include "ui/app_notifier.h"
#include "ui/app_theme.h"
#include "ui/language.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace shell {

MyApp::MyApp(ui::AppNotifier* notifier, SyncAccess syncAccess, QWidget* parent)
    : MyApp(notifier, std::move(syncAccess), DragScrolling::platformDefault(), parent) {}

MyApp::MyApp(ui::AppNotifier* notifier, SyncAccess syncAccess, bool dragScrolling, QWidget* parent)
    : QWidget(parent),
      _notifier(notifier),
      _controller(std::move(syncAccess)),
      _frame(new PageFrame(this)),
      _navigator(std::make_shared<platform::StackNavigator>()) {
  setObjectName(QStringLiteral("myApp"));
  new DragScrolling(this, dragScrolling);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(_frame);
  // Made inside its window, it takes the window's size at once: the frame
  // then knows its text scale before the launcher is built below it, and the
  // launcher's texts are measured once, at that scale, not first at their
  // unscaled sizes.
  if (parent) {
    resize(parent->size());
    layout->activate();
  }
  _frame->setPage(_navigator->widget());
  platform::ServiceLocator::instance().put<platform::Navigator>(_navigator, {.permanent = true});
  registerShellPages(*_navigator);
  _navigator->replaceAll(new HomesScreen(_navigator->widget()), routes::homes);

  if (_notifier) connect(_notifier, &ui::AppNotifier::changed, this, &MyApp::applyNotifierState);
  applyNotifierState();

  // A close of the window is the program's quit: it lets a send on its way
  // reach its answer first.
  new QuitGuard(window(), this);
  // Qt's application states, and its quit as the detached state. At quit,
  // what the back end accepted while the disk was full is written while the
  // database is still open.
  connect(qApp, &QGuiApplication::applicationStateChanged, this, &MyApp::onApplicationState);
  connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
    _controller.handleLifecycleState(AppLifecycleState::detached);
    db::KeptStates::storeAtQuit();
  });
}

MyApp::~MyApp() {
  // The pages go with the frame; a navigator still registered is left empty.
  if (platform::ServiceLocator::instance().tryFind<platform::Navigator>() == _navigator.get()) {
    platform::ServiceLocator::instance().remove<platform::Navigator>({}, true);
  }
}

void MyApp::applyNotifierState() {
  ui::AppTheme::applyToApplication();
  _frame->applyDirection(ui::AppTheme::textDirection());
}

void MyApp::onApplicationState(Qt::ApplicationState state) {
  _controller.handleLifecycleState(lifecycleStateFromQt(state));
}

void MyApp::loadLanguage() {
  if (!_notifier) return;
  _languageLoaded = true;
  loadSystemLanguage(_notifier);
}

void MyApp::loadSystemLanguage(ui::AppNotifier* notifier) {
  if (!notifier) return;
  const ui::Language& language = ui::Language::resolve(QLocale::system().uiLanguages());
  ui::AppLocalizationsDelegate(notifier).load(language.locale());
}

void MyApp::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (_firstFrameDone) return;
  _firstFrameDone = true;
  // After the first frame has been painted.
  QTimer::singleShot(0, this, [this] {
    _controller.startSyncAfterFirstFrame();
    first_frame::markShown();
    emit firstFrameShown();
  });
}

void MyApp::changeEvent(QEvent* event) {
  // A change of the system's locale loads the language again.
  if (event->type() == QEvent::LocaleChange && _languageLoaded) loadLanguage();
  QWidget::changeEvent(event);
}

}  // namespace shell
