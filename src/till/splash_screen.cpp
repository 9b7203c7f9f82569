#include "till/splash_screen.h"

#include "till/page_style.h"
#include "till/splash_controller.h"

#include "platform/paths.h"
#include "platform/service_locator.h"
#include "ui/app_theme.h"
#include "ui/my_button.h"
#include "ui/my_text.h"

#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QVBoxLayout>

namespace till {

SplashScreen::SplashScreen(QWidget* parent) : QWidget(parent), _controller(std::make_shared<SplashController>()) {
  setObjectName(QStringLiteral("tillSplashScreen"));
  const ui::ThemeData& theme = ui::AppTheme::shoppingTheme();
  fillPage(this, theme);
  platform::ServiceLocator::instance().put<SplashController>(_controller, {.owner = this});

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 32);
  column->setSpacing(16);
  column->addStretch(2);
  auto* logo = new QLabel(this);
  logo->setObjectName(QStringLiteral("tillSplashLogo"));
  QPixmap picture(platform::Paths::asset(QStringLiteral("brand/logo_vextora.png")));
  if (!picture.isNull()) logo->setPixmap(picture.scaledToWidth(220, Qt::SmoothTransformation));
  logo->setAlignment(Qt::AlignCenter);
  column->addWidget(logo);
  column->addWidget(ui::MyText::titleLarge(QStringLiteral("Punto de venta"), 700, {.textAlign = Qt::AlignCenter}));
  column->addStretch(3);

  auto* label = ui::MyText::labelLarge(QStringLiteral("Conectar !"), {.color = theme.colorScheme.onPrimary,
                                                                     .textAlign = Qt::AlignCenter});
  QPointer<SplashScreen> self(this);
  ui::MyButton* connect = ui::MyButton::block(
      theme.colorScheme.primary, label,
      [self] {
        if (self) self->_controller->goToLoginScreen();
      },
      4, 2);
  connect->setObjectName(QStringLiteral("connectButton"));
  connect->setAccessibleName(QStringLiteral("Conectar !"));
  column->addWidget(connect);
}

SplashScreen::~SplashScreen() = default;

}  // namespace till
