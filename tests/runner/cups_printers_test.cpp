/*
 * Checks the CUPS printer backend and the printers channel on top of it against real libcups. One
 * test watches the process's loaded libraries to see when libcups comes in. The fixture's tests
 * share one private scheduler with three queues in different states, set up once per suite, while
 * each test gets its own backend. Jobs go in through the channel and are compared with what the
 * queue's capture file received. The last test needs no scheduler, since its backends are given a
 * socket or a library that does not exist.
 */
#include "private_cupsd.h"
#include "runner/printers/cups/cups_printer_backend.h"
#include "runner/printers/printers_channel.h"
#include "support/channel_reply.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <memory>

namespace {

using platform::ChannelValue;
using platform::MethodCall;
using runner::printers::CupsPrinterBackend;
using runner::printers::PrintersChannel;

// Turns the channel's callback answer into a return value: replyOf supplies the MethodResult that
// the handler is given to answer through.
platform::MethodReply call(const PrintersChannel& channel, const MethodCall& call) {
  return testsupport::replyOf([&](platform::MethodResult result) { channel.handlePrintersCall(call, std::move(result)); });
}

// The file's content once it has reached `size` bytes (or what is there after 15 s).
QByteArray waitForContent(const QString& path, qint64 size) {
  // A file not there yet counts as 0 bytes, so the wait covers its creation too. On timeout the
  // short content goes back and the caller's comparison fails.
  QElapsedTimer timer;
  timer.start();
  while (QFile(path).size() < size && timer.elapsed() < 15000) QThread::msleep(50);
  QFile file(path);
  file.open(QIODevice::ReadOnly);
  return file.readAll();
}

// libcups is not a start-up cost: nothing loads it before a printer is first asked for.
TEST(CupsLibraryLoading, LibcupsIsLoadedWhenAPrinterIsFirstAskedForNotBefore) {
  const auto loaded = [] {
    // RTLD_NOLOAD only looks: it gives a handle if the library is already in the process and loads
    // nothing. That handle still adds a reference, hence the dlclose.
    void* handle = dlopen(runner::printers::kCupsSoname, RTLD_LAZY | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
  };
  // Holds only if nothing earlier in this process left libcups loaded, so this test belongs before
  // those that query a backend.
  ASSERT_FALSE(loaded()) << "libcups was loaded with the program";
  CupsPrinterBackend backend("/nonexistent/vextora/cups.sock");
  EXPECT_FALSE(loaded());
  EXPECT_TRUE(backend.installedPrinters().empty());
  EXPECT_TRUE(loaded());
}

class CupsPrinters : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    cupsd = std::make_unique<testsupport::PrivateCupsd>();
    // The chain stops at the first failure, and queues are added before the commands that name
    // them. cupsreject makes a queue refuse new jobs; cupsdisable stops its printing but lets it
    // accept them.
    const bool ready = cupsd->start() && cupsd->addQueue("vx_ready") && cupsd->addQueue("vx_rejecting") &&
                       cupsd->addQueue("vx_stopped") && cupsd->admin("lpadmin", {"-d", "vx_ready"}) &&
                       cupsd->admin("cupsreject", {"vx_rejecting"}) && cupsd->admin("cupsdisable", {"vx_stopped"});
    if (!ready) skipReason = cupsd->failure().toStdString();
  }
  static void TearDownTestSuite() { cupsd.reset(); }

  void SetUp() override {
    // The suite's setup cannot skip the tests itself, so it leaves its reason here for each test
    // to find.
    if (!skipReason.empty()) GTEST_SKIP() << "no private CUPS scheduler: " << skipReason;
    backend = std::make_shared<CupsPrinterBackend>(cupsd->server().toStdString());
  }

  static inline std::unique_ptr<testsupport::PrivateCupsd> cupsd;
  static inline std::string skipReason;
  std::shared_ptr<CupsPrinterBackend> backend;
};

TEST_F(CupsPrinters, ListsQueuesDefaultAndWhichCanTakeAJob) {
  EXPECT_EQ(backend->installedPrinters(), (std::vector<std::string>{"vx_ready", "vx_rejecting", "vx_stopped"}));
  EXPECT_EQ(backend->defaultPrinter(), "vx_ready");

  struct Case {
    const char* name;
    bool opens;
    bool offline;
  };
  // The two answers are independent: vx_rejecting exists, so it opens, yet counts as offline
  // because it refuses jobs.
  const std::vector<Case> cases = {
      {"vx_ready", true, false},
      {"vx_rejecting", true, true},
      {"vx_stopped", true, false},  // paused: it keeps the job until resumed
      {"vx_missing", false, true},
      {"", false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(backend->canOpenPrinter(c.name), c.opens) << c.name;
    EXPECT_EQ(backend->queryPrinterOffline(c.name), c.offline) << c.name;
  }
}

TEST_F(CupsPrinters, ChannelJobsReachTheQueueWhole) {
  PrintersChannel channel(backend);
  // Every byte value once, so a job cut at a zero byte or converted as text would show.
  std::vector<std::uint8_t> all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
  const QString capture = cupsd->capturePath("vx_ready");

  EXPECT_EQ(call(channel, {"printToPrinter", {{"printerName", "vx_ready"}, {"bytes", ChannelValue::binary(all)}}}).value,
            true);
  const QByteArray raw = waitForContent(capture, 256);
  EXPECT_EQ(raw, QByteArray(reinterpret_cast<const char*>(all.data()), 256));

  const std::string text = "TICKET 001\nCaf\xc3\xa9  2,50\n";
  EXPECT_EQ(call(channel, {"printTextToPrinter", {{"printerName", "vx_ready"}, {"text", text}}}).value, true);
  // The capture file grows with each job: the text is 23 bytes (é takes two), so this waits for
  // 279 and compares what follows the first 256.
  const QByteArray both = waitForContent(capture, 256 + static_cast<qint64>(text.size()));
  EXPECT_EQ(both.mid(256).toStdString(), text);

  QFile titles(cupsd->titlesPath("vx_ready"));
  ASSERT_TRUE(titles.open(QIODevice::ReadOnly));
  EXPECT_EQ(titles.readAll(), QByteArray("Vextora Ticket POS\nVextora Ticket POS\n"));

  EXPECT_EQ(call(channel, {"printToPrinter", {{"printerName", "vx_rejecting"}, {"bytes", ChannelValue::array({27})}}}).value,
            false);
}

TEST(CupsPrintersUnreachable, AnUnreachableSchedulerOrAMissingLibraryHasNoPrintersAndTakesNoJob) {
  struct Case {
    const char* what;
    std::string server;
    std::string soname;
  };
  const std::vector<Case> cases = {
      // A named scheduler that does not answer is never replaced by the machine's.
      {"unreachable scheduler", "/nonexistent/vextora/cups.sock", runner::printers::kCupsSoname},
      {"no libcups", "", "libvextora-no-such-cups.so.2"},
  };
  // All the questions go to the same backend, so the later ones also meet the failed connection or
  // load.
  for (const Case& c : cases) {
    CupsPrinterBackend backend(c.server, c.soname);
    EXPECT_TRUE(backend.installedPrinters().empty()) << c.what;
    EXPECT_FALSE(backend.defaultPrinter()) << c.what;
    EXPECT_TRUE(backend.queryPrinterOffline("vx_ready")) << c.what;
    EXPECT_FALSE(backend.canOpenPrinter("vx_ready")) << c.what;
    EXPECT_FALSE(backend.runRawPrintJob("vx_ready", {27, 64})) << c.what;
    EXPECT_FALSE(backend.runTextPrintJob("vx_ready", "x")) << c.what;
  }
}

}  // namespace
