/*
 * Interprets what the back end answered to an upload: it extracts the JSON object, reads its
 * fields and decides whether the record was accepted. For a failed post it also tells whether an
 * answer arrived at all and whether that answer was stored.
 */
#include "backend/sync/upload_answer.h"

#include "backend/api_exception.h"
#include "backend/json_text.h"
#include "backend/sync/format_exception.h"
#include "platform/json_nesting.h"

namespace backend {

Json uploadAnswerObject(const Response& response, bool decodeText) {
  const Json* body = response.data ? &*response.data : nullptr;
  if (body && body->is_object()) return *body;
  if (decodeText && body && body->is_string()) {
    const QString text = QString::fromStdString(body->get<std::string>()).trimmed();
    // Handles an object sent as JSON text: the string "{\"success\":true}" is decoded to an
    // object, while "[1]" decodes to an array and ends in the exception below.
    Json decoded = platform::parseJson(text.toStdString());  // not JSON: a format failure too
    if (decoded.is_object()) return decoded;
  }
  throw FormatException(QStringLiteral("Unexpected sync response"));
}

std::optional<QString> answerText(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::nullopt;
  if (it->is_string()) return QString::fromStdString(it->get<std::string>());
  return jsonText(*it);
}

bool answerAccepted(const Json& object, bool acceptText) {
  auto it = object.find("success");
  if (it == object.end()) return false;
  if (it->is_boolean()) return it->get<bool>();
  return acceptText && it->is_string() && it->get<std::string>() == "true";
}

bool answeredWithBody(const Response& response) { return response.statusCode == 200 && response.hasBody(); }

platform::ProgramQuit::Ending failedPostEnding(const std::exception_ptr& failure, bool stored) {
  using Ending = platform::ProgramQuit::Ending;
  try {
    if (failure) std::rethrow_exception(failure);
  } catch (const HttpFailure& e) {
    if (!e.response()) return Ending::noAnswer;
  } catch (const NetworkException&) {
    return Ending::noAnswer;
  } catch (...) {
  }
  // Reached with no failure, with an HttpFailure that carries a response, or with any other
  // exception: these count as answered, so only `stored` decides.
  return stored ? Ending::answerStored : Ending::answerNotStored;
}

}  // namespace backend
