/*
 * Builds a page from a name alone: the name is the bar's title and also begins the centred note
 * below it.
 */
#include "shell/placeholder_screen.h"

#include "shell/app_bar.h"
#include "shell/launcher_painting.h"
#include "ui/app_theme.h"
#include "ui/my_text.h"

#include <QVBoxLayout>

namespace shell {

PlaceholderScreen::PlaceholderScreen(const QString& screenName, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("placeholderScreen"));
  fillBackground(this, ui::AppTheme::theme().colorScheme.surface);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  // The chevron is made with true here, where the maintenance page passes false to keep its drawn
  // direction.
  column->addWidget(makeAppBar({backButton(true, this), ui::MyText::titleMedium(screenName, 600), nullptr}, this));
  // One part of the spare height goes above the note and two below.
  column->addStretch(1);
  ui::MyText* note = ui::MyText::bodyLarge(screenName + QString::fromUtf8(" todavía no está disponible en esta versión."),
                                           {.fontWeight = 600, .textAlign = Qt::AlignCenter});
  note->setObjectName(QStringLiteral("placeholderNote"));
  note->setWordWrap(true);
  column->addWidget(note);
  column->addStretch(2);
}

}  // namespace shell
