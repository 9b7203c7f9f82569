/*
 * Sends method calls to a printers channel and checks both the reply and what reaches the print
 * backend. The fixture tests run against a fake backend, with a thread starter that can be told to
 * refuse or throw. Two further tests put a print system that hangs until released behind the
 * channel, to show which calls wait and which are answered at once. Actual printing may finish
 * after the reply, so the tests wait for jobs or join workers before they look at the results. The
 * last test goes through the process-wide registry instead of a channel of its own.
 */
#include "hung_print_system.h"

#include "platform/channels/channel_registry.h"
#include "runner/printers/fake/fake_printer_backend.h"
#include "runner/printers/printers_channel.h"

#include "support/channel_reply.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using platform::ChannelValue;
using platform::MethodCall;
using platform::MethodReply;
using runner::printers::FakePrinterBackend;
using runner::printers::PrintersChannel;
using Bytes = std::vector<std::uint8_t>;

class PrintersChannelTest : public ::testing::Test {
 protected:
  // Three printers cover the cases: one that takes jobs, one flagged offline, and one that is not
  // offline yet still gets its print calls refused. The second argument names the default printer.
  std::shared_ptr<FakePrinterBackend> backend = std::make_shared<FakePrinterBackend>(
      std::vector<FakePrinterBackend::Printer>{{"Ready"}, {"Offline", true}, {"Closed", false, false}}, "Ready");
  std::atomic<int> started{0};
  // Counts the jobs it starts; `startable` false makes starting fail, `throwing` throw.
  bool startable = true;
  bool throwing = false;
  // Members are built in declaration order, so the channel must stay below the backend it is
  // given. The starter captures this and reads the flags when a worker is wanted, so a test can
  // flip them after construction.
  PrintersChannel channel{backend, [this](std::function<void()> job) {
                            // Both failures leave before the count, so started holds just the jobs
                            // handed on to a real thread.
                            if (throwing) throw std::runtime_error("no thread");
                            if (!startable) return false;
                            ++started;
                            return runner::printers::startDetachedThread(std::move(job));
                          }};

  MethodReply call(const std::string& method, ChannelValue arguments = nullptr) {
    return callOn(channel, method, std::move(arguments));
  }
  // Static and given its channel, so that a test can also query a channel with another backend.
  // The call is a local that dies on return, so whatever outlives the reply must own its data.
  static MethodReply callOn(const PrintersChannel& on, const std::string& method, ChannelValue arguments = nullptr) {
    const MethodCall call{method, std::move(arguments)};
    return testsupport::replyOf([&](platform::MethodResult result) { on.handlePrintersCall(call, std::move(result)); });
  }
};

TEST_F(PrintersChannelTest, MalformedArgumentsGetTheErrorOfTheirFirstFault) {
  struct Case {
    const char* method;
    ChannelValue arguments;
    const char* message;
  };
  // The faults rank in a fixed order: arguments that are no map, then a missing key where both are
  // needed, then a wrong type. A null printerName counts as present, so it gets the type error. An
  // empty map for isPrinterOffline has no separate missing-key message and gets the type error
  // too.
  const std::vector<Case> cases = {
      {"isPrinterOffline", nullptr, "Expected a map with printerName"},
      {"isPrinterOffline", ChannelValue::array({"Ready"}), "Expected a map with printerName"},
      {"isPrinterOffline", ChannelValue::object(), "printerName must be a string"},
      {"isPrinterOffline", {{"printerName", 5}}, "printerName must be a string"},
      {"printToPrinter", nullptr, "Expected a map with printerName and bytes"},
      {"printToPrinter", "Ready", "Expected a map with printerName and bytes"},
      {"printToPrinter", {{"printerName", "Ready"}}, "Missing printerName or bytes"},
      {"printToPrinter", {{"bytes", ChannelValue::array({27})}}, "Missing printerName or bytes"},
      // The name is checked before the bytes.
      {"printToPrinter", {{"printerName", 7}, {"bytes", "x"}}, "printerName must be a string"},
      {"printToPrinter", {{"printerName", "Ready"}, {"bytes", "\x1b@"}}, "bytes must be a list or Uint8List"},
      {"printToPrinter", {{"printerName", "Ready"}, {"bytes", 27}}, "bytes must be a list or Uint8List"},
      {"printToPrinter", {{"printerName", "Ready"}, {"bytes", {{"0", 27}}}}, "bytes must be a list or Uint8List"},
      {"printTextToPrinter", nullptr, "Expected a map with printerName and text"},
      {"printTextToPrinter", ChannelValue::array(), "Expected a map with printerName and text"},
      {"printTextToPrinter", {{"text", "hola"}}, "Missing printerName or text"},
      {"printTextToPrinter", {{"printerName", "Ready"}, {"text", 5}}, "printerName and text must be strings"},
      {"printTextToPrinter", {{"printerName", nullptr}, {"text", "hola"}}, "printerName and text must be strings"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.arguments.dump());
    const MethodReply reply = call(c.method, c.arguments);
    EXPECT_EQ(reply.kind, MethodReply::Kind::Error);
    EXPECT_EQ(reply.errorCode, "invalid_arguments");
    EXPECT_EQ(reply.errorMessage, c.message);
    EXPECT_TRUE(reply.errorDetails.is_null());
  }
  // Arguments are rejected before a worker is started or a printer opened, so both counts are
  // still zero after the whole table.
  EXPECT_EQ(backend->openCount(), 0);
  EXPECT_EQ(started, 0);
}

