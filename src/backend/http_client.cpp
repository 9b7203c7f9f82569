#include "http_client.h"

#include "one_shot_body.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <qcorosignal.h>

#include <algorithm>
#include <atomic>
#include <chrono>

namespace backend {
namespace {

std::atomic<qint64> gMaxResponseBytes{kDefaultMaxResponseBytes};

// The most of a streamed body the reply holds before it stops reading the
// socket: a large answer that arrives faster than it is handed on waits there.
constexpr qint64 kStreamedReadBuffer = 512 * 1024;
// The pieces a streamed body is handed on in, and the longest the UI thread
// spends handing them on before it lets other events run.
constexpr qint64 kStreamedPiece = 64 * 1024;
constexpr qint64 kStreamedSliceNs = 8 * 1000 * 1000;

const QString kTooLarge = QStringLiteral("Respuesta demasiado grande");
const QString kCancelled = QStringLiteral("Solicitud cancelada");

// The message of a time-out of one of the three kinds.
QString timeoutMessage(FailureKind kind) {
  switch (kind) {
    case FailureKind::ConnectionTimeout:
      return QStringLiteral("Tiempo de conexión agotado");
    case FailureKind::SendTimeout:
      return QStringLiteral("Tiempo de envío agotado");
    default:
      return QStringLiteral("Tiempo de recepción agotado");
  }
}

// A signal to wait for: the end of a streamed body waits for the slices that
// hand it on, which run on the event loop.
class Wake : public QObject {
  Q_OBJECT
 public:
  void wake() { emit woken(); }
 signals:
  void woken();
};

bool isAbsolute(const QString& path) {
  return path.startsWith(QStringLiteral("http:"), Qt::CaseInsensitive) ||
         path.startsWith(QStringLiteral("https:"), Qt::CaseInsensitive);
}

FailureKind kindOfNetworkError(QNetworkReply::NetworkError error) {
  switch (error) {
    case QNetworkReply::SslHandshakeFailedError:
      return FailureKind::BadCertificate;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::UnknownProxyError:
      return FailureKind::ConnectionError;
    case QNetworkReply::TimeoutError:
      return FailureKind::ConnectionTimeout;
    case QNetworkReply::OperationCanceledError:
      return FailureKind::Cancel;
    case QNetworkReply::ContentReSendError:  // the connection closed and the body cannot be sent again
      return FailureKind::ConnectionError;
    default:
      return FailureKind::Unknown;
  }
}

bool isTransportError(QNetworkReply::NetworkError error) {
  const int code = static_cast<int>(error);
  return code > 0 && code < 200;  // network and proxy layers: no usable answer
}

std::optional<Json> decodeBody(const QByteArray& bytes, ResponseType type, const QString& contentType) {
  if (type == ResponseType::Bytes || bytes.isEmpty()) return std::nullopt;
  if (type == ResponseType::Json && isJsonContentType(contentType)) {
    // A body nested too deeply to be handled safely is malformed: it arrives as a text.
    Json parsed = parseJson(bytes);
    if (!parsed.is_discarded()) return parsed;
  }
  // Not JSON: the text as it came.
  return Json(bytes.toStdString());
}

}  // namespace

HttpClient::HttpClient(BaseOptions options)
    : _options(std::move(options)), _manager(std::make_unique<QNetworkAccessManager>()) {
  _manager->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

HttpClient::~HttpClient() = default;

void HttpClient::setMaxResponseBytes(qint64 bytes) { gMaxResponseBytes = bytes; }

QUrl HttpClient::resolve(const QString& path, const std::vector<std::pair<QString, QString>>& query) const {
  QString text = path;
  if (!isAbsolute(path)) {
    text = _options.baseUrl + path;
    // Collapse doubled slashes after the scheme ("rest/" + "/Seguridadweb").
    const int schemeEnd = text.indexOf(QStringLiteral("://"));
    if (schemeEnd >= 0) {
      QString rest = text.mid(schemeEnd + 3);
      while (rest.contains(QStringLiteral("//"))) rest.replace(QStringLiteral("//"), QStringLiteral("/"));
      text = text.left(schemeEnd + 3) + rest;
    }
  }
  QUrl url(text);
  if (!query.empty()) {
    QStringList pairs;
    if (url.hasQuery()) pairs << url.query(QUrl::FullyEncoded);
    for (const auto& [key, value] : query) {
      pairs << QString::fromLatin1(QUrl::toPercentEncoding(key)) + QLatin1Char('=') +
                   QString::fromLatin1(QUrl::toPercentEncoding(value));
    }
    url.setQuery(pairs.join(QLatin1Char('&')), QUrl::StrictMode);
  }
  return url;
}

QCoro::Task<Response> HttpClient::get(const QString& path, std::vector<std::pair<QString, QString>> query) {
  RequestOptions request;
  request.method = QStringLiteral("GET");
  request.path = path;
  request.query = std::move(query);
  co_return co_await fetch(std::move(request));
}

QCoro::Task<Response> HttpClient::post(const QString& path, std::optional<Json> body, Headers headers) {
  RequestOptions request;
  request.method = QStringLiteral("POST");
  request.path = path;
  request.body = std::move(body);
  request.headers = std::move(headers);
  co_return co_await fetch(std::move(request));
}

QCoro::Task<Response> HttpClient::fetch(RequestOptions request) {
  request.headers = _options.headers.merged(request.headers);
  request.url = resolve(request.path, request.query);
  const auto chain = _interceptors;  // a change to the list does not touch requests in flight
  for (const auto& link : chain) link->onRequest(request);

  std::optional<HttpFailure> failure;
  try {
    Response response = co_await send(request);
    for (const auto& link : chain) link->onResponse(response);
    co_return response;
  } catch (const HttpFailure& f) {
    failure.emplace(f);
  }
  for (const auto& link : chain) {
    std::optional<Response> resolved = co_await link->onError(*failure);
    if (resolved) co_return std::move(*resolved);
  }
  throw *failure;
}

QCoro::Task<Response> HttpClient::send(RequestOptions request) {
  const QUrl url = request.url;
  if (!url.isValid() || (url.scheme() != QStringLiteral("http") && url.scheme() != QStringLiteral("https"))) {
    throw HttpFailure(FailureKind::Unknown, request, std::nullopt,
                      QStringLiteral("Dirección no válida: ") + url.toString(), false);
  }
  if (request.cancelToken && request.cancelToken->isCancelled()) {
    throw HttpFailure(FailureKind::Cancel, request, std::nullopt, kCancelled, false);
  }

  QNetworkRequest netRequest(url);
  netRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
  // A compressed catalogue expands far past Qt's default 10 MB bomb check; the
  // answer's own size limit (checked on the expanded bytes) guards instead.
  netRequest.setDecompressedSafetyCheckThreshold(gMaxResponseBytes.load());
  for (const auto& [name, value] : request.headers.entries()) {
    // A null value would drop the header; an empty default header is sent empty.
    QByteArray bytes = value.toUtf8();
    if (bytes.isNull()) bytes = QByteArray("");
    netRequest.setRawHeader(name.toUtf8(), bytes);
  }

  QByteArray payload;
  if (request.body) {
    const std::string text = request.body->dump();
    payload = QByteArray(text.data(), static_cast<qsizetype>(text.size()));
  }
  const QByteArray verb = request.method.toUpper().toUtf8();
  QNetworkReply* raw = nullptr;
  if (verb == "GET" && payload.isEmpty()) {
    raw = _manager->get(netRequest);
  } else if (verb == "GET" || verb == "HEAD") {
    raw = _manager->sendCustomRequest(netRequest, verb, payload);
  } else {
    // A request that may book something goes out once: when its connection
    // closes before the answer, the failure reaches the caller.
    netRequest.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    netRequest.setHeader(QNetworkRequest::ContentLengthHeader, payload.size());
    auto* body = new OneShotBody(payload);
    raw = _manager->sendCustomRequest(netRequest, verb, body);
    body->setParent(raw);
  }
  std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(raw, [](QNetworkReply* r) { r->deleteLater(); });
  // A streamed body is held a little at a time from its first byte: with no
  // bound, an answer that arrives fast is read whole into the reply before
  // Qt tells of any of it, and none of it is handed on until it ends.
  if (request.bodySink) raw->setReadBufferSize(kStreamedReadBuffer);

  const Millis connectTimeout = request.connectTimeout.value_or(_options.connectTimeout);
  const Millis sendTimeout = request.sendTimeout.value_or(_options.sendTimeout);
  const Millis receiveTimeout = request.receiveTimeout.value_or(_options.receiveTimeout);
  const MinimumRate minimumRate = request.minimumRate.value_or(_options.minimumRate);

  std::optional<FailureKind> abortedAs;
  QString abortMessage;
  bool connected = false;
  bool sent = false;
  // The three time-outs between events, and the windows of the slowest rate
  // while the body goes out and while the answer comes in.
  QTimer connectTimer, sendTimer, receiveTimer, rateTimer;
  for (QTimer* t : {&connectTimer, &sendTimer, &receiveTimer, &rateTimer}) {
    t->setSingleShot(true);
    t->setTimerType(Qt::PreciseTimer);  // a time-out is never cut short
  }

  auto abortAs = [&](FailureKind kind, const QString& message) {
    if (abortedAs || raw->isFinished()) return;
    abortedAs = kind;
    abortMessage = message;
    raw->abort();
  };
  // The bytes of the body that went out and of the answer that came in, and
  // the count of the step under way when the rate's window began. The
  // answer's bytes are Qt's count or, when more, those handed on and those
  // the reply holds: Qt's progress signal comes at most every tenth of a
  // second.
  qint64 bytesOut = 0;
  qint64 handedOn = 0;
  qint64 progressIn = 0;
  const auto bytesIn = [&] { return std::max(progressIn, handedOn + raw->bytesAvailable()); };
  qint64 atWindowStart = 0;
  const auto moved = [&] { return sent ? bytesIn() : bytesOut; };
  // A window is never shorter than the step's own time-out: a pause that the
  // time-out allows (a back end that thinks a while in the middle of a large
  // answer, a peer that stops taking a body for a while) is never cut short
  // by the rate. The amount stays: the rate is there to end a trickle.
  const auto rateWindow = [&] { return std::max(minimumRate.window, sent ? receiveTimeout : sendTimeout); };
  // A window of the slowest rate begins: the bytes that move from now on count.
  const auto startRateWindow = [&] {
    if (!minimumRate.bounds()) return;
    atWindowStart = moved();
    rateTimer.start(rateWindow());
  };
  // Connected once the head of the request is out; sent once the whole body is.
  auto connectedNow = [&] {
    if (connected) return;
    connected = true;
    connectTimer.stop();
    if (!payload.isEmpty()) {
      if (sendTimeout.count() > 0) sendTimer.start(sendTimeout);
      startRateWindow();
    }
  };
  // The wait for the answer's first byte is the receive time-out's alone:
  // the back end may think long before it answers. Once only: Qt's word that
  // the request went out may come after the answer's first bytes (seen on
  // Windows), and must not stop the rate's window they began.
  auto startReceiving = [&] {
    if (sent) return;
    connectedNow();
    sent = true;
    sendTimer.stop();
    rateTimer.stop();
    if (receiveTimeout.count() > 0) receiveTimer.start(receiveTimeout);
  };

  const auto timedOut = [&](FailureKind kind) { abortAs(kind, timeoutMessage(kind)); };
  QObject::connect(&connectTimer, &QTimer::timeout, raw, [&] { timedOut(FailureKind::ConnectionTimeout); });
  QObject::connect(&sendTimer, &QTimer::timeout, raw, [&] { timedOut(FailureKind::SendTimeout); });
  QObject::connect(&receiveTimer, &QTimer::timeout, raw, [&] { timedOut(FailureKind::ReceiveTimeout); });
  // A request slower than the slowest rate fails as one whose peer fell
  // silent in the step it had reached: a server that sends its answer a byte
  // at a time, each within the receive time-out, ends as a silent one does.
  QObject::connect(&rateTimer, &QTimer::timeout, raw, [&] {
    if (moved() - atWindowStart < minimumRate.bytes) {
      timedOut(sent ? FailureKind::ReceiveTimeout : FailureKind::SendTimeout);
    } else {
      startRateWindow();
    }
  });
  QObject::connect(raw, &QNetworkReply::requestSent, raw, [&] {
    if (payload.isEmpty()) {
      startReceiving();
    } else {
      connectedNow();
    }
  });
  // Measured against the body's own size: for a streamed body Qt does not
  // know the total and reports the bytes so far as both values.
  QObject::connect(raw, &QNetworkReply::uploadProgress, raw, [&](qint64 bytesSent, qint64) {
    if (sent || bytesSent <= 0) return;
    bytesOut = bytesSent;
    connectedNow();
    if (bytesSent >= payload.size()) {
      startReceiving();
    } else if (sendTimeout.count() > 0) {
      sendTimer.start(sendTimeout);  // the longest pause while the body goes out
    }
  });
  // An answer's head or bytes mean the request was sent (errors also emit these signals, without an answer).
  const auto answered = [raw] { return raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid(); };
  QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [&, answered] {
    if (!sent && answered()) startReceiving();
  });
  // The answer's size counts what was handed on and what the reply holds; an
  // answer past the limit fails as soon as it is seen to be, while it comes
  // or, for the bytes the reply still held at its end, as they are handed on.
  // Qt's own progress signal alone does not serve: it comes at most every
  // tenth of a second, and last after the reply has finished.
  const qint64 limit = gMaxResponseBytes.load();
  bool tooLarge = false;
  const auto overLimit = [&](qint64 seen = 0) {
    if (!tooLarge && std::max(seen, handedOn + raw->bytesAvailable()) > limit) {
      tooLarge = true;
      abortAs(FailureKind::Unknown, kTooLarge);
    }
    return tooLarge;
  };
  // A sink that holds as much as it may take stops the reading: the reply
  // fills up to its bound and the socket waits. The silence is ours then,
  // not the server's, so neither the receive time-out nor the rate's window
  // runs; both begin anew once the sink takes more.
  bool held = false;
  // The answer's first byte begins the rate's windows.
  bool answerBegun = false;
  const auto answerArrived = [&] {
    if (answerBegun || bytesIn() == 0) return;
    answerBegun = true;
    if (!held) startRateWindow();
  };
  // A cancel while the last of a streamed body waits for the sink ends the wait.
  bool cancelledLate = false;
  QObject::connect(raw, &QNetworkReply::downloadProgress, raw, [&, answered](qint64 received, qint64) {
    if (!sent && (received > 0 || answered())) startReceiving();
    progressIn = received;
    answerArrived();
    if (receiveTimeout.count() > 0 && !held) receiveTimer.start(receiveTimeout);
    overLimit(received);
  });
  // A streamed body leaves the reply as it comes: only a success answer's.
  // It is handed on in pieces of kStreamedPiece, for at most kStreamedSliceNs
  // at a time; the rest waits for the next turn of the event loop
  // (`drainLater`), so a large answer that arrives fast never holds the UI
  // thread: copying even one piece out of the reply can take milliseconds
  // on a busy machine.
  bool streaming = false;
  Wake sliceDone;
  QTimer drainLater;
  drainLater.setSingleShot(true);
  drainLater.setInterval(0);
  // True when some of the body is left for the next turn.
  const auto drainSome = [&]() -> bool {
    QElapsedTimer slice;
    slice.start();
    while (raw->bytesAvailable() > 0 && !overLimit()) {
      if (!request.bodySink->ready()) {
        held = true;
        receiveTimer.stop();
        rateTimer.stop();
        return false;
      }
      const QByteArray bytes = raw->read(kStreamedPiece);
      if (bytes.isEmpty()) break;
      handedOn += bytes.size();
      request.bodySink->write(bytes);
      if (slice.nsecsElapsed() >= kStreamedSliceNs) return raw->bytesAvailable() > 0;
    }
    return false;
  };
  const auto streamAvailable = [&, answered] {
    if (!request.bodySink || !answered() || drainLater.isActive() || held || cancelledLate) return;
    const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status > 299) {
      // Not a body to stream: the reply reads it whole, as any other answer's.
      raw->setReadBufferSize(0);
      return;
    }
    if (!streaming) {
      streaming = true;
      request.bodySink->begin(QString::fromUtf8(raw->rawHeader("Content-Type")));
    }
    if (drainSome()) drainLater.start();
    sliceDone.wake();
  };
  QObject::connect(&drainLater, &QTimer::timeout, raw, streamAvailable);
  QObject::connect(raw, &QNetworkReply::readyRead, raw, [&, streamAvailable] {
    answerArrived();
    if (!overLimit()) streamAvailable();
  });
  // The sink's word that it takes more again; no longer heard once the request ends.
  struct StopHearing {
    BodySink* sink;
    ~StopHearing() {
      if (sink) sink->whenReady({});
    }
  } stopHearing{request.bodySink.get()};
  if (request.bodySink) {
    request.bodySink->whenReady([&] {
      if (!held) return;
      held = false;
      if (!raw->isFinished()) {
        if (receiveTimeout.count() > 0) receiveTimer.start(receiveTimeout);
        startRateWindow();
      }
      drainLater.start();
    });
  }
  QMetaObject::Connection cancelled;
  if (request.cancelToken) {
    cancelled = QObject::connect(request.cancelToken.get(), &CancelToken::cancelled, raw, [&] {
      // A post on its way may be taken by the back end at any moment (and
      // Qt tells of the bytes sent only later): its answer says whether it was.
      if (verb != "GET") return;
      if (!raw->isFinished()) {
        abortAs(FailureKind::Cancel, kCancelled);
      } else if (!cancelledLate) {
        cancelledLate = true;
        sliceDone.wake();
      }
    });
  }
  struct Disconnect {
    QMetaObject::Connection& connection;
    ~Disconnect() { QObject::disconnect(connection); }
  } disconnectCancel{cancelled};
  if (connectTimeout.count() > 0) connectTimer.start(connectTimeout);

