/*
 * Reads one JSON object into a UsbDeviceInfo, entry by entry. A missing key and an explicit null
 * are treated alike and leave the struct's default, while a value of another type ends the whole
 * conversion, so a half-filled info is not returned.
 */
#include "printing/usb_device_info.h"

#include <limits>
#include <stdexcept>

namespace printing {
namespace {

[[noreturn]] void wrongType(const char* key) {
  throw std::invalid_argument(std::string("UsbDeviceInfo: \"") + key + "\" has the wrong type");
}

// The pointer leads into `map` itself, so it holds only while the map lives unchanged.
const Json* present(const Json& map, const char* key) {
  const auto it = map.find(key);
  return (it == map.end() || it->is_null()) ? nullptr : &*it;
}

int intEntry(const Json& map, const char* key) {
  const Json* value = present(map, key);
  if (!value) return 0;
  if (!value->is_number_integer()) wrongType(key);
  // Read as 64 bits first, so that 3000000000 is seen to exceed int and is rejected instead of
  // being narrowed.
  const qint64 number = value->get<qint64>();
  if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) wrongType(key);
  return int(number);
}

}  // namespace

UsbDeviceInfo UsbDeviceInfo::fromMap(const Json& map) {
  if (!map.is_object()) throw std::invalid_argument("UsbDeviceInfo: not a map");
  UsbDeviceInfo info;
  info.vendorId = intEntry(map, "vendorId");
  info.productId = intEntry(map, "productId");
  if (const Json* name = present(map, "deviceName")) {
    if (!name->is_string()) wrongType("deviceName");
    info.deviceName = QString::fromStdString(name->get<std::string>());
  }
  if (const Json* printer = present(map, "isPrinter")) {
    if (!printer->is_boolean()) wrongType("isPrinter");
    info.isPrinter = printer->get<bool>();
  }
  if (const Json* classes = present(map, "interfaceClasses")) {
    if (!classes->is_array()) wrongType("interfaceClasses");
    // An empty array still sets the field, to an empty list; no value at all means that the entry
    // was absent or null.
    QList<int> list;
    for (const Json& c : *classes) {
      if (!c.is_number_integer()) wrongType("interfaceClasses");
      list << int(c.get<qint64>());
    }
    info.interfaceClasses = list;
  }
  return info;
}

}  // namespace printing
