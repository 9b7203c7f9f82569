#include "platform/channels/channel_registry.h"
#include "platform/method_channel.h"
#include "support/run_task.h"

#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

namespace {

using platform::ChannelRegistry;
using platform::ChannelValue;
using platform::MethodChannel;
using platform::MethodReply;

// The code of the error reply that ends `call`; empty when it ends with a value.
QString errorCode(QCoro::Task<ChannelValue> call) {
  try {
    testsupport::runTask(std::move(call));
  } catch (const platform::PlatformException& error) {
    return error.code();
  }
  return {};
}

class MethodChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ChannelRegistry::instance().setHandler("test/channel", [](const platform::MethodCall& call) {
      if (call.method == "echo") return MethodReply::success(call.arguments);
      if (call.method == "refuse") return MethodReply::error("invalid_arguments", "Expected a map", ChannelValue{1});
      if (call.method == "explode") throw std::runtime_error("boom");
      return MethodReply::notImplemented();
    });
  }
  void TearDown() override { ChannelRegistry::instance().removeHandler("test/channel"); }

  MethodChannel channel{QStringLiteral("test/channel")};
};

TEST_F(MethodChannelTest, RepliesReachTheCallerAsValuesOrExceptions) {
  const ChannelValue bytes = ChannelValue::binary({0x1b, 0x40});
  EXPECT_EQ(testsupport::runTask(channel.invokeMethod("echo", ChannelValue{{"bytes", bytes}})),
            (ChannelValue{{"bytes", bytes}}));

  try {
    testsupport::runTask(channel.invokeMethod("refuse"));
    FAIL() << "an error reply must throw";
  } catch (const platform::PlatformException& error) {
    EXPECT_EQ(error.code(), "invalid_arguments");
    EXPECT_EQ(error.message(), "Expected a map");
    EXPECT_EQ(error.details(), ChannelValue{1});
  }
  try {
    testsupport::runTask(channel.invokeMethod("explode"));
    FAIL() << "a throwing handler must give an error reply";
  } catch (const platform::PlatformException& error) {
    EXPECT_EQ(error.message(), "boom");
  }
  EXPECT_THROW(testsupport::runTask(channel.invokeMethod("unknown")), platform::MissingPluginException);
  EXPECT_THROW(testsupport::runTask(MethodChannel(QStringLiteral("nobody/home")).invokeMethod("echo")),
               platform::MissingPluginException);
}

TEST(MethodChannelLater, AReplyFromAnotherThreadResumesTheCallerOnItsOwnThread) {
  auto& registry = ChannelRegistry::instance();
  registry.setHandler("test/later", platform::MethodHandler([](const platform::MethodCall& call, platform::MethodResult result) {
    if (call.method == "drop") return;  // no reply at all
    std::thread([call, result] {
      result.reply(MethodReply::success(call.arguments));
      result.reply(MethodReply::success("second"));  // only the first reply counts
    }).detach();
  }));
  const MethodChannel later(QStringLiteral("test/later"));
  QThread* resumedOn = nullptr;
  auto echo = [&]() -> QCoro::Task<ChannelValue> {
    auto calling = later.invokeMethod("echo", ChannelValue{{"a", 1}});
    ChannelValue value = co_await std::move(calling);
    resumedOn = QThread::currentThread();
    co_return value;
  };
  EXPECT_EQ(testsupport::runTask(echo()), (ChannelValue{{"a", 1}}));
  EXPECT_EQ(resumedOn, QThread::currentThread());
  EXPECT_EQ(errorCode(later.invokeMethod("drop")), "no_reply");
  registry.removeHandler("test/later");
}

TEST(MethodChannelTimeout, ACallEndsWhenItsTimeOutPassesAndTheHandlerLearnsItsReplyCameTooLate) {
  auto& registry = ChannelRegistry::instance();
  std::optional<platform::MethodResult> held;
  registry.setHandler("test/slow",
                      platform::MethodHandler([&](const platform::MethodCall& call, platform::MethodResult result) {
                        if (call.method == "echo") result.reply(MethodReply::success(call.arguments));
                        if (call.method == "hold") held = result;
                        // "drop": the result goes unanswered
                      }));
  const MethodChannel slow(QStringLiteral("test/slow"), std::chrono::milliseconds(20));
  // Answered in time: the value, and the time-out goes with the call.
  EXPECT_EQ(testsupport::runTask(slow.invokeMethod("echo", ChannelValue{{"a", 1}})), (ChannelValue{{"a", 1}}));
  // Held past the time-out: the call fails, and the handler's answer counts no more.
  EXPECT_EQ(errorCode(slow.invokeMethod("hold")), "timeout");
  ASSERT_TRUE(held);
  EXPECT_TRUE(held->replied());
  EXPECT_FALSE(held->reply(MethodReply::success(true)));
  // The time-out does not keep a call open: a dropped result still answers "no_reply".
  const MethodChannel patient(QStringLiteral("test/slow"), std::chrono::hours(1));
  EXPECT_EQ(errorCode(patient.invokeMethod("drop")), "no_reply");
  registry.removeHandler("test/slow");
}

TEST(MethodChannelTimeout, TheTimeOutRunsFromTheCallEvenWhileTheHandlerIsSlowToTakeIt) {
  // A handler that is slow to take the call (as one whose worker thread is
  // slow to start on a busy machine): it starts a timer of this thread that
  // answers the call after twice the time-out, then takes as long again
  // before it holds the call. Counted from the call, the time-out is due
  // before that answer; counted from the handler's return, it would be due
  // after it.
  constexpr std::chrono::milliseconds kTimeOut(50);
  auto& registry = ChannelRegistry::instance();
  std::optional<platform::MethodResult> held;
  QTimer answer;
  answer.setSingleShot(true);
  answer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&answer, &QTimer::timeout, [&held] {
    if (held) held->reply(MethodReply::success(true));
  });
  registry.setHandler("test/busy",
                      platform::MethodHandler([&](const platform::MethodCall&, platform::MethodResult result) {
                        answer.start(2 * kTimeOut);
                        std::this_thread::sleep_for(2 * kTimeOut);
                        held = result;
                      }));
  const MethodChannel busy(QStringLiteral("test/busy"), kTimeOut);
  EXPECT_EQ(errorCode(busy.invokeMethod("hold")), "timeout");
  registry.removeHandler("test/busy");
}

}  // namespace