TEST_F(PrintersChannelTest, OnlyTheFiveMethodsAreImplemented) {
  // Method names match exactly, case included: two of these differ from a real method by capital
  // letters alone, and an empty name is just another unknown one.
  for (const char* method : {"printPdf", "GetInstalledPrinters", "getinstalledprinters", ""}) {
    EXPECT_EQ(call(method, ChannelValue::object()).kind, MethodReply::Kind::NotImplemented) << method;
  }
}

TEST_F(PrintersChannelTest, ListsThePrintersAndTheDefaultIgnoringArguments) {
  const MethodReply list = call("getInstalledPrinters", {{"unused", 1}});
  ASSERT_EQ(list.kind, MethodReply::Kind::Success);
  EXPECT_EQ(list.value, ChannelValue::array({"Ready", "Offline", "Closed"}));
  EXPECT_EQ(call("getDefaultPrinter", "unused").value, "Ready");

  // With no printers and no default, both calls still succeed: the list is empty and the default
  // is null, not an error.
  PrintersChannel none(std::make_shared<FakePrinterBackend>());
  EXPECT_EQ(callOn(none, "getInstalledPrinters").value, ChannelValue::array());
  const MethodReply noDefault = callOn(none, "getDefaultPrinter");
  EXPECT_EQ(noDefault.kind, MethodReply::Kind::Success);
  EXPECT_TRUE(noDefault.value.is_null());
}

TEST_F(PrintersChannelTest, OfflineUnlessAKnownPrinterIsReady) {
  // A name the backend does not know, the empty one included, counts as offline, so false is a
  // positive statement that the printer was found and is ready.
  const std::vector<std::pair<const char*, bool>> cases = {
      {"Ready", false}, {"Offline", true}, {"Unknown", true}, {"", true}};
  for (const auto& [name, offline] : cases) {
    const MethodReply reply = call("isPrinterOffline", {{"printerName", name}});
    EXPECT_EQ(reply.kind, MethodReply::Kind::Success);
    EXPECT_EQ(reply.value, offline) << name;
  }
}

