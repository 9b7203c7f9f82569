// Routing a ticket to its printer: network socket, Windows printers through
// the printers channel, USB and Bluetooth through the "usb_printer" channel.
#include "fake_channels.h"

#include "printing/network_printer.h"
#include "platform/method_channel.h"
#include "printing/ticket_service.h"

#include "support/fake_printer.h"
#include "support/run_task.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <thread>

using namespace printing;
using printingtest::FakeChannel;
using testsupport::runTask;

namespace {

const QString kAdvice = QStringLiteral("Enciéndala/conéctela e imprima nuevamente desde el listado de ventas.");
const QByteArray kBytes("\x1B@ticket\n", 9);

bool send(TicketService& service, const QString& destination, int port = 9100, const QString& text = "[L]x") {
  return runTask(service.printToDestination(kBytes, destination, PaperWidth::paper80, port, text));
}

class TransportTest : public testsupport::HomeTest {
 protected:
  void SetUp() override {
    NetworkPrinter::setTimeouts({.connect = std::chrono::milliseconds(1500), .write = std::chrono::milliseconds(1500),
                                 .settle = std::chrono::milliseconds(200), .close = std::chrono::milliseconds(200)});
  }
  void TearDown() override {
    NetworkPrinter::setTimeouts({});
    setPrintTimeBudget(kPrintTimeBudget);
  }
  TicketService service;
};

TEST_F(TransportTest, NetworkPrinterGetsEveryByteInOneConnection) {
  testsupport::FakePrinter printer;
  const QByteArray big(300 * 1024, 'x');  // more than one socket write
  for (const QString& destination : {printer.destination(), QStringLiteral("127.0.0.1:%1").arg(printer.port())}) {
    EXPECT_TRUE(runTask(service.printToDestination(big, destination, PaperWidth::paper80, 1, "")));
    EXPECT_FALSE(service.lastErrorMessage());
  }
  ASSERT_TRUE(printer.waitForJobs(2));
  EXPECT_EQ(printer.connections(), 2);
  EXPECT_EQ(printer.jobs().at(0), big);
  EXPECT_EQ(printer.jobs().at(1), big);

  // The configured port applies when the destination names none.
  EXPECT_TRUE(send(service, "127.0.0.1", printer.port()));
  ASSERT_TRUE(printer.waitForJobs(3));
  EXPECT_EQ(printer.jobs().at(2), kBytes);
}

TEST_F(TransportTest, NetworkFailuresNameTheDestination) {
  // Each of these is refused at once, not after a wait: the connect limit and
  // the ticket's budget are ten minutes, so a case that waited for either
  // would fail on send()'s net against a hang.
  NetworkPrinter::setTimeouts({.connect = std::chrono::minutes(10), .write = std::chrono::milliseconds(1500),
                               .settle = std::chrono::milliseconds(200), .close = std::chrono::milliseconds(200)});
  setPrintTimeBudget(std::chrono::minutes(10));
  const QString closed = QStringLiteral("tcp://127.0.0.1:%1").arg(testsupport::FakePrinter::closedPort());
  const struct {
    QString destination;
    int port;
  } cases[] = {{closed, 9100},
               {"127.0.0.1", 0},            // a stored port of 0
               {"127.0.0.1:70000", 9100},   // out of range
               {"", 9100},                  // no host
               {"bad host", 9100}};         // blanks in the host
  for (const auto& c : cases) {
    SCOPED_TRACE(c.destination.toStdString());
    EXPECT_FALSE(send(service, c.destination, c.port));
    EXPECT_EQ(service.lastErrorMessage(),
              QStringLiteral("No se pudo conectar con la impresora de red \"%1\". La impresora está apagada o "
                             "desconectada de la red. ")
                      .arg(c.destination) +
                  kAdvice);
  }
}

TEST_F(TransportTest, StalledPrinterTimesOut) {
  const QByteArray huge(64 * 1024 * 1024, 'x');  // more than the system buffers hold
  // The write's own limit (1.5 s here), or the ticket's budget when that ends
  // first: a write limit of ten minutes does not hold the ticket longer. The
  // other limit is ten minutes, so a wait that ignored the one under test
  // would fail on runTask's net against a hang.
  const struct {
    const char* what;
    std::chrono::milliseconds write;
    std::chrono::milliseconds budget;
  } cases[] = {{"write limit", std::chrono::milliseconds(1500), std::chrono::minutes(10)},
               {"ticket budget", std::chrono::minutes(10), std::chrono::milliseconds(300)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    NetworkPrinter::setTimeouts({.connect = std::chrono::minutes(10), .write = c.write});
    setPrintTimeBudget(c.budget);
    testsupport::FakePrinter printer;
    printer.setStalled(true);
    EXPECT_FALSE(runTask(service.printToDestination(huge, printer.destination(), PaperWidth::paper80, 9100, "")));
    EXPECT_TRUE(service.lastErrorMessage());
  }
}

TEST_F(TransportTest, WindowsPrinterThroughThePrintersChannel) {
  {
    FakeChannel channel(WindowsPrinterService::kChannel, printingtest::windowsPrinters(true));
    EXPECT_FALSE(send(service, "printer://Caja"));
    EXPECT_EQ(service.lastErrorMessage(), "La impresora \"Caja\" está apagada o desconectada. " + kAdvice);
    EXPECT_EQ(channel.methods(), std::vector<std::string>{"isPrinterOffline"});
    EXPECT_EQ(channel.calls[0].arguments, Json({{"printerName", "Caja"}}));
  }
  {
    FakeChannel channel(WindowsPrinterService::kChannel, printingtest::windowsPrinters(false));
    EXPECT_TRUE(send(service, "printer:Caja", 9100, "[L]Total[R]$1.00"));
    EXPECT_FALSE(service.lastErrorMessage());
    ASSERT_EQ(channel.methods(), (std::vector<std::string>{"isPrinterOffline", "printTextToPrinter"}));
    EXPECT_EQ(channel.calls[1].arguments["text"], "Total" + std::string(38, ' ') + "$1.00");

    // An empty rendered ticket: the ESC/POS bytes go instead of the text.
    EXPECT_TRUE(send(service, "printer://Caja", 9100, "  \n"));
    ASSERT_EQ(channel.calls.back().method, "printToPrinter");
    const Json& sent = channel.calls.back().arguments["bytes"];
    ASSERT_TRUE(sent.is_binary());
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(sent.get_binary().data()), qsizetype(sent.get_binary().size())),
              kBytes);
  }
  {
    // An error reply to the offline check counts as offline; a refused job is a failure without text.
    FakeChannel errors(WindowsPrinterService::kChannel,
                       [](const platform::MethodCall&) { return platform::MethodReply::error("invalid_arguments", ""); });
    EXPECT_FALSE(send(service, "printer://Caja"));
    EXPECT_TRUE(service.lastErrorMessage());
  }
  {
    FakeChannel refusing(WindowsPrinterService::kChannel, printingtest::windowsPrinters(false, false));
    EXPECT_FALSE(send(service, "printer://Caja"));
    EXPECT_FALSE(service.lastErrorMessage());
  }
  // No handler: false, no text.
  EXPECT_FALSE(send(service, "printer://Caja"));
  EXPECT_FALSE(service.lastErrorMessage());
}

