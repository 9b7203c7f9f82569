#pragma once

#include <QByteArray>
#include <QIODevice>

namespace backend {

// A request body that can be read once. Qt's network layer sends a buffered
// request again by itself when its connection closes before any answer byte;
// a body that it streams and cannot rewind it never sends again, and the
// request fails instead ("connection closed", or ContentReSendError). A
// request that may have changed something on the back end is therefore never
// sent twice behind our back. Qt streams the body only when told so
// (DoNotBufferUploadDataAttribute) and given its length (Content-Length).
class OneShotBody : public QIODevice {
 public:
  explicit OneShotBody(QByteArray bytes, QObject* parent = nullptr);

  bool isSequential() const override { return true; }
  qint64 bytesAvailable() const override;
  bool reset() override { return false; }  // read once, never again

 protected:
  qint64 readData(char* data, qint64 maxSize) override;
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  QByteArray _bytes;
  qint64 _read = 0;
};

}  // namespace backend