TEST_F(PrintersChannelTest, RawJobTakesByteArraysWholeAndTheLowBitsOfListIntegers) {
  struct Case {
    const char* what;
    ChannelValue bytes;
    Bytes expected;
  };
  // List integers keep their low eight bits: 256 is 0x100 and becomes 0, while -1 becomes 255.
  // Elements of other types are dropped, not turned into zeros, so the six-element list yields {1,
  // 3}. A list with nothing usable still makes a job, with no bytes.
  const std::vector<Case> cases = {
      {"integers", {27, 64, 256, -1}, {27, 64, 0, 255}},
      {"byte array", ChannelValue::binary({0, 27, 64, 255}), {0, 27, 64, 255}},
      {"other elements skipped", {1, 2.5, true, nullptr, "x", 3}, {1, 3}},
      {"texts only: an empty job", {"27", "64"}, {}},
      {"empty list", ChannelValue::array(), {}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    const MethodReply reply = call("printToPrinter", {{"printerName", "Ready"}, {"bytes", cases[i].bytes}});
    ASSERT_EQ(reply.kind, MethodReply::Kind::Success);
    EXPECT_EQ(reply.value, true);
    // The backend keeps the jobs of earlier rows, so row i waits for i + 1 of them. Without the
    // wait, back() could be the previous row's job, as the reply can come before the job is done.
    ASSERT_TRUE(backend->waitForJobs(i + 1));
    const FakePrinterBackend::Job job = backend->jobs().back();
    EXPECT_EQ(job.printer, "Ready");
    EXPECT_FALSE(job.isText);
    EXPECT_EQ(job.bytes, cases[i].expected);
  }
}

TEST_F(PrintersChannelTest, TextJobGoesToItsPrinter) {
  // The text holds line breaks, a tab and a two-byte UTF-8 letter, which must all arrive
  // unchanged.
  const std::string text = "TICKET 001\nCaf\xc3\xa9\t2,50\n";
  EXPECT_EQ(call("printTextToPrinter", {{"printerName", "Ready"}, {"text", text}}).value, true);
  ASSERT_TRUE(backend->waitForJobs(1));
  EXPECT_TRUE(backend->jobs()[0].isText);
  EXPECT_EQ(backend->jobs()[0].text, text);
}

TEST_F(PrintersChannelTest, NoJobStartsWhenThePrinterIsNotReadyOrTheTextIsEmpty) {
  for (const char* name : {"Offline", "Closed", "Unknown", ""}) {
    EXPECT_EQ(call("printToPrinter", {{"printerName", name}, {"bytes", ChannelValue::array({27})}}).value, false) << name;
    EXPECT_EQ(call("printTextToPrinter", {{"printerName", name}, {"text", "x"}}).value, false) << name;
  }
  // Taken after the loop, because the refused calls above may have opened printers; the comparison
  // then covers the empty text alone.
  const int opensBefore = backend->openCount();
  EXPECT_EQ(call("printTextToPrinter", {{"printerName", "Ready"}, {"text", ""}}).value, false);
  EXPECT_EQ(backend->openCount(), opensBefore) << "an empty text must not open the printer";
  // Wait first: a job started by mistake might not have reached the backend yet, and the empty
  // list would prove nothing.
  EXPECT_TRUE(runner::printers::waitForRunningJobs(std::chrono::seconds(5)));
  EXPECT_TRUE(backend->jobs().empty());
}

TEST_F(PrintersChannelTest, WithoutAWorkerEachCallGetsTheReplyOfAnUnansweredPrintSystem) {
  startable = false;
  EXPECT_EQ(call("getInstalledPrinters").value, ChannelValue::array());
  EXPECT_TRUE(call("getDefaultPrinter").value.is_null());
  // Even the ready printer is reported offline here, since no worker could ask about it; the two
  // print calls likewise answer false instead of an error.
  EXPECT_EQ(call("isPrinterOffline", {{"printerName", "Ready"}}).value, true);
  EXPECT_EQ(call("printToPrinter", {{"printerName", "Ready"}, {"bytes", ChannelValue::array({27})}}).value, false);
  EXPECT_EQ(call("printTextToPrinter", {{"printerName", "Ready"}, {"text", "x"}}).value, false);
  EXPECT_EQ(backend->openCount(), 0);
}

TEST_F(PrintersChannelTest, AWorkerThatCannotStartGivesItsPlaceBack) {
  for (const bool throws : {false, true}) {
    startable = false;
    throwing = throws;
    // Runs kMaxWorkers + 1 times, so that failed starts which kept their place would use up every
    // place. A failed start and a full channel both reply true, which is why the call after the
    // loop, expecting false, is the one that tells them apart.
    for (int i = 0; i <= PrintersChannel::kMaxWorkers; ++i) {
      EXPECT_EQ(call("isPrinterOffline", {{"printerName", "Ready"}}).value, true) << i;
    }
    startable = true;
    throwing = false;
    EXPECT_EQ(call("isPrinterOffline", {{"printerName", "Ready"}}).value, false) << "a place is left for a worker";
  }
}

TEST_F(PrintersChannelTest, RunningJobsOwnTheirDataAfterTheCallIsGoneAndCanBeAwaited) {
  backend->setGateOpen(false);  // jobs wait until the calls and their values are gone
  Bytes payload(64 * 1024);
  // The pattern runs through all 256 byte values before it repeats, wrapping on the way: index 37
  // gives 259, stored as 3. Shifted or overwritten data would therefore show in the comparison.
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(i * 7);
  const std::string name = "Ready";
  const std::string text(4096, 'x');
  {
    // Held by pointers in an inner block, so the calls and their argument values are destroyed
    // while the gate is still shut. A job that merely referred to them would read freed memory
    // once it opens.
    auto raw = std::make_unique<MethodCall>(
        MethodCall{"printToPrinter", {{"printerName", name}, {"bytes", ChannelValue::binary(payload)}}});
    auto plain = std::make_unique<MethodCall>(MethodCall{"printTextToPrinter", {{"printerName", name}, {"text", text}}});
    // Both replies come while both jobs still wait: the reply means started.
    for (const MethodCall* sent : {raw.get(), plain.get()}) {
      EXPECT_EQ(testsupport::replyOf([&](platform::MethodResult r) { channel.handlePrintersCall(*sent, r); }).value,
                true);
    }
  }
  EXPECT_TRUE(backend->jobs().empty());
  // With the gate shut the jobs cannot finish, so this short wait has to run out and report false.
  EXPECT_FALSE(runner::printers::waitForRunningJobs(std::chrono::milliseconds(50)));
  backend->setGateOpen(true);
  EXPECT_TRUE(runner::printers::waitForRunningJobs(std::chrono::seconds(5)));
  ASSERT_TRUE(backend->waitForJobs(2));
  // The two jobs run independently and may arrive in either order, so they are told apart by kind,
  // not by position.
  for (const FakePrinterBackend::Job& job : backend->jobs()) {
    EXPECT_EQ(job.printer, name);
    if (job.isText) {
      EXPECT_EQ(job.text, text);
    } else {
      EXPECT_EQ(job.bytes, payload);
    }
  }
}

// The replies of calls answered from workers, in the order the calls were made.
class Replies {
 public:
  // Reserves the slot when the call is made, so a late reply still lands at its call's index. The
  // lock is released on return, so a reply given at once on the same thread can take it. The
  // callback captures this, so the object must outlive the last reply.
  platform::MethodResult add() {
    std::lock_guard lock(_mutex);
    const std::size_t index = _replies.size();
    _replies.emplace_back();
    return platform::MethodResult([this, index](MethodReply reply) {
      std::lock_guard lock(_mutex);
      _replies[index] = std::move(reply);
    });
  }
  // Returns a copy made under the lock, as workers may be writing; an empty optional means no
  // reply yet. An index that was not reserved throws.
  std::optional<MethodReply> at(std::size_t index) const {
    std::lock_guard lock(_mutex);
    return _replies.at(index);
  }

 private:
  mutable std::mutex _mutex;
  std::deque<std::optional<MethodReply>> _replies;
};

TEST(PrintersChannelOnAHungPrintSystem, OnlyAFewCallsWaitForItAndTheOthersAreAnsweredAtOnce) {
  struct Case {
    const char* method;
    ChannelValue arguments;
    ChannelValue reply;  // the print system's once it answers, or the one given at once
  };
  // The first kMaxWorkers calls wait for the print system; the ones after
  // them get what an unanswered print system gives.
  const std::vector<Case> cases = {
      {"getInstalledPrinters", nullptr, ChannelValue::array({"vx_ready"})},
      {"getDefaultPrinter", nullptr, "vx_ready"},
      {"isPrinterOffline", {{"printerName", "vx_ready"}}, false},
      {"printTextToPrinter", {{"printerName", "vx_ready"}, {"text", "x"}}, true},
      {"printToPrinter", {{"printerName", "vx_ready"}, {"bytes", ChannelValue::binary({27})}}, false},
      {"isPrinterOffline", {{"printerName", "vx_ready"}}, true},
      {"getInstalledPrinters", nullptr, ChannelValue::array()},
  };
  // Rows 0 to 3 take the four places and rows 4 to 6 find none. isPrinterOffline appears on both
  // sides: false in row 2, once the print system answers, and true in row 5, given at once.
  static_assert(PrintersChannel::kMaxWorkers == 4, "the table holds four waiting calls");
  auto printSystem = std::make_shared<runnertest::HungPrintSystem>();
  runnertest::JoinableWorkers workers;
  const PrintersChannel channel(printSystem, workers.starter());
  Replies replies;
  for (const Case& c : cases) channel.handlePrintersCall({c.method, c.arguments}, replies.add());
  EXPECT_EQ(workers.started(), PrintersChannel::kMaxWorkers);
  // Checked before the release, while the waiting calls cannot have been answered.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const bool waits = i < std::size_t(PrintersChannel::kMaxWorkers);
    EXPECT_EQ(replies.at(i).has_value(), !waits) << i << " " << cases[i].method;
  }

  // The release must come before the join, or the join would wait for workers that are still held.
  printSystem->release();
  workers.join();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    ASSERT_TRUE(replies.at(i)) << i;
    EXPECT_EQ(replies.at(i)->value, cases[i].reply) << i << " " << cases[i].method;
  }
  // Two print calls were made, but the one in row 4 was answered false for lack of a place and
  // must not print later.
  EXPECT_EQ(printSystem->jobs().size(), 1u);
  // Once the print system let them go, their places are free again.
  EXPECT_EQ(testsupport::replyOf([&](platform::MethodResult result) {
              channel.handlePrintersCall({"getDefaultPrinter", nullptr}, std::move(result));
            }).value,
            "vx_ready");
  EXPECT_EQ(workers.started(), PrintersChannel::kMaxWorkers + 1);
}

