/*
 * Builds the order area's labels, buttons, bars, fields and scroll areas, and implements a
 * progress dialog and a product picture view. Most of the free functions return a widget without a
 * parent, which the caller has to place in a layout or another widget. ProgressDialog can block
 * just the main window's content for as long as it is visible. PictureView asks ProductPictures
 * for an image of its exact pixel size, from the cache or through a decode, takes it over in
 * adopt() and paints from a prepared pixmap. Resizes, repaints and finished decodes all go through
 * its request().
 */
#include "orders/screen_parts.h"

#include "orders/status_colors.h"
#include "platform/frame_hints.h"
#include "ui/my_text.h"
#include "ui/theme_data.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace orders {

// Blocks in one of two ways. With Blocks::content and a QMainWindow as parent, only the central
// widget is disabled and the dialog is not modal. In every other case, including a null parent or
// a window without a central widget, _content stays null and the dialog is modal.
ProgressDialog::ProgressDialog(const QString& objectName, QWidget* parent, Blocks blocks) : QDialog(parent) {
  setObjectName(objectName);
  auto* window = qobject_cast<QMainWindow*>(parent);
  if (blocks == Blocks::content && window) _content = window->centralWidget();
  setModal(!_content);
  setWindowFlags(windowFlags() & ~Qt::WindowCloseButtonHint);
  // Before its content, which inherits the frame's text scale.
  platform::FrameHints::markFramed(this);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(24, 20, 24, 20);
  row->setSpacing(16);
  row->addWidget(busyIndicator(80));
  _label = new QLabel(this);
  _label->setObjectName(objectName + QStringLiteral("Text"));
  row->addWidget(_label);
}

// When a visible dialog is destroyed, the base class hides it at a point where the hideEvent below
// is no longer reached. Without this line the content would stay disabled.
ProgressDialog::~ProgressDialog() {
  if (_content && isVisible()) _content->setEnabled(true);
}

// The content is disabled on showing and not on construction, so a dialog that is made but never
// shown blocks nothing.
void ProgressDialog::showEvent(QShowEvent* event) {
  if (_content) _content->setEnabled(false);
  QDialog::showEvent(event);
}

void ProgressDialog::hideEvent(QHideEvent* event) {
  if (_content) _content->setEnabled(true);
  QDialog::hideEvent(event);
}

void ProgressDialog::setText(const QString& text) {
  _label->setText(text);
  setAccessibleName(text);
}

// The label is 8 pixels larger than the icon, 4 on each side: a size of 24 gives a label of 32 by
// 32.
QLabel* iconLabel(platform::IconGlyph glyph, int size, const QColor& color) {
  auto* label = new QLabel();
  label->setPixmap(platform::Icons::pixmap(glyph, size, color));
  label->setFixedSize(size + 8, size + 8);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

// name() yields the colour as #RRGGBB, so any transparency in it is lost.
QLabel* badge(const QString& text, const QColor& color) {
  auto* label = new QLabel(text);
  label->setStyleSheet(QStringLiteral("QLabel { color: white; background: %1; border-radius: 4px; padding: 1px 6px;"
                                      " font-size: 10px; font-weight: bold; }")
                           .arg(color.name()));
  return label;
}

// The accessible name is set once from the text. A caller that changes the text later must set the
// name again.
QPushButton* styledButton(const QString& text, const QString& objectName, const QString& styleSheet) {
  auto* button = new QPushButton(text);
  button->setObjectName(objectName);
  button->setAccessibleName(text);
  button->setCursor(Qt::PointingHandCursor);
  button->setStyleSheet(styleSheet);
  return button;
}

// Needs its own disabled rule, because the background set by the style sheet would otherwise look
// the same on a disabled button.
QPushButton* actionButton(const QString& text, const QString& objectName, const QColor& color) {
  return styledButton(text, objectName,
                      QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 4px;"
                                     " padding: 4px 12px; font-weight: bold; }"
                                     " QPushButton:disabled { background: #9E9E9E; }")
                          .arg(color.name()));
}

// Only the icon is visible, so the name goes to the tooltip and to the accessible name.
QToolButton* iconButton(platform::IconGlyph glyph, const QString& name, const QString& objectName, const QColor& color,
                        int size) {
  auto* button = new QToolButton();
  button->setObjectName(objectName);
  button->setAccessibleName(name);
  button->setToolTip(name);
  button->setAutoRaise(true);
  button->setCursor(Qt::PointingHandCursor);
  button->setIcon(platform::Icons::icon(glyph, size, color));
  button->setIconSize(QSize(size, size));
  return button;
}

// The width is a maximum and not a fixed size, so a narrow layout may still shrink the bar.
QProgressBar* busyIndicator(int width) {
  auto* spinner = new QProgressBar();
  spinner->setObjectName(QStringLiteral("ordersLoading"));
  spinner->setAccessibleName(QStringLiteral("Cargando"));
  spinner->setRange(0, 0);
  spinner->setMaximumWidth(width);
  spinner->setTextVisible(false);
  return spinner;
}

