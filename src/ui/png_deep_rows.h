#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace ui {

// A PNG of 16-bit samples (grey, grey and alpha, colour, colour and alpha),
// not interlaced, scaled down to `size` as its rows are inflated: each pixel
// of the result the mean of the pixels it stands for. Qt's decoder makes
// such a picture whole at 8 bytes a pixel (a 12-megapixel photo: 92 MB);
// this holds two of its rows and a row of sums. ARGB32 when it has alpha,
// else RGB32; null when its data does not inflate to its rows. The PNG has
// been read by PictureHeader (its header, its chunks whole); `size` is no
// larger than the picture either way.
QImage pngDeepRows(const QByteArray& bytes, QSize size);
// This build reads them so (it has zlib); else they are decoded whole.
bool pngDeepRowsRead();

}  // namespace ui
