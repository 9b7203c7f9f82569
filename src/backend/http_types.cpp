/*
 * Implements the header list and the failure that HTTP requests carry. Header lookups scan the
 * list and ignore case, and entries are added here only through set, which keeps each name single;
 * merging relies on that. A failure composes its text once, at construction, from its kind, status
 * and message.
 */
#include "http_types.h"

#include <algorithm>

namespace backend {

Headers::Headers(std::initializer_list<std::pair<QString, QString>> entries) {
  // Going through set settles duplicates: {"Accept", "a"}, {"accept", "b"} leaves one entry,
  // "Accept" with value "b".
  for (const auto& [name, value] : entries) set(name, value);
}

std::vector<std::pair<QString, QString>>::iterator Headers::find(const QString& name) {
  return std::find_if(_entries.begin(), _entries.end(),
                      [&](const auto& e) { return e.first.compare(name, Qt::CaseInsensitive) == 0; });
}

std::vector<std::pair<QString, QString>>::const_iterator Headers::find(const QString& name) const {
  return std::find_if(_entries.begin(), _entries.end(),
                      [&](const auto& e) { return e.first.compare(name, Qt::CaseInsensitive) == 0; });
}

void Headers::set(const QString& name, const QString& value) {
  // A replaced entry keeps its place and the spelling it was first added with.
  if (auto it = find(name); it != _entries.end()) {
    it->second = value;
  } else {
    _entries.emplace_back(name, value);
  }
}

void Headers::remove(const QString& name) {
  _entries.erase(std::remove_if(_entries.begin(), _entries.end(),
                                [&](const auto& e) { return e.first.compare(name, Qt::CaseInsensitive) == 0; }),
                 _entries.end());
}

bool Headers::contains(const QString& name) const { return find(name) != _entries.end(); }

std::optional<QString> Headers::value(const QString& name) const {
  auto it = find(name);
  if (it == _entries.end()) return std::nullopt;
  return it->second;
}

Headers Headers::merged(const Headers& over) const {
  // Works on a copy, so neither side changes. Defaults A=1, B=2 merged with b=3, C=4 give A=1,
  // B=3, C=4; an empty value also replaces a default.
  Headers result = *this;
  for (const auto& [name, value] : over._entries) result.set(name, value);
  return result;
}

bool isJsonContentType(const QString& contentType) {
  // A substring test, so "application/json; charset=utf-8" and "application/problem+json" both
  // count, while an empty type does not.
  return contentType.contains(QStringLiteral("json"), Qt::CaseInsensitive);
}

QString failureKindName(FailureKind kind) {
  switch (kind) {
    case FailureKind::ConnectionTimeout: return QStringLiteral("connectionTimeout");
    case FailureKind::SendTimeout: return QStringLiteral("sendTimeout");
    case FailureKind::ReceiveTimeout: return QStringLiteral("receiveTimeout");
    case FailureKind::BadCertificate: return QStringLiteral("badCertificate");
    case FailureKind::BadResponse: return QStringLiteral("badResponse");
    case FailureKind::Cancel: return QStringLiteral("cancel");
    case FailureKind::ConnectionError: return QStringLiteral("connectionError");
    case FailureKind::Unknown: return QStringLiteral("unknown");
  }
  return QStringLiteral("unknown");
}

// _what comes from toString, which reads the kind, response and message, so the class must declare
// it after them: members are initialised in declaration order, not in this list's.
HttpFailure::HttpFailure(FailureKind kind, RequestOptions request, std::optional<Response> response, QString message,
                         bool requestSent)
    : _kind(kind),
      _request(std::move(request)),
      _response(std::move(response)),
      _message(std::move(message)),
      _requestSent(requestSent),
      _what(toString().toStdString()) {}

QString HttpFailure::toString() const {
  QString text = QStringLiteral("HttpFailure [") + failureKindName(_kind) + QStringLiteral("]");
  // An answer with status 404 and message "HTTP 404" reads "HttpFailure [badResponse] status 404:
  // HTTP 404"; a time-out without an answer has no status part.
  if (_response) text += QStringLiteral(" status ") + QString::number(_response->statusCode);
  if (!_message.isEmpty()) text += QStringLiteral(": ") + _message;
  return text;
}

}  // namespace backend
