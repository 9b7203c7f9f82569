#include "platform/channels/channel_registry.h"
#include "platform/method_channel.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace {

using platform::ChannelRegistry;
using platform::ChannelValue;
using platform::MethodChannel;
using platform::MethodReply;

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

}  // namespace
