/*
 * Builds the page shown while a session's data loads and leads it from opening the database to the
 * controller that does the loading. The constructor lays out a waiting view and a hidden failure
 * panel; openDatabase then awaits the database and ends in either openingFailed or bind. These
 * store their outcome in _openingFailure or _controller, and rebuild derives what is visible from
 * those two, so it can run after any change. Once bound, the controller's changed signal drives
 * rebuild.
 */
#include "till/splash_screen2.h"

#include "till/page_style.h"
#include "till/screen_parts.h"
#include "till/splash_screen2_controller.h"

#include "backend/auth_storage.h"
#include "backend/sync/sync_providers.h"
#include "db/db_instance.h"
#include "platform/log.h"
#include "platform/provider_container.h"
#include "platform/service_locator.h"
#include "ui/app_theme.h"
#include "ui/my_text.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

namespace till {

namespace {

QString yesNo(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// An empty error means there was none and is written as null: buildLine(false, "") ends in
// "hasData=false hasError=false error=null".
QString buildLine(bool hasData, const QString& error) {
  return QStringLiteral("[SPLASH2VIEW] build hasData=") + yesNo(hasData) + QStringLiteral(" hasError=") +
         yesNo(!error.isEmpty()) + QStringLiteral(" error=") + (error.isEmpty() ? QStringLiteral("null") : error);
}

}  // namespace

SplashScreen2::SplashScreen2(QWidget* parent, bool startLoading) : QWidget(parent) {
  setObjectName(QStringLiteral("tillDataLoadingScreen"));
  const ui::ThemeData& theme = ui::AppTheme::shoppingTheme();
  fillPage(this, theme);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(12);
  column->addStretch(1);
  const QString greeting = QStringLiteral("Hola! ") + backend::AuthStorage::userName() + QStringLiteral(",");
  auto* hello = ui::MyText::titleLarge(greeting, 700, {.textAlign = Qt::AlignCenter});
  hello->setObjectName(QStringLiteral("dataLoadingGreeting"));
  column->addWidget(hello);
  _waiting = ui::MyText::bodyMedium(QStringLiteral("Espera aquí, estamos obteniendo datos"),
                                    {.muted = true, .textAlign = Qt::AlignCenter});
  column->addWidget(_waiting);
  _spinner = new QProgressBar(this);
  _spinner->setObjectName(QStringLiteral("dataLoadingSpinner"));
  // Equal limits of 0 make QProgressBar show a busy indicator, as the amount of work is not known.
  _spinner->setRange(0, 0);
  _spinner->setTextVisible(false);
  _spinner->setMaximumWidth(240);
  _spinner->setAccessibleName(QStringLiteral("Cargando datos"));
  column->addWidget(_spinner, 0, Qt::AlignHCenter);

  // Shown when a read failed.
  _failurePanel = new QWidget(this);
  _failurePanel->setObjectName(QStringLiteral("dataLoadingFailure"));
  auto* failureColumn = new QVBoxLayout(_failurePanel);
  failureColumn->setContentsMargins(0, 0, 0, 0);
  failureColumn->setSpacing(16);
  _failure = ui::MyText::bodyMedium(QString(), {.color = theme.colorScheme.error, .textAlign = Qt::AlignCenter});
  _failure->setObjectName(QStringLiteral("dataLoadingError"));
  failureColumn->addWidget(_failure);
  auto* actions = new QHBoxLayout();
  actions->setSpacing(12);
  actions->addStretch(1);
  // The retry handler is handed over as a plain function without this page as its context, so it
  // holds a QPointer, which turns null when the page is destroyed.
  QPointer<SplashScreen2> self(this);
  auto* back = new QPushButton(QStringLiteral("Volver al inicio de sesión"), _failurePanel);
  back->setObjectName(QStringLiteral("dataLoadingBackToLogin"));
  back->setAccessibleName(back->text());
  back->setFlat(true);
  back->setCursor(Qt::PointingHandCursor);
  back->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 8px 16px; }")
                          .arg(theme.colorScheme.primary.name()));
  // Static, so the way back also works when the opening failed and no controller exists.
  connect(back, &QPushButton::clicked, this, [] { SplashScreen2Controller::backToLogin(); });
  actions->addWidget(back);
  ui::MyButton* retry = filledButton(
      QStringLiteral("Reintentar"), QStringLiteral("dataLoadingRetry"),
      [self] {
        if (!self) return;
        // A bound controller means the database did open, so only the loading step is repeated.
        // Without one, the database is reopened only after a recorded failure; openDatabase clears
        // that text first, so a click during a running opening does nothing.
        if (self->_controller) {
          self->_controller->retry();
        } else if (!self->_openingFailure.isEmpty()) {
          self->openDatabase(true);
        }
      },
      theme.colorScheme.primary, theme);
  actions->addWidget(retry);
  actions->addStretch(1);
  failureColumn->addLayout(actions);
  _failurePanel->hide();
  column->addWidget(_failurePanel);
  column->addStretch(1);
  // Without loading, the page keeps its waiting view until bind or openingFailed is called from
  // outside.
  if (!startLoading) return;