TEST_F(TransportTest, PrinterListAndDefaultPrinter) {
  {
    FakeChannel channel(WindowsPrinterService::kChannel, [](const platform::MethodCall& call) {
      if (call.method == "getInstalledPrinters") return platform::MethodReply::success(Json::array({"A", "B"}));
      return platform::MethodReply::success("A");
    });
    EXPECT_EQ(runTask(WindowsPrinterService::getInstalledPrinters()), (QStringList{"A", "B"}));
    EXPECT_EQ(runTask(WindowsPrinterService::getDefaultPrinter()), "A");
  }
  {
    FakeChannel channel(WindowsPrinterService::kChannel, [](const platform::MethodCall& call) {
      return platform::MethodReply::error("error", call.method == "getInstalledPrinters" ? "" : "x");
    });
    EXPECT_EQ(runTask(WindowsPrinterService::getInstalledPrinters()), QStringList{"Error: No se pudo listar impresoras"});
    EXPECT_EQ(runTask(WindowsPrinterService::getDefaultPrinter()), std::nullopt);
  }
  EXPECT_THROW(runTask(WindowsPrinterService::getInstalledPrinters()), platform::MissingPluginException);
}

TEST_F(TransportTest, ChannelCallsWithoutAReplyEndInTheirFailureAfterTheTimeOut) {
  printingtest::SilentChannel windows(WindowsPrinterService::kChannel);
  printingtest::SilentChannel usb(NativePrinter::kChannel);
  // Each wrapper gives what an unreachable printer gives.
  const QStringList listed = runTask(WindowsPrinterService::getInstalledPrinters());
  ASSERT_EQ(listed.size(), 1);
  EXPECT_TRUE(listed[0].startsWith(QStringLiteral("Error: "))) << listed[0].toStdString();
  EXPECT_EQ(runTask(WindowsPrinterService::getDefaultPrinter()), std::nullopt);
  EXPECT_TRUE(runTask(WindowsPrinterService::isPrinterOffline(QStringLiteral("Caja"))));
  EXPECT_FALSE(runTask(WindowsPrinterService::printToPrinter(kBytes, QStringLiteral("Caja"))));
  EXPECT_FALSE(runTask(WindowsPrinterService::printTextToPrinter(QStringLiteral("Caja"), QStringLiteral("x"))));
  const std::function<void()> usbCalls[] = {
      [] { runTask(NativePrinter::listUsbDevices()); },
      [] { runTask(NativePrinter::usbPrint(kBytes, 1208, 514)); },
      [] { runTask(NativePrinter::btPrint(QStringLiteral("AA:BB:CC:DD:EE:FF"), kBytes)); },
  };
  for (const auto& call : usbCalls) {
    try {
      call();
      ADD_FAILURE() << "a call without a reply succeeded";
    } catch (const platform::PlatformException& e) {
      EXPECT_EQ(e.code(), QStringLiteral("timeout"));
    }
  }
  // Every call reached its handler, and the time-out gave it its reply: an
  // answer that comes later counts no more.
  EXPECT_EQ(windows.methods(), (std::vector<std::string>{"getInstalledPrinters", "getDefaultPrinter", "isPrinterOffline",
                                                         "printToPrinter", "printTextToPrinter"}));
  EXPECT_EQ(usb.methods(), (std::vector<std::string>{"listDevices", "print", "btPrint"}));
  EXPECT_EQ(windows.answerAll(platform::MethodReply::success(true)), std::vector<bool>(5, false));
  EXPECT_EQ(usb.answerAll(platform::MethodReply::success(true)), std::vector<bool>(3, false));
}