  if (!raw->isFinished()) co_await qCoro(raw, &QNetworkReply::finished);
  for (QTimer* t : {&connectTimer, &sendTimer, &receiveTimer, &rateTimer}) t->stop();
  QObject::disconnect(raw, nullptr, nullptr, nullptr);

  if (abortedAs) throw HttpFailure(*abortedAs, request, std::nullopt, abortMessage, sent);

  const QNetworkReply::NetworkError error = raw->error();
  const QVariant statusAttr = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (isTransportError(error) || !statusAttr.isValid()) {
    const FailureKind kind = error == QNetworkReply::NoError ? FailureKind::Unknown : kindOfNetworkError(error);
    throw HttpFailure(kind, request, std::nullopt, raw->errorString(), sent);
  }

  const int statusCode = statusAttr.toInt();
  if (error != QNetworkReply::NoError && statusCode >= 200 && statusCode <= 299) {
    // A success status whose body was lost on the way (a failed decompression,
    // a broken chunk): the bytes at hand are not the answer.
    throw HttpFailure(FailureKind::Unknown, request, std::nullopt, raw->errorString(), true);
  }

  Response response;
  response.statusCode = statusCode;
  if (request.bodySink && statusCode >= 200 && statusCode <= 299) {
    // The last bytes, or the whole of a body that came at once, a slice at a
    // time, each when the sink takes more: `drainLater` runs the next one (it
    // is started by the slice before, or by the sink's word). All of the
    // answer is in the reply now, so one over the limit fails at once.
    if (!overLimit()) streamAvailable();
    while (streaming && !tooLarge && !cancelledLate && raw->bytesAvailable() > 0) {
      co_await qCoro(&sliceDone, &Wake::woken);
    }
    drainLater.stop();
    if (cancelledLate) throw HttpFailure(FailureKind::Cancel, request, std::nullopt, kCancelled, true);
    if (!streaming && !tooLarge) request.bodySink->begin(QString::fromUtf8(raw->rawHeader("Content-Type")));
  } else {
    drainLater.stop();
    overLimit();
    if (!tooLarge) response.bytes = raw->readAll();
  }
  if (tooLarge) throw HttpFailure(FailureKind::Unknown, request, std::nullopt, kTooLarge, true);
  for (const auto& [name, value] : raw->rawHeaderPairs()) response.headers.set(QString::fromUtf8(name), QString::fromUtf8(value));
  response.data = decodeBody(response.bytes, request.responseType, response.headers.value(QStringLiteral("Content-Type")).value_or(QString()));
  response.request = request;
  if (response.statusCode < 200 || response.statusCode > 299) {
    const QString message = QStringLiteral("HTTP ") + QString::number(response.statusCode);
    throw HttpFailure(FailureKind::BadResponse, request, std::move(response), message, true);
  }
  co_return response;
}

}  // namespace backend

#include "http_client.moc"
