#include "till/splash_screen2.h"

#include "till/page_style.h"
#include "till/splash_screen2_controller.h"

#include "backend/auth_storage.h"
#include "backend/sync/sync_providers.h"
#include "db/db_instance.h"
#include "platform/log.h"
#include "platform/provider_container.h"
#include "platform/service_locator.h"
#include "ui/app_theme.h"
#include "ui/my_text.h"

#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

namespace till {

SplashScreen2::SplashScreen2(QWidget* parent) : QWidget(parent) {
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
  column->addWidget(ui::MyText::bodyMedium(QStringLiteral("Espera aquí, estamos obteniendo datos"),
                                           {.muted = true, .textAlign = Qt::AlignCenter}));
  auto* spinner = new QProgressBar(this);
  spinner->setObjectName(QStringLiteral("dataLoadingSpinner"));
  spinner->setRange(0, 0);
  spinner->setTextVisible(false);
  spinner->setMaximumWidth(240);
  spinner->setAccessibleName(QStringLiteral("Cargando datos"));
  column->addWidget(spinner, 0, Qt::AlignHCenter);
  column->addStretch(1);

  trace(QStringLiteral("[SPLASH2VIEW] build"));
  auto& container = platform::ProviderContainer::root();
  // Its first read starts the background synchronisation manager, which follows the login state.
  container.read(backend::syncBackgroundManagerProvider);

  QPointer<SplashScreen2> self(this);
  [](QPointer<SplashScreen2> page) -> QCoro::Task<void> {
    std::shared_ptr<db::AppDatabase> database;
    try {
      database = co_await platform::ProviderContainer::root().readAsync(db::appDatabaseProvider);
    } catch (const std::exception& e) {
      if (page) page->trace(QStringLiteral("[SPLASH2VIEW] sin base de datos: ") + QString::fromUtf8(e.what()));
      co_return;
    }
    if (!page) co_return;
    page->trace(QStringLiteral("[SPLASH2VIEW] base de datos lista"));
    platform::ServiceLocator::instance().put<SplashScreen2Controller>(
        std::make_shared<SplashScreen2Controller>(std::move(database)),
        {.tag = QString::fromLatin1(SplashScreen2Controller::kTag), .owner = page.data()});
  }(self);
}

void SplashScreen2::trace(const QString& text) {
  platform::logLine(text);
  SplashScreen2Controller::_log(text);
}

}  // namespace till
