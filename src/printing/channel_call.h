#pragma once

// One call on a method channel as the printer wrappers make it.
#include "printing/json_values.h"

#include <QByteArray>

#include <qcorotask.h>

namespace printing {

// The reply of `method` on `channel`; throws what platform::MethodChannel throws.
QCoro::Task<Json> channelCall(const char* channel, const char* method, Json arguments = nullptr);

// Bytes as the standard method codec carries them (a byte array).
Json channelBytes(const QByteArray& bytes);

}  // namespace printing
