#pragma once

#include "platform/icons.h"
#include "pos/screen_parts.h"
#include "ui/picture_view.h"

#include <QByteArray>
#include <QColor>
#include <QString>

#include <optional>

class QLabel;
class QScrollArea;
class QToolButton;
class QWidget;

namespace till::productui {

using pos::iconButton;  // the selling screens' icon button

// The product's picture in a box `width` by `height`: cut to cover it, or
// whole inside it; a light-grey box with the missing-image icon without one.
// `product` is the product's code (a picture not shown is logged with it).
// Decoded at the box's size off the UI thread (ui::PictureView).
ui::PictureView* picture(const std::optional<QByteArray>& bytes, const QString& product, int width, int height,
                         ui::PictureFit fit = ui::PictureFit::Cover);

// A frameless scroll area over `content`, scrolling along `orientation` only,
// that shows the page's background.
QScrollArea* scrollArea(QWidget* content, Qt::Orientation orientation);

// A small rounded badge.
QLabel* badge(const QString& text, const QColor& background, const QColor& foreground, int maxWidth = 0);

}  // namespace till::productui
