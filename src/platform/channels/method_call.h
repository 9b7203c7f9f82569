#pragma once

// One call on a named channel and its reply, in the values the standard
// method codec carries: null, booleans, integers, doubles, texts, lists,
// maps and byte arrays (JSON binary values).
#include <nlohmann/json.hpp>

#include <string>

namespace platform {

using ChannelValue = nlohmann::ordered_json;

struct MethodCall {
  std::string method;
  ChannelValue arguments;  // null when the call has none
};

struct MethodReply {
  enum class Kind { Success, Error, NotImplemented };

  Kind kind = Kind::NotImplemented;
  ChannelValue value;          // the result of a success
  std::string errorCode;       // an error's code, e.g. "invalid_arguments"
  std::string errorMessage;
  ChannelValue errorDetails;

  static MethodReply success(ChannelValue result = nullptr) {
    MethodReply reply;
    reply.kind = Kind::Success;
    reply.value = std::move(result);
    return reply;
  }
  static MethodReply error(std::string code, std::string message, ChannelValue details = nullptr) {
    MethodReply reply;
    reply.kind = Kind::Error;
    reply.errorCode = std::move(code);
    reply.errorMessage = std::move(message);
    reply.errorDetails = std::move(details);
    return reply;
  }
  static MethodReply notImplemented() { return MethodReply{}; }
};

}  // namespace platform
