/*
 * Builds small styled widgets for the product screens. Each is created without a parent, so the
 * caller has to place it in a layout or another widget that takes ownership.
 */
#include "till/products/product_widgets.h"

#include <QLabel>
#include <QScrollArea>
#include <QToolButton>

#include <algorithm>

namespace till::productui {

ui::PictureView* picture(const std::optional<QByteArray>& bytes, const QString& product, int width, int height,
                         ui::PictureFit fit) {
  auto* view = new ui::PictureView(
      bytes, product, 8,
      ui::PictureLook::single(platform::Icons::ImageMissing, QColor(0xe0, 0xe0, 0xe0), QColor(0x9e, 0x9e, 0x9e), 40),
      fit);
  view->setFixedHeight(height);
  // The box may shrink to 60 but not grow: width 200 allows 60 to 200, while width 48 gives 48 for
  // both bounds and so a fixed width.
  view->setMinimumWidth(std::min(width, 60));
  view->setMaximumWidth(width);
  return view;
}

QScrollArea* scrollArea(QWidget* content, Qt::Orientation orientation) {
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  if (orientation == Qt::Horizontal) scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  else scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // setWidget takes ownership of the content and switches its background fill on, so the fill can
  // only be switched off after this call.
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
    // The 16 is the 8px padding on both sides: a maxWidth of 120 leaves 104 for the text before it
    // is cut with an ellipsis.
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, maxWidth - 16));
  }
  label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  return label;
}

}  // namespace till::productui
