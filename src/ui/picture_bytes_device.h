#pragma once

#include <QByteArray>
#include <QIODevice>

#include <chrono>

namespace ui {

// One picture's bytes as its decoder reads them (libjpeg 4 KB at a time), until
// the decoding thread has spent `cpu` of its own time since the device was
// made: from then on the device has no more bytes (libjpeg ends the picture
// where its bytes end; libpng and the other decoders fail), and `cutOff()`
// says so. What a picture's headers say bounds its work before it is
// decoded; this ends whatever work they did not foresee, so that no picture
// holds one of the pictures' threads for long. (Qt's JPEG decoder reads a
// QBuffer whole at once, so this is no QBuffer.)
class PictureBytesDevice : public QIODevice {
 public:
  PictureBytesDevice(const QByteArray& bytes, std::chrono::nanoseconds cpu);

  bool isSequential() const override { return false; }
  qint64 size() const override { return _bytes.size(); }
  // The decoder asked for more bytes after the time was spent.
  bool cutOff() const { return _cutOff; }

  // The calling thread's CPU time.
  static std::chrono::nanoseconds threadCpu();

 protected:
  qint64 readData(char* data, qint64 most) override;
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  QByteArray _bytes;
  std::chrono::nanoseconds _until;
  bool _cutOff = false;
};

}  // namespace ui
