// The settings page's printers over the ticket printing: the printers channel
// of the desktop program and a real send of the test ticket.
#include "till_fixture.h"

#include "printing/fake_channels.h"
#include "support/fake_printer.h"

#include "backend/auth_storage.h"
#include "printing/network_printer.h"
#include "till/config_controller.h"
#include "till/settings_printers.h"
#include "till/till_pages.h"

#include <gtest/gtest.h>

namespace tilltest {
namespace {

using printingtest::FakeChannel;
using till::ConfigController;

const std::string kPrinters = printing::WindowsPrinterService::kChannel;

// The desktop program with the installed printers `names`, the default
// `preferred`, and Windows printers that are on or off.
FakeChannel::Answer desktop(platform::ChannelValue names, platform::ChannelValue preferred, bool offline = false) {
  // The captures are copies because the channel calls this lambda long after desktop() has
  // returned. Only the two listing questions are answered here; other methods, such as
  // isPrinterOffline and printTextToPrinter, fall through to windowsPrinters, which is where
  // `offline` has its effect.
  return [=](const platform::MethodCall& call) {
    if (call.method == "getInstalledPrinters") return platform::MethodReply::success(names);
    if (call.method == "getDefaultPrinter") return platform::MethodReply::success(preferred);
    return printingtest::windowsPrinters(offline)(call);
  };
}

// Fixture for a settings page in a signed-in till. The base SetUp has to run first, because it
// puts the recording navigator and notices in the service locator before the pages are registered.
class SettingsPrintersTest : public TillTest {
 protected:
  void SetUp() override {
    TillTest::SetUp();
    // The time-outs are static, so they hold for the whole process and not just for this fixture.
    // The connect limit of 1500 ms keeps the unreachable-printer case short, and TearDown has to
    // put the defaults back.
    printing::NetworkPrinter::setTimeouts({.connect = std::chrono::milliseconds(1500),
                                           .write = std::chrono::milliseconds(1500),
                                           .settle = std::chrono::milliseconds(0),
                                           .close = std::chrono::milliseconds(200)});
    backend::AuthStorage::setUserData(Json{{"usr_id", "ana"}, {"ciadefault", "001"}, {"ciarazonsocial", "Demo"}});
    // The start-up's registration: the pages and the printers binding.
    till::registerTillPages(*navigator);
  }
  void TearDown() override {
    // An empty set of braces gives default time-outs, so the short ones above do not leak into
    // later tests of the same program.
    printing::NetworkPrinter::setTimeouts({});
    TillTest::TearDown();
  }