TEST(PrintersChannelOnAHungPrintSystem, APrintCallWhoseCallerStoppedWaitingStartsNoJob) {
  for (const bool stopped : {false, true}) {
    SCOPED_TRACE(stopped ? "the caller stopped waiting" : "the caller waits");
    auto printSystem = std::make_shared<runnertest::HungPrintSystem>();
    runnertest::JoinableWorkers workers;
    const PrintersChannel channel(printSystem, workers.starter());
    std::optional<MethodReply> reply;
    // The callback writes reply without a lock, which works because the test reads it after the
    // workers are joined. The test keeps its own result so that it can stop the wait below.
    const platform::MethodResult result([&reply](MethodReply r) { reply = std::move(r); });
    channel.handlePrintersCall({"printTextToPrinter", {{"printerName", "vx_ready"}, {"text", "ticket"}}}, result);
    // The module's time-out, while the print system still holds the call.
    if (stopped) {
      EXPECT_TRUE(result.waiter().stopWaiting(MethodReply::error("timeout", "no reply in time")));
    }
    printSystem->release();
    workers.join();
    ASSERT_TRUE(reply);
    // The time-out error must stand: the worker's later answer may not replace it.
    EXPECT_EQ(reply->kind, stopped ? MethodReply::Kind::Error : MethodReply::Kind::Success);
    // A caller already told that the call failed must not have its ticket printed afterwards.
    EXPECT_EQ(printSystem->jobs().size(), stopped ? 0u : 1u);
    EXPECT_TRUE(runner::printers::waitForRunningJobs(std::chrono::seconds(0)));
  }
}

TEST(PrintersChannelRegistry, TheFirstRegisteredChannelAnswersForTheRun) {
  auto& registry = platform::ChannelRegistry::instance();
  // The registry is shared by the whole process, so a handler left there would make the first
  // registration below fail.
  registry.removeHandler(runner::printers::kPrintersChannelName);
  auto first = std::make_shared<FakePrinterBackend>(std::vector<FakePrinterBackend::Printer>{{"First"}}, "First");
  auto second = std::make_shared<FakePrinterBackend>(std::vector<FakePrinterBackend::Printer>{{"Second"}}, "Second");
  EXPECT_TRUE(runner::printers::registerPrintersChannel(first));
  EXPECT_FALSE(runner::printers::registerPrintersChannel(second));
  const MethodReply reply = testsupport::replyOf([&](platform::MethodResult result) {
    // The channel name is spelled out instead of using the constant, so changing the constant
    // fails this test.
    EXPECT_TRUE(registry.call("vextoradesktop/windows_printers", {"getDefaultPrinter", nullptr}, result));
  });
  EXPECT_EQ(reply.value, "First");
  // Leaves the registry without this handler for whatever test runs next in the process.
  registry.removeHandler(runner::printers::kPrintersChannelName);
}

}  // namespace
