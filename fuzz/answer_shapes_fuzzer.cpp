// Back-end answers: a body as the HTTP client hands it over (JSON within the
// nesting bound, else its text), brought into the fixed shapes, turned into
// failure messages, read as an upload answer and as an update manifest.
#include "fuzz_input.h"

#include "backend/json_text.h"
#include "backend/response_shapes.h"
#include "backend/sync/sync_error_text.h"
#include "backend/sync/upload_answer.h"
#include "backend/update_checker.h"

#include <stdexcept>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace shapes = backend::shapes;
  const fuzz::Input input{data, size};
  const std::optional<backend::Json> body = size ? std::optional(input.json()) : std::nullopt;

  (void)shapes::parseResponseToMap(body);
  (void)shapes::listFormA(body);
  (void)shapes::listFormB(body);
  (void)shapes::listFormC(body);
  if (body) (void)backend::jsonText(shapes::tryParseJsonIfString(*body));

  backend::Response response;
  response.statusCode = 500;
  response.data = body;
  response.bytes = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
  const backend::HttpFailure failure(backend::FailureKind::BadResponse, {}, response, QStringLiteral("HTTP 500"), true);
  (void)shapes::transportErrorText(shapes::handleTransportError(failure));
  (void)backend::friendlySyncError(std::make_exception_ptr(failure));

  response.statusCode = 200;
  for (const bool decodeText : {false, true}) {
    try {
      const backend::Json answer = backend::uploadAnswerObject(response, decodeText);
      (void)backend::answerAccepted(answer, decodeText);
      (void)backend::sanitizeSyncError(backend::answerText(answer, "mensaje"));
      (void)backend::answerText(answer, "documento");
    } catch (const std::exception&) {
      // Not an upload answer: the upload marks the record for a retry.
    }
  }
  try {
    const backend::Json manifest = backend::UpdateChecker::_platformPayload(backend::UpdateChecker::_asMap(body));
    if (manifest.contains("version")) {
      (void)backend::UpdateChecker::_isNewer(backend::jsonText(manifest.at("version")), QStringLiteral("1.0.2"));
    }
  } catch (const std::runtime_error&) {
    // A manifest that is not JSON: the check reports it and goes on.
  }
  return 0;
}
