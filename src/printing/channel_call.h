#pragma once

// One call on a method channel as the printer wrappers make it.
#include "printing/json_values.h"

#include <QByteArray>

#include <qcorotask.h>

#include <chrono>

namespace printing {

// How long a call of a printer channel ("vextoradesktop/windows_printers",
// "usb_printer") waits for its reply. The desktop program answers after it
// has asked the print system, which can hang on a printer that is off or out
// of reach; after this the call fails as an error reply with the code
// "timeout", which each wrapper turns into what an unreachable printer gives.
inline constexpr std::chrono::seconds kChannelCallTimeout{10};
std::chrono::milliseconds channelCallTimeout();
void setChannelCallTimeout(std::chrono::milliseconds timeout);  // tests

// The reply of `method` on `channel`; throws what platform::MethodChannel
// throws, a PlatformException with the code "timeout" after
// channelCallTimeout() without a reply.
QCoro::Task<Json> channelCall(const char* channel, const char* method, Json arguments = nullptr);

// Bytes as the standard method codec carries them (a byte array).
Json channelBytes(const QByteArray& bytes);

}  // namespace printing
