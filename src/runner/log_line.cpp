#include "runner/log_line.h"

#include "platform/channels/channel_registry.h"
#include "platform/channels/log_channel.h"

#include <cstdio>

namespace runner {

void logLine(const std::string& line) {
  const bool taken = platform::ChannelRegistry::instance().call(
      platform::kLogChannel, platform::MethodCall{"line", line}, platform::MethodResult([](platform::MethodReply) {}));
  if (taken) return;
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

}  // namespace runner
