#pragma once

// Reading the answers of the three uploads.
#include "backend/http_types.h"

#include <QString>

#include <optional>

namespace backend {

// The JSON object of an upload answer. An object is taken as it is; with
// `decodeText`, a text (trimmed) is decoded and must give an object. Anything
// else fails with FormatException "Unexpected sync response".
Json uploadAnswerObject(const Response& response, bool decodeText);

// The text of `key` in `object`: absent or null gives none; a text as it is,
// any other value in its text form.
std::optional<QString> answerText(const Json& object, const char* key);

// "success" is the boolean true (and, with `acceptText`, the text "true").
bool answerAccepted(const Json& object, bool acceptText);

// An answer with status 200 and a body (the uploads treat anything else as not sent).
bool answeredWithBody(const Response& response);

}  // namespace backend