// Empties the layout, nested ones included, but keeps the layout itself for refilling. takeAt(0)
// returns null once nothing is left, which ends the loop.
void clearLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      // deleteLater() waits for the event loop, because the widget may be the sender of the signal
      // being handled. Hiding it at once keeps it from showing among its replacements until then.
      widget->hide();
      widget->deleteLater();
    }
    if (QLayout* inner = item->layout()) {
      // Deleting a layout does not delete the widgets in it, so the inner one has to be emptied
      // first.
      clearLayout(inner);
      delete inner;  // a layout is its own item
      continue;
    }
    // takeAt() hands the item over to the caller. Deleting it frees only the wrapper or spacer,
    // not the widget.
    delete item;
  }
}

QWidget* titleBar(const QString& company, const QString& title, const ui::ThemeData& theme) {
  auto* bar = new QWidget();
  bar->setObjectName(QStringLiteral("ordersTitleBar"));
  auto* column = new QVBoxLayout(bar);
  column->setContentsMargins(16, 12, 16, 8);
  column->setSpacing(0);
  // Tests for null, not for empty: a null company leaves the line out, while an empty one still
  // adds it.
  if (!company.isNull()) {
    column->addWidget(ui::MyText::bodySmall(
        company, {.color = theme.colorScheme.onSurface, .muted = true, .maxLines = 1, .overflow = ui::TextOverflow::ellipsis}));
  }
  column->addWidget(ui::MyText::titleLarge(
      title, 700, {.color = theme.colorScheme.onSurface, .maxLines = 1, .overflow = ui::TextOverflow::ellipsis}));
  return bar;
}

QWidget* divider(const ui::ThemeData& theme) {
  auto* line = new QFrame();
  line->setFrameShape(QFrame::HLine);
  line->setFixedHeight(1);
  // The visible line is the frame's background at a height of one pixel; the border is switched
  // off so that the style draws nothing of its own.
  line->setStyleSheet(QStringLiteral("QFrame { background: %1; border: none; }").arg(theme.dividerColor.name()));
  return line;
}

// Absent and empty bytes both count as no picture. No decode starts here, since the size needed is
// only known at a resize or a paint.
PictureView::PictureView(const std::optional<QByteArray>& bytes, int radius, PictureLook look, QWidget* parent)
    : QWidget(parent), _hasBytes(bytes && !bytes->isEmpty()), _radius(radius), _look(std::move(look)) {
  if (_hasBytes) _bytes = *bytes;
  setAccessibleName(_hasBytes ? QStringLiteral("Imagen del producto") : QStringLiteral("Sin imagen"));
}

PictureView::~PictureView() {
  // Its turn on the pictures' threads is dropped when it has not come yet.
  if (_decode) _decode->future().cancel();
}

// Rounded up so that the edge is covered: a width of 101 at a ratio of 1.25 is 126.25 and gives
// 127 pixels.
QSize PictureView::devicePixels() const {
  const qreal ratio = devicePixelRatioF();
  return QSize(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio)));
}

// May be called at any moment and as often as needed. It does nothing without bytes, for a broken
// picture, for an empty area, when the picture already has the right size or while a decode is
// running.
void PictureView::request() {
  const QSize pixels = devicePixels();
  if (!_hasBytes || _broken || pixels.isEmpty() || _picture.size() == pixels || _loading) {
    return;  // a decode on its way asks again at its end
  }
  // Bytes above this limit are not looked up here and go straight to decode().
  if (_bytes.size() <= ProductPictures::kQuickLookupBytes) {
    if (std::optional<ScaledPicture> found = ProductPictures::cached(_bytes, pixels)) {
      adopt(*found);
      return;
    }
  }
  load(pixels);
}

void PictureView::load(QSize pixels) {
  _loading = true;
  // Made at the first decode and then used again, so the signal is connected only once.
  if (!_decode) {
    // A child: it goes with the box, and nothing of a box gone is touched.
    _decode = new QFutureWatcher<ScaledPicture>(this);
    connect(_decode, &QFutureWatcherBase::finished, this, [this] {
      // Must fall before request(), which returns at once while it is set. If the box grew from
      // 100 to 150 pixels during the decode, the 100-pixel picture is adopted first, then
      // request() sees the difference and loads the larger one. With equal sizes it stops there.
      _loading = false;
      // A cancelled decode can finish without a result, and result() may only be read when there
      // is one.
      if (_decode->future().resultCount() > 0) adopt(_decode->result());
      request();  // resized meanwhile: the picture at the new size
    });
  }
  // Set after the connection, so the end of a decode that finishes quickly is not missed.
  _decode->setFuture(ProductPictures::decode(_bytes, pixels));
}

// A broken result is remembered, which keeps request() from decoding the same bytes again.
void PictureView::adopt(const ScaledPicture& picture) {
  _picture = picture.image;
  _broken = picture.broken;
  if (_broken) setAccessibleName(QStringLiteral("Sin imagen"));
  // Without this the repaint would find the old pixmap still matching in size and ratio and draw
  // it again.
  _shown = QPixmap();
  update();
}

