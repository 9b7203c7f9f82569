#pragma once

#include <QString>

#include <exception>
#include <optional>

namespace backend {

// Writes "[SYNC SERVICE] " followed by `text`.
void syncLog(const QString& text);
// The line of a record the back end accepted while its new state could not
// be stored (`record`: "Venta 5 aceptada"); it is not posted again, and its
// state is stored as soon as the database takes it (db::KeptStates).
void syncLogAcceptedUnstored(const QString& record, std::exception_ptr failure);

// The text form of a failure (what() of a standard exception).
QString failureText(std::exception_ptr failure);
// The failure, a line break and what stands for its trace here: its type.
QString failureWithTrace(std::exception_ptr failure);

// True when `failure` is an E.
template <class E>
bool failureIs(std::exception_ptr failure) {
  try {
    if (failure) std::rethrow_exception(failure);
  } catch (const E&) {
    return true;
  } catch (...) {
  }
  return false;
}

// True when `failure` is a failure of the HTTP client (backend::HttpFailure).
bool isHttpFailure(std::exception_ptr failure);
// The status of the answer that an HTTP-client failure carries, or none.
std::optional<int> httpFailureStatus(std::exception_ptr failure);

}  // namespace backend
