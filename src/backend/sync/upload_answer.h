#pragma once

// Reading the answers of the three uploads.
#include "backend/http_types.h"
#include "platform/program_quit.h"

#include <QString>

#include <exception>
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

// How a post whose handling raised `failure` ended, as the program's quit
// tells it (platform::ProgramQuit::Hold::ended): with no answer when the
// request got none (HttpFailure without an answer: a time-out, a connection
// lost or refused; NetworkException); otherwise the back end answered, and
// `stored` says whether the state that answer gives the record is stored.
platform::ProgramQuit::Ending failedPostEnding(const std::exception_ptr& failure, bool stored);

}  // namespace backend
