/*
 * Lays out the welcome page of the till as a scrolling column with a picture, two texts and a
 * connect button. The constructor builds everything once and ends with placePicture(), which each
 * resize calls again. That method remembers the height it last applied, so the picture is loaded
 * anew only when the height changes. The button passes on to the controller, which the service
 * locator also holds with this page as owner.
 */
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
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace till {

SplashScreen::SplashScreen(QWidget* parent) : QWidget(parent), _controller(std::make_shared<SplashController>()) {
  setObjectName(QStringLiteral("tillSplashScreen"));
  const ui::ThemeData& theme = ui::AppTheme::shoppingTheme();
  fillPage(this, theme);
  platform::ServiceLocator::instance().put<SplashController>(_controller, {.owner = this});

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("tillSplashScroll"));
  // Lets the content grow to the full viewport, which gives the stretches above and below the
  // column room to centre it. In a window too low for the content it keeps its minimum height and
  // scrolls.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // Neither the viewport nor the content paints a background, so that of the page shows through.
  scroll->viewport()->setAutoFillBackground(false);
  outer->addWidget(scroll);
  auto* content = new QWidget(scroll);
  content->setAutoFillBackground(false);
  scroll->setWidget(content);

  // The content, centred vertically in at least the whole height.
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(0);
  column->addStretch(1);

  _picture = new QLabel(content);
  _picture->setObjectName(QStringLiteral("tillSplashPicture"));
  _picture->setAlignment(Qt::AlignCenter);
  // A theme may leave the container colour unset, in which case the primary colour fills the
  // panel.
  const QColor panel = theme.colorScheme.primaryContainer.isValid() ? theme.colorScheme.primaryContainer
                                                                    : theme.colorScheme.primary;
  _picture->setAutoFillBackground(true);
  QPalette palette = _picture->palette();
  palette.setColor(QPalette::Window, panel);
  _picture->setPalette(palette);
  column->addWidget(_picture);
  column->addSpacing(40);

  auto* title = ui::MyText::titleLarge(QStringLiteral("Vextora \nPuntos de ventas"), 700, {.textAlign = Qt::AlignCenter});
  title->setObjectName(QStringLiteral("tillSplashTitle"));
  column->addWidget(title);
  column->addSpacing(20);
  auto* subtitle =
      ui::MyText::bodyMedium(QStringLiteral("Ventas \nal detalle"), {.xMuted = true, .textAlign = Qt::AlignCenter});
  subtitle->setObjectName(QStringLiteral("tillSplashSubtitle"));
  column->addWidget(subtitle);
  column->addSpacing(40);

  auto* label = ui::MyText::labelLarge(QStringLiteral("Conectar !"), {.color = theme.colorScheme.onPrimary,
                                                                     .fontWeight = 600,
                                                                     .textAlign = Qt::AlignCenter});
  // The pointer turns null when the page is destroyed, so an action that runs later does nothing
  // instead of using a dead page.
  QPointer<SplashScreen> self(this);
  ui::MyButton* connect = ui::MyButton::block(
      theme.colorScheme.primary, label,
      [self] {
        if (self) self->_controller->goToLoginScreen();
      },
      4, 0);
  connect->setObjectName(QStringLiteral("connectButton"));
  connect->setAccessibleName(QStringLiteral("Conectar !"));
  column->addWidget(connect);
  column->addStretch(1);
  placePicture();
}

SplashScreen::~SplashScreen() = default;

// The limit itself counts as low: 760 gives 220, and 761 gives 300.
int SplashScreen::pictureHeight(int availableHeight) { return availableHeight > 760 ? 300 : 220; }

void SplashScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placePicture();
}

void SplashScreen::placePicture() {
  const int height = pictureHeight(this->height());
  // Spares loading and smoothly scaling the file during most of a resize. Going from 700 to 750
  // stays at 220 and stops here, while going on to 800 switches to 300.
  if (height == _shownHeight) return;
  _shownHeight = height;
  _picture->setFixedHeight(height);
  // Scaled to fit the panel's height, its proportions kept.
  const QPixmap picture(platform::Paths::asset(QStringLiteral("brand/logo_vextora.png")));
  // If the file cannot be loaded, the coloured panel keeps its height and no new picture is set.
  if (!picture.isNull()) _picture->setPixmap(picture.scaledToHeight(height, Qt::SmoothTransformation));
}

}  // namespace till
