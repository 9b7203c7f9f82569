/*
 * Small painting helpers shared by the launcher's widgets: colours, tinted pictures, labels and
 * the icon buttons' style sheet. Both kinds of picture, image assets and font glyphs, are made for
 * a device pixel ratio and shown through a QLabel. The direction-dependent helpers ask AppTheme at
 * the time of the call, so their result does not follow a later change.
 */
#include "shell/launcher_painting.h"

#include "platform/icons.h"
#include "platform/paths.h"
#include "ui/app_theme.h"
#include "ui/icon_extension.h"

#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPainter>

namespace shell {

QColor faint(const QColor& color) {
  QColor c = color;
  // Replaces the alpha the colour had: 32 of 255 is about 13 percent opaque.
  c.setAlpha(32);
  return c;
}

void fillBackground(QWidget* widget, const QColor& color) {
  // Qt fills a child widget with its palette's Window colour when this is on; the palette change
  // alone would not paint it.
  widget->setAutoFillBackground(true);
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, color);
  widget->setPalette(palette);
}

QPixmap tintedAsset(const QString& relativePath, const QColor& color, int size, qreal devicePixelRatio) {
  // Device pixels: a size of 24 at a ratio of 1.5 gives a 36 pixel image, which the ratio set on
  // the pixmap below shows as 24 again.
  const int pixels = qRound(size * devicePixelRatio);
  // Read by the format its name gives, without asking every image plugin
  // of the system whether it reads that format (which loads them all).
  QImageReader reader(platform::Paths::asset(relativePath), QFileInfo(relativePath).suffix().toLower().toLatin1());
  reader.setAutoDetectImageFormat(false);
  const QImage source = reader.read();
  QImage tinted(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
  tinted.fill(Qt::transparent);
  if (!source.isNull()) {
    QPainter p(&tinted);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect(0, 0, pixels, pixels), source);
    // SourceIn keeps the alpha already drawn and takes the new colour, so the asset serves as a
    // mask and its own colours are lost.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(tinted.rect(), color);
  }
  QPixmap pixmap = QPixmap::fromImage(tinted);
  pixmap.setDevicePixelRatio(devicePixelRatio);
  return pixmap;
}

QLabel* pictureLabel(const QPixmap& pixmap, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setPixmap(pixmap);
  label->setAlignment(Qt::AlignCenter);
  label->setAttribute(Qt::WA_TranslucentBackground);
  return label;
}

QLabel* glyphLabel(char32_t codePoint, const QColor& color, int size, QWidget* parent) {
  // Without a parent the screen's ratio is not known here, and the glyph is drawn at 1.0.
  const qreal ratio = parent ? parent->devicePixelRatioF() : 1.0;
  return pictureLabel(platform::Icons::pixmap(platform::Icons::forCodePoint(codePoint), size, color, ratio), parent);
}

void alignToStart(QLabel* label, Qt::Alignment vertical) {
  const bool rtl = ui::AppTheme::textDirection() == Qt::RightToLeft;
  // AlignAbsolute stops Qt from mirroring left and right in a right-to-left widget, which would
  // undo the side chosen here.
  label->setAlignment(Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft) | vertical);
}

QString iconButtonStyle() {
  const QColor hover = faint(ui::AppTheme::theme().colorScheme.onSurface);
  QColor focus = ui::AppTheme::theme().colorScheme.primary;
  focus.setAlpha(90);
  return QStringLiteral("QToolButton { border: none; border-radius: 24px; background: transparent; }"
                        "QToolButton:hover { background: %1; }"
                        "QToolButton:focus { border: 1px solid %2; }")
      .arg(hover.name(QColor::HexArgb), focus.name(QColor::HexArgb));
}

char32_t autoDirection(char32_t codePoint) {
  return ui::IconExtension::autoDirection(ui::Icon{.codePoint = codePoint}).codePoint;
}

}  // namespace shell
