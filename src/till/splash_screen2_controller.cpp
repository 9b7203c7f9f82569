#include "till/splash_screen2_controller.h"

#include "till/feedback.h"
#include "till/session_data_loader.h"
#include "till/till_logout.h"
#include "till/till_routes.h"

#include "platform/navigator.h"
#include "platform/paths.h"
#include "platform/service_locator.h"
#include "platform/settings.h"
#include "platform/wait.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace till {

namespace {

int pauseMs = 1000;

}  // namespace

SplashScreen2Controller::SplashScreen2Controller(std::shared_ptr<db::AppDatabase> database)
    : _database(std::move(database)) {}

void SplashScreen2Controller::setPauseMs(int ms) { pauseMs = ms; }

QString SplashScreen2Controller::logFilePath() {
  QString folder = platform::Settings::debugLogDir();
  if (folder.isEmpty()) folder = platform::Paths::documentsDir();
  return QDir(folder).filePath(QString::fromLatin1(kLogFile));
}

void SplashScreen2Controller::_log(const QString& text) {
  const QString line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) +
                       QLatin1Char(' ') + text + QLatin1Char('\n');
  const QString path = logFilePath();
  // Bounded: a full file becomes the one previous file and a new one starts.
  if (QFileInfo(path).size() >= kLogRollBytes) {
    const QString previous = path + QStringLiteral(".1");
    QFile::remove(previous);
    QFile::rename(path, previous);
  }
  // A missing folder is not created: the trace is only written where it is wanted.
  QFile file(path);
  // Lines end in "\n" on every system, as the program's other logs do.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return;
  file.write(line.toUtf8());
  file.flush();
}

void SplashScreen2Controller::onStart() {
  // Not awaited: the page shows its text while the step runs.
  goToFullApp();
}

void SplashScreen2Controller::retry() {
  if (isLoading) return;
  goToFullApp();
}

void SplashScreen2Controller::backToLogin() {
  // The cashier walks away from this session: it ends as the settings' logout ends it.
  logOut({}, true);
}

QCoro::Task<bool> SplashScreen2Controller::goToFullApp() {
  QPointer<SplashScreen2Controller> self(this);
  std::shared_ptr<db::AppDatabase> database = _database;
  isLoading = true;
  failure.clear();
  emit changed();
  QString failed;
  try {
    _log(QStringLiteral("[SPLASH2] goToFullApp: inicio"));
    if (!database) throw std::runtime_error("sin base de datos");
    int products = 0;
    int categories = 0;
    int carts = 0;
    auto* loader = platform::ServiceLocator::instance().tryFind<SessionDataLoader>();
    if (loader) {
      auto readingProducts = loader->loadProducts(*database);
      products = co_await std::move(readingProducts);
    }
    _log(QStringLiteral("[SPLASH2] products cargados: ") + QString::number(products));
    if (loader) {
      auto readingCategories = loader->loadCategories(*database);
      categories = co_await std::move(readingCategories);
    }
    _log(QStringLiteral("[SPLASH2] categories cargadas: ") + QString::number(categories));
    if (loader) {
      auto readingCart = loader->loadCart(*database);
      carts = co_await std::move(readingCart);
    }
    _log(QStringLiteral("[SPLASH2] carts cargados: ") + QString::number(carts));
    co_await platform::waitFor(std::chrono::milliseconds(pauseMs));
  } catch (const std::exception& e) {
    failed = errorText(e);
  }
  if (!self) co_return false;
  isLoading = false;
  if (!failed.isEmpty()) {
    _log(QStringLiteral("[SPLASH2] ERROR goToFullApp: ") + failed);
    // The page offers a retry and the way back to the login.
    failure = failed;
    emit changed();
    emit finished(false);
    co_return false;
  }
  _log(QStringLiteral("[SPLASH2] navegando a FullApp"));
  bool opened = false;
  if (auto* navigator = platform::ServiceLocator::instance().tryFind<platform::Navigator>()) {
    opened = navigator->currentRouteName() == routes::fullApp || replaceWithPage(*navigator, routes::fullApp);
  }
  // The page, and this controller with it, may be gone with the navigation.
  if (!self) co_return opened;
  emit changed();
  emit finished(opened);
  co_return opened;
}

}  // namespace till
