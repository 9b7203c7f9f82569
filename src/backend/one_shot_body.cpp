#include "one_shot_body.h"

#include <algorithm>
#include <cstring>

namespace backend {

OneShotBody::OneShotBody(QByteArray bytes, QObject* parent) : QIODevice(parent), _bytes(std::move(bytes)) {
  open(QIODevice::ReadOnly);
}

qint64 OneShotBody::bytesAvailable() const { return _bytes.size() - _read + QIODevice::bytesAvailable(); }

qint64 OneShotBody::readData(char* data, qint64 maxSize) {
  const qint64 left = _bytes.size() - _read;
  if (left <= 0) return -1;  // the end: a sequential device has no more to give
  const qint64 n = std::min(left, maxSize);
  std::memcpy(data, _bytes.constData() + _read, static_cast<size_t>(n));
  _read += n;
  return n;
}

}  // namespace backend
