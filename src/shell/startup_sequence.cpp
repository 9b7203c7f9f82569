#include "shell/startup_sequence.h"

#include "backend/api_client.h"
#include "backend/app_config.h"
#include "backend/connectivity_service.h"
#include "backend/update_checker.h"
#include "db/db_instance.h"
#include "printing/rendered_copy.h"
#include "platform/dialog_prompter.h"
#include "platform/font_loader.h"
#include "platform/key_value_store.h"
#include "platform/log.h"
#include "platform/failure_text.h"
#include "shell/first_frame.h"
#include "platform/service_locator.h"
#include "platform/toast_notices.h"
#include "shell/my_app.h"
#include "shell/sync_wiring.h"
#include "shell/update_check.h"
#include "ui/app_notifier.h"
#include "ui/app_theme.h"
#include "ui/my_text.h"

#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QVBoxLayout>

#include <exception>

namespace shell {

namespace {

// What the window shows when the start could not finish.
QWidget* startFailurePage(const QString& error) {
  auto* page = new QWidget();
  page->setObjectName(QStringLiteral("startFailure"));
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(32, 32, 32, 32);
  column->addStretch(1);
  ui::MyText* title = ui::MyText::titleMedium(QString::fromUtf8("No se pudo iniciar la aplicación"), 600,
                                              {.textAlign = Qt::AlignCenter});
  column->addWidget(title);
  ui::MyText* detail = ui::MyText::bodyMedium(error, {.textAlign = Qt::AlignCenter});
  detail->setObjectName(QStringLiteral("startFailureText"));
  detail->setWordWrap(true);
  detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
  column->addWidget(detail);
  column->addStretch(2);
  return page;
}

// The platform's network information subscribes once the first frame has
// been shown: loading its back end takes tens of milliseconds, and until the
// first change arrives the service counts the machine as connected anyway.
class AfterFirstFrameConnectivity : public backend::ConnectivitySource {
 public:
  explicit AfterFirstFrameConnectivity(std::unique_ptr<backend::ConnectivitySource> source)
      : _source(std::move(source)) {}

  void subscribe(Listener listener) override {
    first_frame::whenShown([source = _source, listener = std::move(listener)] { source->subscribe(listener); });
  }

 private:
  std::shared_ptr<backend::ConnectivitySource> _source;
};

}  // namespace

namespace startup {

QCoro::Task<void> loadConfiguration() { co_await backend::AppConfig::getLoad(); }

void setUpTextStyle() {
  // The first screen's faces now, the others once it is shown.
  platform::FontLoader::instance().loadFirstScreenFaces();
  first_frame::whenShown([] { platform::FontLoader::instance().load(); });
  ui::AppTheme::initTextStyle();
}

void allowAllOrientations() {}

QCoro::Task<void> registerConnectivity() {
  co_await platform::ServiceLocator::instance().putAsync<backend::ConnectivityService>(
      [] {
        return backend::makeConnectivityService(
            std::make_unique<AfterFirstFrameConnectivity>(backend::makePlatformConnectivitySource()));
      },
      {.permanent = true});
}

void registerApiClient() {
  platform::ServiceLocator::instance().put<backend::ApiClient>(std::make_shared<backend::ApiClient>(),
                                                               {.permanent = true});
}

void startKeyValueStore() {
  platform::KeyValueStore::start();
  // The stores clear what a write cut short left beside them when they are
  // read; the ticket copies, written only now and then, are cleared here.
  printing::RenderedCopy::removeStrayWrites();
}

QCoro::Task<void> openDatabase(StartupStatus& status) {
  co_await db::registerAppDatabase();
  const auto* database = platform::ServiceLocator::instance().tryFind<db::AppDatabase>();
  status.databaseInMemory = !database || database->connection().inMemory();
}

}  // namespace startup

namespace {

// The launcher's check for a newer version, through the back-end link.
class BackendUpdateCheck : public UpdateCheck {
 public:
  void checkAndShow(QWidget* context) override { backend::UpdateChecker::checkAndShow(QPointer<QObject>(context)); }
};

}  // namespace

QCoro::Task<void> runStartup(QMainWindow* window, std::function<void()> firstFrameReady) {
  QPointer<QMainWindow> host(window);
  auto status = std::make_shared<StartupStatus>();
  std::exception_ptr failure;
  try {
    co_await startup::loadConfiguration();
    startup::setUpTextStyle();
    startup::allowAllOrientations();
    co_await startup::registerConnectivity();
    startup::registerApiClient();
    startup::startKeyValueStore();
    co_await startup::openDatabase(*status);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!host) co_return;
  if (failure) {
    const QString error = platform::failureText(failure);
    platform::logLine(QStringLiteral("[MyApp] Start-up failed: ") + error);
    host->setCentralWidget(startFailurePage(error));
    if (firstFrameReady) firstFrameReady();
    co_return;
  }

  auto& locator = platform::ServiceLocator::instance();
  locator.put<StartupStatus>(status, {.permanent = true});
  locator.put<UpdateCheck>(std::make_shared<BackendUpdateCheck>(), {.permanent = true});
  locator.put<platform::Notices>(std::make_shared<platform::ToastNotices>(host.data()), {.permanent = true});
  locator.put<platform::Prompter>(std::make_shared<platform::DialogPrompter>(host.data()), {.permanent = true});
  // The application's style sheet styles none of the launcher's widgets but
  // makes every widget go through the style-sheet engine: it comes after the
  // first frame.
  ui::AppTheme::holdStyleSheet();
  first_frame::whenShown([] { ui::AppTheme::releaseStyleSheet(); });
  // The one application notifier; making it loads the stored theme.
  ui::AppNotifier& notifier = locator.put<ui::AppNotifier>(std::make_shared<ui::AppNotifier>(), {.permanent = true});
  // The language first: the launcher is then built once, already in the
  // user's language and direction, instead of again when the language loads.
  MyApp::loadSystemLanguage(&notifier);
  // Made in the window, at its size (see MyApp).
  auto* root = new MyApp(&notifier, defaultSyncAccess(), host.data());
  root->followSystemLanguage();
  host->setCentralWidget(root);
  if (firstFrameReady) firstFrameReady();
}

}  // namespace shell
