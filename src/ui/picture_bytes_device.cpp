#include "ui/picture_bytes_device.h"

#include <algorithm>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <time.h>
#endif

namespace ui {
PictureBytesDevice::PictureBytesDevice(const QByteArray& bytes, std::chrono::nanoseconds cpu)
    : _bytes(bytes), _until(threadCpu() + cpu) {
  open(QIODevice::ReadOnly | QIODevice::Unbuffered);  // each read asks this device, the clock read
}


std::chrono::nanoseconds PictureBytesDevice::threadCpu() {
#ifdef _WIN32
  FILETIME created, exited, kernel, user;
  if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return {};
  const auto ticks = [](const FILETIME& t) { return qint64(t.dwHighDateTime) << 32 | t.dwLowDateTime; };
  return std::chrono::nanoseconds((ticks(kernel) + ticks(user)) * 100);
#else
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
#endif
}

qint64 PictureBytesDevice::readData(char* data, qint64 most) {
  const qint64 at = pos();  // unbuffered: the device's own position, as QBuffer reads it
  if (at >= _bytes.size()) return 0;
  if (_cutOff || threadCpu() >= _until) {
    _cutOff = true;
    return 0;
  }
  // As much as asked (Qt's PNG reader takes a shorter read for the whole of
  // what it asked): libjpeg asks 4 KB at a time.
  const qint64 count = std::min(most, _bytes.size() - at);
  std::memcpy(data, _bytes.constData() + at, size_t(count));
  return count;
}

}  // namespace ui
