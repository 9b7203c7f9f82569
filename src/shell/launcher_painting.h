#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

class QLabel;
class QWidget;

namespace shell {

// A faint fill of `color`, as behind the launcher's row pictures and pills.
QColor faint(const QColor& color);

// Fills `widget`'s background with `color`.
void fillBackground(QWidget* widget, const QColor& color);

// An image asset (path relative to the assets root) tinted with `color`,
// `size` logical pixels square. An asset that cannot be read gives an empty
// pixmap of that size.
QPixmap tintedAsset(const QString& relativePath, const QColor& color, int size, qreal devicePixelRatio = 1.0);

// A picture label showing `pixmap`.
QLabel* pictureLabel(const QPixmap& pixmap, QWidget* parent = nullptr);

// A glyph of the outline icon font in `color`, `size` logical pixels square.
QLabel* glyphLabel(char32_t codePoint, const QColor& color, int size, QWidget* parent = nullptr);

// Aligns a text to the start of its line in the current text direction
// (right in right-to-left layout), whatever the script of the text.
void alignToStart(QLabel* label, Qt::Alignment vertical = Qt::AlignVCenter);

// The look of the launcher's icon buttons: no frame, a faint round hover.
QString iconButtonStyle();

// The glyph as the current text direction shows it (the kit's
// IconExtension::autoDirection): forward and back chevrons swap in
// right-to-left layout.
char32_t autoDirection(char32_t codePoint);

}  // namespace shell
