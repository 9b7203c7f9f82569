/*
 * Asks the desktop program about its printers and hands it print jobs, each method with one call
 * on the channel. The method packs its arguments as JSON, awaits the reply and checks its type
 * before reading it. A PlatformException becomes an ordinary return value here, while other
 * exceptions pass to the awaiting caller. Nothing is kept between calls.
 */
#include "printing/windows_printer_service.h"

#include "printing/json_values.h"

#include "printing/channel_call.h"

#include "platform/method_channel.h"

namespace printing {
namespace {

// Not a coroutine itself: it hands on the task of channelCall, which the methods below await.
QCoro::Task<Json> invoke(const char* method, Json arguments, PrintDeadline deadline) {
  return channelCall(WindowsPrinterService::kChannel, method, std::move(arguments), deadline);
}

}  // namespace

QCoro::Task<QStringList> WindowsPrinterService::getInstalledPrinters(PrintDeadline deadline) {
  QStringList names;
  try {
    auto call = invoke("getInstalledPrinters", nullptr, deadline);
    const Json reply = co_await std::move(call);
    // A reply that is not an array leaves the list empty, just as if no printer were installed.
    if (reply.is_array()) {
      for (const Json& item : reply) names << plainText(item);
    }
  } catch (const platform::PlatformException& e) {
    // The failure takes the place of a printer name, so a caller has to tell it by its prefix
    // before using the list.
    names = {QStringLiteral("Error: ") +
             (e.message().isEmpty() ? QStringLiteral("No se pudo listar impresoras") : e.message())};
  }
  co_return names;
}

QCoro::Task<std::optional<QString>> WindowsPrinterService::getDefaultPrinter(PrintDeadline deadline) {
  std::optional<QString> name;
  try {
    auto call = invoke("getDefaultPrinter", nullptr, deadline);
    const Json reply = co_await std::move(call);
    // An empty string still counts as a name; a reply of another type gives none.
    if (reply.is_string()) name = QString::fromStdString(reply.get<std::string>());
  } catch (const platform::PlatformException&) {
  }
  co_return name;
}

QCoro::Task<bool> WindowsPrinterService::isPrinterOffline(QString printerName, PrintDeadline deadline) {
  // Starts as true because the catch below changes nothing: after an error the printer counts as
  // offline.
  bool offline = true;
  try {
    Json arguments = {{"printerName", printerName.toStdString()}};
    auto call = invoke("isPrinterOffline", std::move(arguments), deadline);
    const Json reply = co_await std::move(call);
    offline = reply.is_boolean() ? reply.get<bool>() : true;
  } catch (const platform::PlatformException&) {
  }
  co_return offline;
}

QCoro::Task<bool> WindowsPrinterService::printToPrinter(QByteArray bytes, QString printerName, PrintDeadline deadline) {
  // False also covers a reply that did not come in time, so it does not prove that nothing was
  // printed.
  bool accepted = false;
  try {
    Json arguments = {{"printerName", printerName.toStdString()}, {"bytes", channelBytes(bytes)}};
    auto call = invoke("printToPrinter", std::move(arguments), deadline);
    const Json reply = co_await std::move(call);
    accepted = reply.is_boolean() && reply.get<bool>();
  } catch (const platform::PlatformException&) {
  }
  co_return accepted;
}

QCoro::Task<bool> WindowsPrinterService::printTextToPrinter(QString printerName, QString text,
                                                            PrintDeadline deadline) {
  bool accepted = false;
  try {
    Json arguments = {{"printerName", printerName.toStdString()}, {"text", text.toStdString()}};
    auto call = invoke("printTextToPrinter", std::move(arguments), deadline);
    const Json reply = co_await std::move(call);
    accepted = reply.is_boolean() && reply.get<bool>();
  } catch (const platform::PlatformException&) {
  }
  co_return accepted;
}

}  // namespace printing
