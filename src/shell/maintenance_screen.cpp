/*
 * Builds a static page with an app bar on top and, below it, a picture with two centred texts. All
 * of it is set up in the constructor from the theme in force at that moment. The outer column has
 * no margins so that the bar reaches the edges, and an inner column gives the body its own.
 */
#include "shell/maintenance_screen.h"

#include "platform/paths.h"
#include "shell/app_bar.h"
#include "shell/launcher_painting.h"
#include "ui/app_theme.h"
#include "ui/my_text.h"

#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace shell {

MaintenanceScreen::MaintenanceScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("maintenanceScreen"));
  const ui::ThemeData& theme = ui::AppTheme::theme();
  fillBackground(this, theme.colorScheme.surface);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // The back chevron here keeps its drawn direction in right-to-left layout.
  column->addWidget(makeAppBar({backButton(false, this), nullptr, nullptr}, this));

  auto* body = new QVBoxLayout();
  body->setContentsMargins(24, 16, 24, 24);
  body->setSpacing(12);
  // Paired with the stretch of 2 at the end: of 300 spare pixels, 100 go above the picture and 200
  // below the note.
  body->addStretch(1);
  auto* illustration = new QLabel(this);
  illustration->setObjectName(QStringLiteral("maintenanceIllustration"));
  QPixmap picture(platform::Paths::asset(QStringLiteral("brand/maintenance.png")));
  // The height follows from the width of 360; an unreadable picture leaves the label empty.
  if (!picture.isNull()) illustration->setPixmap(picture.scaledToWidth(360, Qt::SmoothTransformation));
  illustration->setAlignment(Qt::AlignCenter);
  body->addWidget(illustration);
  ui::MyText* title = ui::MyText::bodyLarge(QStringLiteral("We will be back soon"), {.fontWeight = 600});
  title->setAlignment(Qt::AlignCenter);
  body->addWidget(title);
  ui::MyText* note = ui::MyText::bodyMedium(
      QStringLiteral("Quorvik is getting some tune up and some love. We'll be back soon, Thanks for your patience!"),
      {.textAlign = Qt::AlignCenter});
  note->setWordWrap(true);
  body->addWidget(note);
  body->addStretch(2);
  column->addLayout(body, 1);
}

}  // namespace shell