  trace(buildLine(false, QString()));
  auto& container = platform::ProviderContainer::root();
  // Its first read starts the background synchronisation manager, which follows the login state.
  container.read(backend::syncBackgroundManagerProvider);

  openDatabase(false);
}

// Clearing the old failure and rebuilding brings the waiting view back before the wait begins. The
// coroutine's task is not kept, so this returns while the opening is still running.
void SplashScreen2::openDatabase(bool again) {
  _openingFailure.clear();
  rebuild();
  // Page and flag are parameters, not captures: a coroutine copies its parameters into its own
  // frame, while captures would be gone with the temporary lambda at the end of this statement.
  [](QPointer<SplashScreen2> page, bool again) -> QCoro::Task<void> {
    std::shared_ptr<db::AppDatabase> database;
    std::optional<QString> error;
    try {
      if (again) {
        auto opening = db::reopenAppDatabase();
        database = co_await std::move(opening);
      } else {
        auto reading = platform::ProviderContainer::root().readAsync(db::appDatabaseProvider);
        database = co_await std::move(reading);
      }
      // A null database counts as a failure too. Nobody awaits this task, so exceptions are turned
      // into text here to reach the page.
      if (!database) error = QStringLiteral("sin base de datos");
    } catch (const std::exception& e) {
      error = QString::fromUtf8(e.what());
    } catch (...) {
      error = QStringLiteral("error desconocido");
    }
    // The page may have been destroyed during the await; then no controller is registered for it.
    if (!page) co_return;
    if (error) {
      page->trace(buildLine(false, *error));
      page->openingFailed(*error);
      co_return;
    }
    page->trace(buildLine(true, QString()));
    auto& locator = platform::ServiceLocator::instance();
    const QString tag = QString::fromLatin1(SplashScreen2Controller::kTag);
    page->trace(QStringLiteral("[SPLASH2VIEW] ya registrado=") + yesNo(locator.isRegistered<SplashScreen2Controller>(tag)));
    // A controller already registered under the tag is the one used.
    SplashScreen2Controller& controller = locator.put<SplashScreen2Controller>(
        std::make_shared<SplashScreen2Controller>(std::move(database)), {.tag = tag, .owner = page.data()});
    page->bind(&controller);
  }(QPointer<SplashScreen2>(this), again);
}

void SplashScreen2::openingFailed(const QString& error) {
  _openingFailure = error;
  rebuild();
}

void SplashScreen2::bind(SplashScreen2Controller* controller) {
  _controller = controller;
  connect(controller, &SplashScreen2Controller::changed, this, &SplashScreen2::rebuild);
  // The step may have emitted changed before the connection was made, so the controller's present
  // state is read once here.
  rebuild();
}

// A bound controller takes precedence: its failure is then the one consulted, and _openingFailure
// matters only without one. No message means the waiting view, whether the work is running or
// done.
void SplashScreen2::rebuild() {
  QString message;
  if (_controller) {
    if (!_controller->failure.isEmpty()) message = QStringLiteral("No se pudieron cargar los datos: ") + _controller->failure;
  } else if (!_openingFailure.isEmpty()) {
    message = QStringLiteral("No se pudo abrir la base de datos: ") + _openingFailure;
  }
  const bool failed = !message.isEmpty();
  // The label that retext returns replaces the stored one, so the next rebuild works on the label
  // actually in use.
  if (failed) _failure = retext(_failure, message);
  _waiting->setVisible(!failed);
  _spinner->setVisible(!failed);
  _failurePanel->setVisible(failed);
}

// Writes to the program log and to the controller's debug file. The latter needs no controller
// instance, so tracing works before the database is open.
void SplashScreen2::trace(const QString& text) {
  platform::logLine(text);
  SplashScreen2Controller::_log(text);
}

}  // namespace till
