/*
 * Lists USB devices and sends raw bytes to a USB or Bluetooth printer, each through one call on
 * the same channel and within the caller's deadline. A reply of an unexpected type counts as no
 * devices or as not printed, while exceptions from the channel call pass through to the caller.
 */
#include "printing/native_printer.h"

#include "printing/channel_call.h"

#include "platform/method_channel.h"

namespace printing {
namespace {

QCoro::Task<Json> invoke(const char* method, Json arguments, PrintDeadline deadline) {
  return channelCall(NativePrinter::kChannel, method, std::move(arguments), deadline);
}

// An absent id is sent as null, so the "print" arguments hold both id keys in every call.
Json optionalId(const std::optional<int>& id) { return id ? Json(*id) : Json(nullptr); }

}  // namespace

QCoro::Task<QList<UsbDeviceInfo>> NativePrinter::listUsbDevices(PrintDeadline deadline) {
  auto call = invoke("listDevices", nullptr, deadline);
  const Json reply = co_await std::move(call);
  QList<UsbDeviceInfo> devices;
  if (reply.is_array()) {
    for (const Json& item : reply) devices << UsbDeviceInfo::fromMap(item);
  }
  co_return devices;
}

QCoro::Task<bool> NativePrinter::usbPrint(QByteArray bytes, std::optional<int> vendorId, std::optional<int> productId,
                                          PrintDeadline deadline) {
  Json arguments = {{"bytes", channelBytes(bytes)}, {"vendorId", optionalId(vendorId)}, {"productId", optionalId(productId)}};
  auto call = invoke("print", std::move(arguments), deadline);
  const Json reply = co_await std::move(call);
  // The type is tested first because get<bool> throws on any other type; only a plain true reports
  // success.
  co_return reply.is_boolean() && reply.get<bool>();
}

QCoro::Task<bool> NativePrinter::btPrint(QString address, QByteArray bytes, PrintDeadline deadline) {
  Json arguments = {{"address", address.toStdString()}, {"bytes", channelBytes(bytes)}};
  auto call = invoke("btPrint", std::move(arguments), deadline);
  const Json reply = co_await std::move(call);
  co_return reply.is_boolean() && reply.get<bool>();
}

}  // namespace printing