TEST_F(TransportTest, ASendToAPrinterThatNeverAnswersFailsAsAnUnreachablePrinter) {
  const struct {
    const char* destination;
    std::optional<QString> message;
    std::vector<std::string> windowsCalls;
    std::vector<std::string> usbCalls;
  } cases[] = {
      {"printer://Caja", printingtest::windowsPrinterOffline("Caja"), {"isPrinterOffline"}, {}},
      // The presence test takes the ticket's whole budget and counts as
      // connected; no time is left for the send, which is not even asked for.
      {"usb://0x04b8:0x0202", std::nullopt, {}, {"listDevices"}},
      {"bt://AA:BB:CC:DD:EE:FF", "La impresora Bluetooth no está encendida o al alcance. " + kAdvice, {}, {"btPrint"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.destination);
    printingtest::SilentChannel windows(WindowsPrinterService::kChannel);
    printingtest::SilentChannel usb(NativePrinter::kChannel);
    EXPECT_FALSE(send(service, QString::fromLatin1(c.destination)));
    EXPECT_EQ(service.lastErrorMessage(), c.message);
    EXPECT_EQ(windows.methods(), c.windowsCalls);
    EXPECT_EQ(usb.methods(), c.usbCalls);
  }
}

TEST_F(TransportTest, AStepRunLateMakesTheSameCallsAsOneRunInTime) {
  // The thread that makes a ticket's deadline runs late (a busy machine): by
  // the clock the budget has passed before the first call. The budget ends
  // when its timer fires, in order with the calls' own time-outs, so the
  // presence test is still asked and takes what is left, and the send, due
  // after the budget, is not.
  printingtest::SilentChannel usb(NativePrinter::kChannel);
  const PrintDeadline deadline;
  std::this_thread::sleep_for(printTimeBudget() * 2);
  const auto timesOut = [](auto task) {
    try {
      runTask(std::move(task));
    } catch (const platform::PlatformException& e) {
      return e.code() == QStringLiteral("timeout");
    }
    return false;
  };
  EXPECT_TRUE(timesOut(NativePrinter::listUsbDevices(deadline)));
  EXPECT_TRUE(timesOut(NativePrinter::usbPrint(kBytes, 1208, 514, deadline)));
  EXPECT_EQ(usb.methods(), std::vector<std::string>{"listDevices"});
}

TEST_F(TransportTest, UsbAndBluetoothWithoutAHandler) {
  // The presence check fails and counts as connected; the send fails: false, no text.
  EXPECT_FALSE(send(service, "usb://0x04b8:0x0202"));
  EXPECT_FALSE(service.lastErrorMessage());
  EXPECT_FALSE(send(service, "bt://AA:BB:CC:DD:EE:FF"));
  EXPECT_EQ(service.lastErrorMessage(),
            "La impresora Bluetooth no está encendida o al alcance. " + kAdvice);
  EXPECT_FALSE(send(service, "bt:"));  // an empty address is still an address
  EXPECT_TRUE(service.lastErrorMessage());
}

TEST_F(TransportTest, UsbPresenceAndSend) {
  Json devices = Json::array({{{"vendorId", 1208}, {"productId", 514}, {"isPrinter", false}},
                              {{"vendorId", 1}, {"productId", 2}, {"isPrinter", true}, {"deviceName", "POS"}}});
  FakeChannel channel(NativePrinter::kChannel, [&devices](const platform::MethodCall& call) {
    if (call.method == "listDevices") return platform::MethodReply::success(devices);
    return platform::MethodReply::success(true);
  });
  EXPECT_TRUE(send(service, "usb://0x04b8:0x0202"));
  EXPECT_EQ(channel.calls.back().arguments["vendorId"], 1208);

  EXPECT_TRUE(send(service, "usb:"));  // no ids: any printer will do, sent without ids
  EXPECT_TRUE(channel.calls.back().arguments["vendorId"].is_null());

  EXPECT_FALSE(send(service, "usb://0x0001:0x0003"));
  EXPECT_EQ(service.lastErrorMessage(), "La impresora USB no está conectada o encendida. " + kAdvice);
  EXPECT_EQ(channel.methods().back(), "listDevices");

  devices = Json::array();
  EXPECT_FALSE(send(service, "usb:"));
  EXPECT_TRUE(service.lastErrorMessage());

  // A device entry of the wrong type: the list fails, the send decides.
  devices = Json::array({{{"vendorId", "x"}}});
  EXPECT_TRUE(send(service, "usb:"));
  EXPECT_THROW(UsbDeviceInfo::fromMap(Json{{"isPrinter", 1}}), std::invalid_argument);
  EXPECT_EQ(UsbDeviceInfo::fromMap(Json::object()).deviceName, "");
}

}  // namespace
