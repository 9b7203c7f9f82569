#include "response_shapes.h"

#include "platform/json_nesting.h"

namespace backend::shapes {
namespace {

Json mapItems(const Json& list, bool keepNonMaps) {
  Json result = Json::array();
  for (const auto& item : list) {
    if (item.is_object()) {
      result.push_back(item);
    } else if (keepNonMaps) {
      result.push_back(Json::object());
    }
  }
  return result;
}

QString messageFromBody(const Json& body, int status) {
  const QString httpStatus = QStringLiteral("HTTP ") + QString::number(status);
  if (body.is_string()) {
    const Json decoded = platform::parseJson(body.get_ref<const std::string&>());
    if (decoded.is_object()) {
      for (const char* key : {"message", "msg"}) {
        if (decoded.contains(key)) return jsonText(decoded.at(key));
      }
      return jsonText(decoded);
    }
    return toQString(body.get<std::string>());
  }
  if (body.is_object()) {
    for (const char* key : {"message", "msg", "error"}) {
      if (body.contains(key)) {
        const Json& value = body.at(key);
        return value.is_null() ? httpStatus : jsonText(value);
      }
    }
    return jsonText(body);
  }
  if (body.is_array()) {
    QStringList items;
    for (const auto& item : body) items << jsonText(item);
    return items.join(QStringLiteral("; "));
  }
  return jsonText(body);
}

}  // namespace

Json tryParseJsonIfString(const Json& value) {
  if (!value.is_string()) return value;
  Json decoded = platform::parseJson(value.get_ref<const std::string&>());
  return decoded.is_discarded() ? value : decoded;
}

Json parseResponseToMap(const std::optional<Json>& body) {
  if (!body) return Json::object();
  const Json value = tryParseJsonIfString(*body);
  if (value.is_object()) return value;
  if (value.is_array() && !value.empty() && value.front().is_object()) return value.front();
  return Json::object();
}

Json listFormA(const std::optional<Json>& body) {
  if (!body) return Json::array();
  const Json value = tryParseJsonIfString(*body);
  if (value.is_array()) return mapItems(value, true);
  if (value.is_object()) {
    for (const char* key : {"registros", "data"}) {
      if (value.contains(key) && value.at(key).is_array()) return mapItems(value.at(key), true);
    }
    return Json::array({value});
  }
  return Json::array();
}

Json listFormB(const std::optional<Json>& body) {
  if (!body) return Json::array();
  const Json value = tryParseJsonIfString(*body);
  if (value.is_object() && value.contains("registros") && value.at("registros").is_array()) {
    return mapItems(value.at("registros"), false);
  }
  if (value.is_array()) return mapItems(value, false);
  return Json::array();
}

Json listFormC(const std::optional<Json>& body) {
  if (body && body->is_object() && body->contains("cias") && body->at("cias").is_array()) {
    return mapItems(body->at("cias"), false);
  }
  return Json::array();
}

TransportError handleTransportError(const HttpFailure& failure) {
  if (!failure.response()) return NetworkException(failureKindName(failure.kind()));
  const Response& response = *failure.response();
  const int status = response.statusCode > 0 ? response.statusCode : -1;
  QString message;
  try {
    if (!response.data) {
      message = QStringLiteral("HTTP %1 - empty response").arg(status);
    } else {
      message = messageFromBody(*response.data, status);
    }
  } catch (...) {
    message = failure.message().isEmpty() ? QStringLiteral("HTTP ") + QString::number(status) : failure.message();
  }
  return ApiException(message, status);
}

QString transportErrorText(const TransportError& error) {
  return std::visit([](const auto& e) { return e.toString(); }, error);
}

void raise(const TransportError& error) {
  std::visit([](const auto& e) { throw e; }, error);
  throw std::logic_error("unreachable");
}

}  // namespace backend::shapes
