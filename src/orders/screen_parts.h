#pragma once

#include "orders/product_picture.h"
#include "platform/icons.h"

#include <QByteArray>
#include <QColor>
#include <QDialog>
#include <QFutureWatcher>
#include <QPixmap>
#include <QPointer>
#include <QString>

#include <qcorotask.h>

#include <optional>

class QLabel;
class QLayout;
class QLineEdit;
class QScrollArea;
class QProgressBar;
class QPushButton;
class QToolButton;
class QWidget;

namespace ui {
struct ThemeData;
}

namespace orders {

// The pieces the order area's pages are built from.

// A modal progress over the window while a long step runs: a progress bar
// and a text. Neither a click outside nor Escape closes it. Like the other
// dialogs it keeps within the page frame's width and takes its text scale.
//
// `Blocks::content`: over a main window, it blocks the window's content
// (its central widget, disabled while it shows) and not the window itself,
// so that a close of the window asked for meanwhile reaches the window (Qt
// drops the closes of a window that a modal dialog blocks): the program's
// quit then waits for the step. Elsewhere it is modal.
class ProgressDialog : public QDialog {
  Q_OBJECT
 public:
  enum class Blocks { window, content };
  ProgressDialog(const QString& objectName, QWidget* parent, Blocks blocks = Blocks::window);
  ~ProgressDialog() override;
  void setText(const QString& text);
  void reject() override {}

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QLabel* _label;
  QPointer<QWidget> _content;  // disabled while shown
};

// A label showing `glyph` centred in a square of `size` + 8.
QLabel* iconLabel(platform::IconGlyph glyph, int size, const QColor& color);
// A small rounded badge in white on `color`.
QLabel* badge(const QString& text, const QColor& color);
// A button named for tests and screen readers (by its text), drawn by `styleSheet`.
QPushButton* styledButton(const QString& text, const QString& objectName, const QString& styleSheet);
// A filled button with white bold text.
QPushButton* actionButton(const QString& text, const QString& objectName, const QColor& color);
// A flat icon button with a tooltip, named for tests and screen readers.
QToolButton* iconButton(platform::IconGlyph glyph, const QString& name, const QString& objectName, const QColor& color,
                        int size = 20);
// An indeterminate progress bar, the pages' loading indicator.
QProgressBar* busyIndicator(int width);
// Empties a layout; its widgets go once the event that led here has returned.
void clearLayout(QLayout* layout);
// A page's title bar: the company's trade name small and muted over `title`.
QWidget* titleBar(const QString& company, const QString& title, const ui::ThemeData& theme);
// A thin horizontal line in the divider colour.
QWidget* divider(const ui::ThemeData& theme);
// A frameless scroll area over `content`, both letting the page's background
// through; it scrolls only the way `scrolls` says.
QScrollArea* scrollOver(QWidget* content, Qt::Orientation scrolls = Qt::Vertical);
// A rounded search field with the search icon in front.
QLineEdit* searchField(const QString& objectName, const QString& placeholder, const QString& accessibleName,
                       int minimumHeight, const ui::ThemeData& theme, QWidget* parent = nullptr);

// How a product's picture box looks without a picture.
struct PictureLook {
  platform::IconGlyph missing;    // no picture
  platform::IconGlyph broken;     // bytes that are not a picture
  QColor missingBackground;
  QColor brokenBackground;
  QColor missingColor;
  QColor brokenColor;
  double iconShare = 0.5;         // icon size as a share of the side
};
// The look of a line's or a card's small picture: grey icons on the page's background.
PictureLook plainPictureLook(double iconShare);
// A product's picture cropped to fill its box (rounded corners), or the
// look's icon on its background. The picture is decoded at the box's size off
// the UI thread (ProductPictures): at once from the cache when it was decoded
// before (and its bytes are short enough to be looked up on the UI thread),
// else it shows the background until its decode ends. A box that goes before
// its decode's turn came cancels the decode.
class PictureView : public QWidget {
  Q_OBJECT
 public:
  PictureView(const std::optional<QByteArray>& bytes, int radius, PictureLook look, QWidget* parent = nullptr);
  ~PictureView() override;
  // The picture, decoded at the box's size, is shown.
  bool hasPicture() const { return !_picture.isNull(); }
  // The bytes were read and are no picture.
  bool isBroken() const { return _broken; }
  // The picture's decode is on its way.
  bool isLoading() const { return _loading; }
  // The pixels of the picture kept (the box's, once decoded).
  QSize pictureSize() const { return _picture.size(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QSize devicePixels() const;
  // Asks for the picture at the box's current size.
  void request();
  void load(QSize pixels);
  void adopt(const ScaledPicture& picture);

  QByteArray _bytes;  // shared with the product, not copied
  bool _hasBytes = false;
  QImage _picture;  // at the box's pixels, or at the size before while a resize waits for its decode
  bool _broken = false;
  bool _loading = false;
  QFutureWatcher<ScaledPicture>* _decode = nullptr;  // the decode on its way, while _loading
  int _radius;
  PictureLook _look;
  QPixmap _shown;  // drawn for the current size
};

// A PictureView of a fixed size.
PictureView* productPicture(const std::optional<QByteArray>& bytes, int width, int height, int radius,
                            const PictureLook& look);

}  // namespace orders
