#include "till/products/product_widgets.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QToolButton>

namespace till::productui {

QLabel* picture(const std::optional<QByteArray>& bytes, int width, int height, PictureFit fit) {
  auto* label = new QLabel;
  label->setFixedHeight(height);
  label->setMinimumWidth(60);
  label->setAlignment(Qt::AlignCenter);
  QImage image;
  if (bytes && !bytes->isEmpty() && image.loadFromData(*bytes) && fit == PictureFit::Contain) {
    label->setPixmap(QPixmap::fromImage(image.scaled(QSize(width, height), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
  } else if (bytes && !bytes->isEmpty() && !image.isNull()) {
    const QPixmap pixmap = QPixmap::fromImage(
        image.scaled(QSize(width, height), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
    label->setPixmap(pixmap.copy((pixmap.width() - width) / 2, (pixmap.height() - height) / 2, width, height));
    label->setStyleSheet(QStringLiteral("border-radius: 8px;"));
  } else {
    label->setPixmap(platform::Icons::pixmap(platform::Icons::ImageMissing, 40, QColor(0x9e, 0x9e, 0x9e)));
    label->setStyleSheet(QStringLiteral("background: #e0e0e0; border-radius: 8px;"));
  }
  return label;
}

QScrollArea* scrollArea(QWidget* content, Qt::Orientation orientation) {
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  if (orientation == Qt::Horizontal) scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  else scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidget(content);
  scroll->viewport()->setAutoFillBackground(false);
  content->setAutoFillBackground(false);
  return scroll;
}

QLabel* badge(const QString& text, const QColor& background, const QColor& foreground, int maxWidth) {
  auto* label = new QLabel(text);
  label->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 6px; padding: 2px 8px; font-size: 11px;")
                           .arg(background.name(QColor::HexArgb), foreground.name()));
  if (maxWidth > 0) {
    label->setMaximumWidth(maxWidth);
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, maxWidth - 16));
  }
  label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  return label;
}

}  // namespace till::productui
