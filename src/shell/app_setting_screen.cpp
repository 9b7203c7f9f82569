/*
 * Builds the preferences page from an app bar and a padded body with two rows, and closes it on a
 * drag to the right. The event filter sits on the body and on both rows; it remembers where a left
 * press began and compares later moves with that point. The drag and the navigator's pop meet in
 * close().
 */
#include "shell/app_setting_screen.h"

#include "platform/navigator.h"
#include "shell/app_bar.h"
#include "shell/app_services.h"
#include "shell/toggle_row.h"
#include "ui/app_theme.h"
#include "ui/my_text.h"
#include "ui/translator.h"

#include <QMouseEvent>
#include <QVBoxLayout>

namespace shell {

AppSettingScreen::AppSettingScreen(QWidget* parent) : RebuildingScreen(parent) {
  setObjectName(QStringLiteral("appSettingScreen"));
  // Called in this constructor because the base constructor could not yet reach this class's
  // build().
  rebuildNow();
}

void AppSettingScreen::build(QWidget* content) {
  const ui::ThemeData& theme = ui::AppTheme::theme();
  content->setAutoFillBackground(true);
  QPalette palette = content->palette();
  palette.setColor(QPalette::Window, theme.scaffoldBackgroundColor);
  // This screen's secondary colour is the primary colour at alpha 80.
  QColor secondary = theme.colorScheme.primary;
  secondary.setAlpha(80);
  palette.setColor(QPalette::Highlight, secondary);
  content->setPalette(palette);

  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  ui::MyText* title = ui::MyText::titleMedium(ui::Translator::translate(QStringLiteral("preferencias")), 600);
  title->setObjectName(QStringLiteral("settingsTitle"));
  column->addWidget(makeAppBar({backButton(true, content), title, nullptr}, content));

  auto* body = new QWidget(content);
  body->setObjectName(QStringLiteral("settingsBody"));
  auto* list = new QVBoxLayout(body);
  list->setContentsMargins(8, 8, 8, 8);
  list->setSpacing(4);
  // Kept in variables because the rows need the event filter too: a mouse event that a row accepts
  // does not travel on to the body.
  QWidget* direction = directionRow(RowPlace::preferences, body);
  QWidget* themeToggle = themeRow(RowPlace::preferences, body);
  list->addWidget(direction);
  list->addWidget(themeToggle);
  list->addStretch(1);
  column->addWidget(body, 1);
  // A drag to the right starting anywhere on the body closes the screen.
  for (QWidget* watched : {body, direction, themeToggle}) watched->installEventFilter(this);
}

bool AppSettingScreen::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::LeftButton) {
        // Global coordinates, since the three watched widgets each have their own origin.
        _dragStart = mouse->globalPosition().toPoint();
        _dragging = true;
      }
      break;
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // A few pixels of slack, so that a tap with a shaking hand stays a tap.
      if (_dragging && (mouse->buttons() & Qt::LeftButton) && mouse->globalPosition().toPoint().x() - _dragStart.x() > 8) {
        // Cleared before closing, so that further moves of the same drag do not close again. With
        // a press at x = 100, a move to 108 does nothing and one to 109 gets here.
        _dragging = false;
        close();
        return true;
      }
      break;
    }
    case QEvent::MouseButtonRelease:
      _dragging = false;
      break;
    default:
      break;
  }
  return RebuildingScreen::eventFilter(watched, event);
}

// Pops only while this screen is the current page, so a late drag cannot remove another page.
void AppSettingScreen::close() {
  if (platform::Navigator* nav = navigator()) {
    if (nav->currentPage() == this) nav->pop();
  }
}

}  // namespace shell
