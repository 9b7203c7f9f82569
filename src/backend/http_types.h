#pragma once

// The values that travel through the HTTP client and its interceptors.
#include "json_text.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <chrono>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace backend {

using Millis = std::chrono::milliseconds;

// The slowest a request may move: it fails when less than `bytes` went out
// (while its body is sent) or came in (while its answer is read) over the
// last `window`, or over the step's own time-out when that is longer (a
// pause the time-out allows never fails the rate). A slow line gets there
// however long the whole answer takes; a server that trickles its bytes does
// not. Zero in either field: no bound.
struct MinimumRate {
  qint64 bytes = 0;
  Millis window{0};
  bool bounds() const { return bytes > 0 && window.count() > 0; }
};

// Request or default headers: kept in insertion order, names compared without
// regard to letter case ("pKey" and "pkey" are one header).
class Headers {
 public:
  Headers() = default;
  Headers(std::initializer_list<std::pair<QString, QString>> entries);

  void set(const QString& name, const QString& value);  // replaces, keeping the first spelling's place
  void remove(const QString& name);
  bool contains(const QString& name) const;
  std::optional<QString> value(const QString& name) const;
  // Lays `over` on top of these headers.
  Headers merged(const Headers& over) const;
  const std::vector<std::pair<QString, QString>>& entries() const { return _entries; }

 private:
  std::vector<std::pair<QString, QString>>::iterator find(const QString& name);
  std::vector<std::pair<QString, QString>>::const_iterator find(const QString& name) const;
  std::vector<std::pair<QString, QString>> _entries;
};

enum class ResponseType { Json, Bytes, Plain };

// Cancels the requests that carry it: none is sent or repeated after, and a
// GET on its way ends at once. Any other request on its way runs to its
// answer: the back end may take it at any moment, and only the answer tells
// whether it did.
class CancelToken : public QObject {
  Q_OBJECT
 public:
  void cancel() {
    _cancelled = true;
    emit cancelled();
  }
  bool isCancelled() const { return _cancelled; }
  // Cancelled too when `other` is (at once when it already is).
  void follow(const CancelToken& other) {
    if (other.isCancelled()) {
      cancel();
    } else {
      connect(&other, &CancelToken::cancelled, this, &CancelToken::cancel);
    }
  }
 signals:
  void cancelled();

 private:
  bool _cancelled = false;
};

// Takes the body of a successful answer as it arrives, in place of the
// answer's bytes and decoded data, so that a large answer is never held whole.
class BodySink {
 public:
  virtual ~BodySink() = default;
  // An answer with a success status begins; a repeated request begins again.
  virtual void begin(const QString& contentType) = 0;
  virtual void write(const QByteArray& bytes) = 0;
  // False while the sink holds as much as it may take: the client then reads
  // no more of the answer (the rest waits on the line) until the sink calls
  // the function given to whenReady, on the client's thread. A sink that
  // never says false needs neither.
  virtual bool ready() const { return true; }
  // The client's function to call once ready() turns true again; an empty
  // one (the request ended) is never called.
  virtual void whenReady(std::function<void()> resume) { (void)resume; }
};

struct RequestOptions {
  QString method = QStringLiteral("GET");
  QString path;  // relative to the client's base address, or absolute
  std::vector<std::pair<QString, QString>> query;
  Headers headers;              // laid over the client's default headers
  std::optional<Json> body;     // sent as JSON
  ResponseType responseType = ResponseType::Json;
  std::map<QString, QVariant> extra;  // read by interceptors (e.g. "_retryCount")
  // Per-request time-outs; absent: the client's.
  std::optional<Millis> connectTimeout;
  std::optional<Millis> sendTimeout;
  std::optional<Millis> receiveTimeout;
  std::optional<MinimumRate> minimumRate;
  std::shared_ptr<CancelToken> cancelToken;
  // When set, a success answer's body goes there as it arrives (the response
  // then carries neither bytes nor data); other answers are read as usual.
  std::shared_ptr<BodySink> bodySink;

  // Filled by the client when the request is sent.
  QUrl url;
};

// Whether a Content-Type names JSON ("application/json;charset=UTF-8"): only
// such answers are decoded as JSON.
bool isJsonContentType(const QString& contentType);

struct Response {
  int statusCode = 0;
  std::optional<Json> data;  // decoded body: a map or list for JSON, a text otherwise; absent when empty
  QByteArray bytes;          // the raw body
  Headers headers;
  RequestOptions request;

  bool hasBody() const { return !bytes.isEmpty(); }
};

// The kinds of a failed request.
enum class FailureKind {
  ConnectionTimeout,
  SendTimeout,
  ReceiveTimeout,
  BadCertificate,
  BadResponse,
  Cancel,
  ConnectionError,
  Unknown,
};

// Lower camel-case name of a kind ("connectionTimeout", "cancel", "unknown", ...).
QString failureKindName(FailureKind kind);

// A failure of the HTTP client: the kind, the request, the answer when there
// was one, and a message.
class HttpFailure : public std::exception {
 public:
  HttpFailure(FailureKind kind, RequestOptions request, std::optional<Response> response, QString message,
              bool requestSent);
  const char* what() const noexcept override { return _what.c_str(); }

  FailureKind kind() const { return _kind; }
  const RequestOptions& request() const { return _request; }
  const std::optional<Response>& response() const { return _response; }
  const QString& message() const { return _message; }
  // True when the whole request had reached the server before it failed.
  bool requestSent() const { return _requestSent; }
  QString toString() const;

 private:
  FailureKind _kind;
  RequestOptions _request;
  std::optional<Response> _response;
  QString _message;
  bool _requestSent;
  std::string _what;
};

}  // namespace backend
