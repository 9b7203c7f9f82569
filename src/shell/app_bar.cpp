/*
 * Builds the app bar of a launcher page and the buttons that go in it. Colours come from the theme
 * at the moment of building, so a bar or button already made keeps the ones it got. backButton is
 * a glyphButton with a click handler that pops the current page.
 */
#include "shell/app_bar.h"

#include "platform/icons.h"
#include "platform/navigator.h"
#include "shell/app_services.h"
#include "shell/launcher_painting.h"
#include "ui/app_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace shell {

namespace {
constexpr int kBarHeight = 56;
constexpr int kIconSize = 24;
}  // namespace

QWidget* makeAppBar(const AppBarParts& parts, QWidget* parent) {
  const ui::ThemeData& theme = ui::AppTheme::theme();
  auto* bar = new QWidget(parent);
  bar->setObjectName(QStringLiteral("appBar"));
  bar->setFixedHeight(kBarHeight);
  fillBackground(bar, theme.appBarBackground);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(4, 0, 8, 0);
  row->setSpacing(8);
  if (parts.leading) row->addWidget(parts.leading);
  // The cast gives null for a missing title as well as for one that is no label, so only a QLabel
  // is aligned.
  if (auto* title = qobject_cast<QLabel*>(parts.title)) alignToStart(title);
  // Title or empty stretch, something takes the spare width; without it the trailing control would
  // not stay at the far end.
  if (parts.title) row->addWidget(parts.title, 1);
  else row->addStretch(1);
  if (parts.trailing) row->addWidget(parts.trailing);
  return bar;
}

QAbstractButton* glyphButton(char32_t codePoint, const QString& objectName, const QString& accessibleName,
                             QWidget* parent) {
  const ui::ThemeData& theme = ui::AppTheme::theme();
  // A theme may leave the bar's foreground unset, which shows as an invalid colour.
  const QColor color = theme.appBarForeground.isValid() ? theme.appBarForeground : theme.colorScheme.onSurface;
  auto* button = new QToolButton(parent);
  button->setObjectName(objectName);
  button->setAccessibleName(accessibleName);
  button->setToolTip(accessibleName);
  button->setAutoRaise(true);
  button->setStyleSheet(iconButtonStyle());
  button->setCursor(Qt::PointingHandCursor);
  button->setIcon(platform::Icons::icon(platform::Icons::forCodePoint(codePoint), kIconSize, color));
  button->setIconSize(QSize(kIconSize, kIconSize));
  button->setFixedSize(48, 48);
  return button;
}

QAbstractButton* backButton(bool mirrored, QWidget* parent) {
  const char32_t glyph = mirrored ? autoDirection(platform::Icons::kBackChevron) : platform::Icons::kBackChevron;
  QAbstractButton* button = glyphButton(glyph, QStringLiteral("backButton"), QStringLiteral("Volver"), parent);
  // The button is also the connection's context, so the handler goes with it. The navigator is
  // looked up at each click, and without one the click does nothing.
  QObject::connect(button, &QAbstractButton::clicked, button, [] {
    if (platform::Navigator* nav = navigator()) nav->pop();
  });
  return button;
}

}  // namespace shell