  // Returns a controller whose printer query has already ended, whether by answers, an error or a
  // time-out. The questions go out inside this call, so a channel created afterwards sees none of
  // them.
  std::unique_ptr<ConfigController> opened() {
    auto controller = std::make_unique<ConfigController>();
    // The shared_ptr has a deleter that does nothing, because the fixture keeps the database and
    // closes it itself. With an ordinary deleter the controller would destroy an object it does
    // not own.
    runTask(controller->init(nullptr, std::shared_ptr<db::AppDatabase>(&database(), [](db::AppDatabase*) {})));
    runTask(controller->loadAvailablePrinters());
    return controller;
  }
};

TEST_F(SettingsPrintersTest, InstalledAndDefaultPrintersComeFromThePrintersChannel) {
  ASSERT_TRUE(platform::ServiceLocator::instance().isRegistered<till::SettingsPrinters>());
  {
    FakeChannel channel(kPrinters, desktop({"EPSON TM-T20", "  ", "PDF"}, "PDF"));
    auto controller = opened();
    EXPECT_EQ(controller->availablePrinters, (QStringList{QStringLiteral("EPSON TM-T20"), QStringLiteral("PDF")}));
    EXPECT_EQ(controller->selectedPrinter, QStringLiteral("PDF"));
    EXPECT_EQ(controller->destination, QStringLiteral("printer://PDF"));
    EXPECT_EQ(controller->port, QStringLiteral("0"));
    EXPECT_EQ(channel.methods(), (std::vector<std::string>{"getInstalledPrinters", "getDefaultPrinter"}));
  }
  // A failing channel lists nothing and preselects nothing; no channel at all neither.
  {
    // Both questions fail here. The selection has to stay at "manual" and the loading flag has to
    // be cleared, or the page would keep showing that it is busy.
    FakeChannel channel(kPrinters, [](const platform::MethodCall&) {
      return platform::MethodReply::error("spooler", "sin servicio de impresión");
    });
    auto controller = opened();
    EXPECT_TRUE(controller->availablePrinters.isEmpty());
    EXPECT_EQ(controller->selectedPrinter, QStringLiteral("manual"));
    EXPECT_FALSE(controller->isLoadingPrinters);
  }
  // Both earlier channels are out of scope by now, so this controller asks with no handler on the
  // channel at all.
  auto controller = opened();
  EXPECT_TRUE(controller->availablePrinters.isEmpty());
  EXPECT_FALSE(controller->isLoadingPrinters);
}

TEST_F(SettingsPrintersTest, APrinterListThatNeverComesEndsEmptyAndTheListStopsLoading) {
  // This channel records the questions but gives no answers, so opened() returns only because the
  // wait itself runs out. Both methods must still be recorded: silence on the first question does
  // not hold back the second.
  printingtest::SilentChannel channel(kPrinters);
  auto controller = opened();
  EXPECT_EQ(channel.methods(), (std::vector<std::string>{"getInstalledPrinters", "getDefaultPrinter"}));
  EXPECT_TRUE(controller->availablePrinters.isEmpty());
  EXPECT_EQ(controller->selectedPrinter, QStringLiteral("manual"));
  EXPECT_FALSE(controller->isLoadingPrinters);
}

TEST_F(SettingsPrintersTest, TheListAndTheDefaultPrinterWaitTogetherForOneBudget) {
  for (const bool pageStays : {true, false}) {
    SCOPED_TRACE(pageStays ? "the page stays" : "the page is gone before the answers");
    // A budget the test never reaches: the print system answers when the test says.
    printingtest::SilentChannel channel(kPrinters, std::chrono::minutes(5));
    // The steps of opened() are repeated by hand because opened() waits for the list to finish,
    // while this test has to act in the middle of the load.
    auto controller = std::make_unique<ConfigController>();
    runTask(controller->init(nullptr, std::shared_ptr<db::AppDatabase>(&database(), [](db::AppDatabase*) {})));
    // The task is kept and not run to its end yet, so the answers can be given while it is
    // suspended.
    auto loading = controller->loadAvailablePrinters();
    // Both questions are out while neither has its answer: the page waits
    // for the slower one, not for one time-out after the other.
    ASSERT_TRUE(testsupport::waitUntil([&] { return channel.methods().size() == 2; }, 10000));
    EXPECT_EQ(channel.methods(), (std::vector<std::string>{"getInstalledPrinters", "getDefaultPrinter"}));
    EXPECT_EQ(channel.replied(), (std::vector<bool>{false, false}));
    // Destroys the controller while its own load is still waiting. The answers below must still be
    // accepted and the task must still finish, without touching the dead controller.
    if (!pageStays) controller.reset();
    // The answers come in the opposite order to the questions, so the result cannot depend on the
    // list arriving before the default printer.
    EXPECT_EQ(channel.answer("getDefaultPrinter", platform::MethodReply::success("PDF")), std::vector<bool>{true});
    EXPECT_EQ(channel.answer("getInstalledPrinters", platform::MethodReply::success(Json::array({"EPSON", "PDF"}))),
              std::vector<bool>{true});
    runTask(std::move(loading));
    // Without a page there is no controller left to inspect; reaching this point already shows
    // that the load ended.
    if (!pageStays) continue;
    EXPECT_EQ(controller->availablePrinters, (QStringList{QStringLiteral("EPSON"), QStringLiteral("PDF")}));
    EXPECT_EQ(controller->selectedPrinter, QStringLiteral("PDF"));
    EXPECT_FALSE(controller->isLoadingPrinters);
  }
}

TEST_F(SettingsPrintersTest, PrinterTestSendsATicketToTheChosenPrinter) {
  testsupport::FakePrinter printer;
  auto controller = opened();
  controller->destination = printer.destination();
  controller->port = QStringLiteral("9100");
  runTask(controller->testPrinter());
  EXPECT_TRUE(notices->any(QStringLiteral("Impresora respondida correctamente")));
  ASSERT_TRUE(printer.waitForJobs(1));
  EXPECT_TRUE(printer.jobs().at(0).contains("PRUEBA DE IMPRESORA"));
  // The hex escape stops at "@", which is no hex digit, so this is the two bytes ESC and "@", the
  // ESC/POS command that initialises a printer. It has to come before any text.
  EXPECT_TRUE(printer.jobs().at(0).startsWith("\x1B@"));

  // A network printer that does not answer.
  notices->shown.clear();
  // The port is part of the destination here, while the controller's port field still says 9100
  // from the first case. Since the notices were cleared just before, the check that no success
  // notice appears looks at this attempt only.
  controller->destination = QStringLiteral("tcp://127.0.0.1:%1").arg(testsupport::FakePrinter::closedPort());
  runTask(controller->testPrinter());
  EXPECT_TRUE(notices->any(QStringLiteral("No se pudo comunicar con la impresora")));
  EXPECT_FALSE(notices->any(QStringLiteral("Impresora respondida correctamente")));

  // A Windows printer: asked whether it is on, then given the ticket as text.
  for (const bool offline : {false, true}) {
    // A fresh channel for each pass keeps the recorded calls apart. The controller loaded its list
    // earlier, so the calls seen here come from testPrinter alone.
    FakeChannel channel(kPrinters, desktop({"PDF"}, nullptr, offline));
    notices->shown.clear();
    controller->selectSystemPrinter(QStringLiteral("PDF"));
    runTask(controller->testPrinter());
    if (offline) {
      EXPECT_TRUE(notices->any(QStringLiteral("No se pudo comunicar con la impresora")));
      // An exact list of one call shows that an offline printer is never sent the ticket.
      EXPECT_EQ(channel.methods(), std::vector<std::string>{"isPrinterOffline"});
    } else {
      EXPECT_TRUE(notices->any(QStringLiteral("Impresora respondida correctamente")));
      // Stops the test if the print call is missing, because the lines below index calls[1].
      ASSERT_EQ(channel.methods(), (std::vector<std::string>{"isPrinterOffline", "printTextToPrinter"}));
      EXPECT_EQ(channel.calls[1].arguments.at("printerName"), "PDF");
      EXPECT_NE(channel.calls[1].arguments.at("text").get<std::string>().find("PRUEBA DE IMPRESORA"),
                std::string::npos);
    }
  }
}

}  // namespace
}  // namespace tilltest
