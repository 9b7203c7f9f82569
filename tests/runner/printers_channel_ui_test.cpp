// The printers channel as the application module calls it, on the UI thread,
// while the print system does not answer.
#include "hung_print_system.h"

#include "platform/channels/channel_registry.h"
#include "platform/method_channel.h"
#include "runner/printers/printers_channel.h"
#include "support/run_task.h"

#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace {

using platform::ChannelValue;
using runner::printers::kPrintersChannelName;
using runnertest::HungPrintSystem;

struct Outcome {
  std::optional<ChannelValue> reply;
  QThread* thread = nullptr;
};

// The method name and arguments are taken by value, so the coroutine keeps its own copies while it
// is suspended. `outcome` is a reference and must outlive the call. The thread is stored before
// the reply, so whoever sees a reply can also read the thread.
QCoro::Task<void> callChannel(QString method, ChannelValue arguments, Outcome& outcome) {
  const platform::MethodChannel channel(QString::fromLatin1(kPrintersChannelName));
  auto calling = channel.invokeMethod(method, std::move(arguments));
  ChannelValue value = co_await std::move(calling);
  outcome.thread = QThread::currentThread();
  outcome.reply = std::move(value);
}

TEST(PrintersChannelOnTheUiThread, AHungPrintSystemNeverHoldsTheEventLoop) {
  struct Case {
    const char* method;
    ChannelValue arguments;
    ChannelValue answer;  // once the print system answers
  };
  const std::vector<Case> cases = {
      {"getInstalledPrinters", nullptr, ChannelValue::array({"vx_ready"})},
      {"getDefaultPrinter", nullptr, "vx_ready"},
      {"isPrinterOffline", {{"printerName", "vx_ready"}}, false},
      {"printToPrinter", {{"printerName", "vx_ready"}, {"bytes", ChannelValue::binary({27, 64})}}, true},
      {"printTextToPrinter", {{"printerName", "vx_ready"}, {"text", "x"}}, true},
  };
  auto& registry = platform::ChannelRegistry::instance();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    auto printSystem = std::make_shared<HungPrintSystem>();
    // The registry is shared by the whole process, so a handler left by an earlier test or case
    // must go before this case's print system can be registered.
    registry.removeHandler(kPrintersChannelName);
    ASSERT_TRUE(runner::printers::registerPrintersChannel(printSystem));

    int turns = 0;
    QTimer ticker;
    // An interval of zero fires once per pass of the event loop, so `turns` stops growing as soon
    // as a call blocks this thread.
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++turns; });
    ticker.start();

    Outcome outcome;
    auto task = callChannel(QString::fromLatin1(c.method), c.arguments, outcome);
    // The print system has been asked and says nothing; meanwhile the event
    // loop keeps turning and the call is still open.
    ASSERT_TRUE(testsupport::waitUntil([&] { return turns >= 5 && printSystem->asked() > 0; }, 30000));
    EXPECT_FALSE(outcome.reply) << "the call held the event loop until the print system answered";

    printSystem->release();
    // Waits for a reply to exist, not for a true one: `isPrinterOffline` is expected to answer
    // false.
    ASSERT_TRUE(testsupport::waitUntil([&] { return outcome.reply.has_value(); }, 30000));
    EXPECT_EQ(*outcome.reply, c.answer);
    EXPECT_EQ(outcome.thread, QThread::currentThread()) << "the reply goes on on the caller's thread";
    // Jobs are waited for before the next case replaces the handler and the print system.
    EXPECT_TRUE(runner::printers::waitForRunningJobs(std::chrono::seconds(10)));
    registry.removeHandler(kPrintersChannelName);
  }
}

}  // namespace