void PictureView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _shown = QPixmap();
  request();
}

// Composes the box into _shown once and afterwards only copies it out. It is composed again when
// it was dropped or when the size or pixel ratio differs, as on a move to another screen.
// request() is called here as well, because a new ratio need not come with a resize.
void PictureView::paintEvent(QPaintEvent*) {
  const qreal ratio = devicePixelRatioF();
  // At least one pixel each way, since a pixmap of zero size would be null and could not be
  // painted on.
  const QSize pixels = devicePixels().expandedTo(QSize(1, 1));
  if (_shown.isNull() || _shown.size() != pixels || _shown.devicePixelRatio() != ratio) {
    request();
    const int width = std::max(1, this->width());
    const int height = std::max(1, this->height());
    _shown = QPixmap(pixels);
    // From here on the painter works in logical units: at a ratio of 2, a box 50 wide has 100
    // pixels but is still drawn as 50.
    _shown.setDevicePixelRatio(ratio);
    _shown.fill(Qt::transparent);
    QPainter painter(&_shown);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(0, 0, width, height), _radius, _radius);
    painter.setClipPath(box);
    if (!_picture.isNull()) {
      // Only a small picture is ever scaled here: the one before a resize, until the new one comes.
      QImage cover = _picture;
      if (cover.size() != pixels) {
        // Fills the box and crops the excess evenly. For 100 by 100 pixels, a picture of 120 by 80
        // is scaled to 150 by 100 and cut from x = 25.
        cover = cover.scaled(pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        cover = cover.copy((cover.width() - pixels.width()) / 2, (cover.height() - pixels.height()) / 2,
                           pixels.width(), pixels.height());
      }
      cover.setDevicePixelRatio(ratio);
      painter.drawImage(QPointF(0, 0), cover);
    } else if (_hasBytes && !_broken) {
      painter.fillRect(QRect(0, 0, width, height), _look.missingBackground);  // its decode is on its way
    } else {
      painter.fillRect(QRect(0, 0, width, height), _broken ? _look.brokenBackground : _look.missingBackground);
      // The icon is a share of the shorter side, but at least 8. A box of 40 by 60 with a share of
      // 0.5 gives 20, drawn at (10, 20); a box of 10 by 10 would give 5 and is raised to 8.
      const int side = std::max(8, static_cast<int>(std::min(width, height) * _look.iconShare));
      const QPixmap icon = platform::Icons::pixmap(_broken ? _look.broken : _look.missing, side,
                                                   _broken ? _look.brokenColor : _look.missingColor);
      painter.drawPixmap((width - side) / 2, (height - side) / 2, icon);
    }
  }
  QPainter(this).drawPixmap(0, 0, _shown);
}

PictureView* productPicture(const std::optional<QByteArray>& bytes, int width, int height, int radius,
                            const PictureLook& look) {
  auto* view = new PictureView(bytes, radius, look);
  view->setFixedSize(width, height);
  return view;
}

// The given orientation is the one that may scroll. The other bar is switched off, and the
// resizable content follows the viewport in that direction. The scroll area takes ownership of the
// content.
QScrollArea* scrollOver(QWidget* content, Qt::Orientation scrolls) {
  auto* scroll = new QScrollArea();
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  if (scrolls == Qt::Vertical) {
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  } else {
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  }
  scroll->viewport()->setAutoFillBackground(false);
  content->setAutoFillBackground(false);
  scroll->setWidget(content);
  return scroll;
}

QLineEdit* searchField(const QString& objectName, const QString& placeholder, const QString& accessibleName,
                       int minimumHeight, const ui::ThemeData& theme, QWidget* parent) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(objectName);
  field->setPlaceholderText(placeholder);
  field->setAccessibleName(accessibleName);
  field->setMinimumHeight(minimumHeight);
  // The icon is an action inside the field, which reserves room for it beside the text. No handler
  // is connected to it here.
  field->addAction(platform::Icons::icon(platform::Icons::Search, 18, theme.colorScheme.onSurfaceVariant),
                   QLineEdit::LeadingPosition);
  field->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3;"
                                      " border-radius: 8px; padding: 2px 8px; }")
                           .arg(theme.colorScheme.surface.name(), theme.colorScheme.onSurface.name(),
                                theme.dividerColor.name()));
  return field;
}

// With both backgrounds transparent and both icons grey, only the icon's shape tells a missing
// picture from a broken one.
PictureLook plainPictureLook(double iconShare) {
  return PictureLook{.missing = platform::Icons::Package,
                     .broken = platform::Icons::ImageMissing,
                     .missingBackground = QColor(Qt::transparent),
                     .brokenBackground = QColor(Qt::transparent),
                     .missingColor = statusColors::grey(),
                     .brokenColor = statusColors::grey(),
                     .iconShare = iconShare};
}

}  // namespace orders
