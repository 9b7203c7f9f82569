#pragma once

#include <QByteArray>
#include <QImage>

namespace ui {

// A progressive JPEG at an eighth of its size each way, each pixel the mean
// of its block of 8x8, read from its scans of block means alone: the scans
// of the other coefficients are skipped unread. libjpeg keeps the
// coefficients of the whole picture while it reads a progressive JPEG (69 MB
// for 24 megapixels), and decodes every scan, however many; this keeps two
// bytes a block and walks each block once per scan of means. What libjpeg
// makes at an eighth of the size is the same picture (its 1x1 transform
// takes the mean alone).
//
// The JPEG has been read by PictureHeader (progressive, Huffman-coded, of
// one colour or three); null when its bytes do not decode (a table missing,
// a code not in its table).
QImage jpegMeans(const QByteArray& bytes);

}  // namespace ui
