/*
 * Builds the launcher's side drawer as one column of brand header and toggle rows, and paints its
 * background by hand. Colours and text direction are read from AppTheme: the pill takes its
 * colours when the drawer is built, while paintEvent reads the background again at each repaint.
 * The toggle rows come from helpers shared with other places, told by RowPlace::drawer which look
 * to take.
 */
#include "shell/launcher_drawer.h"

#include "platform/paths.h"
#include "shell/launcher_painting.h"
#include "shell/toggle_row.h"
#include "ui/app_theme.h"
#include "ui/my_text.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace shell {

namespace {

// The version pill: a fixed text on a faint primary fill.
QWidget* versionPill(QWidget* parent) {
  const QColor primary = ui::AppTheme::theme().colorScheme.primary;
  auto* pill = new QFrame(parent);
  pill->setObjectName(QStringLiteral("versionPill"));
  auto* layout = new QVBoxLayout(pill);
  layout->setContentsMargins(12, 4, 12, 4);
  ui::MyText* text = ui::MyText::bodyLarge(QStringLiteral("v2025"), {.color = primary, .fontWeight = 700});
  text->setObjectName(QStringLiteral("versionPillText"));
  layout->addWidget(text);
  // The selector carries the object name, so the fill and the radius stay on the pill: MyText is a
  // label, QLabel derives from QFrame, and a plain QFrame rule would style it too.
  pill->setStyleSheet(QStringLiteral("QFrame#versionPill { background: %1; border-radius: 14px; }")
                          .arg(faint(primary).name(QColor::HexArgb)));
  return pill;
}

}  // namespace

LauncherDrawer::LauncherDrawer(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("launcherDrawer"));
  setAttribute(Qt::WA_StyledBackground, false);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(8, 24, 8, 16);
  column->setSpacing(4);

  auto* logo = new QLabel(this);
  logo->setObjectName(QStringLiteral("brandLogo"));
  QPixmap picture(platform::Paths::asset(QStringLiteral("brand/logo_vextora.png")));
  // A picture that cannot be loaded leaves the label empty, and the rest of the header is still
  // laid out.
  if (!picture.isNull()) logo->setPixmap(picture.scaled(72, 72, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  logo->setAlignment(Qt::AlignCenter);
  column->addWidget(logo, 0, Qt::AlignHCenter);
  column->addSpacing(12);
  column->addWidget(versionPill(this), 0, Qt::AlignHCenter);
  column->addSpacing(8);
  ui::MyText* caption = ui::MyText::bodyMedium(QStringLiteral("VextoraApp - VextoraERP"),
                                               {.fontWeight = 600, .textAlign = Qt::AlignCenter});
  column->addWidget(caption);
  column->addSpacing(24);
  column->addWidget(themeRow(RowPlace::drawer, this));
  column->addWidget(directionRow(RowPlace::drawer, this));
  column->addStretch(1);
}

void LauncherDrawer::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(ui::AppTheme::theme().scaffoldBackgroundColor);
  // Rounded on the side that faces the page.
  const QRectF r = rect();
  const double radius = 16;
  QPainterPath path;
  path.addRoundedRect(r, radius, radius);
  QPainterPath square;
  // A strip as wide as the radius is united with the rounded shape to square the two corners at
  // the window's edge. With a width of 300, left-to-right covers x 0 to 16 and right-to-left
  // covers 284 to 300.
  if (layoutDirection() == Qt::RightToLeft) {
    square.addRect(r.adjusted(r.width() - radius, 0, 0, 0));
  } else {
    square.addRect(r.adjusted(0, 0, -(r.width() - radius), 0));
  }
  p.drawPath(path.united(square));
}

}  // namespace shell
