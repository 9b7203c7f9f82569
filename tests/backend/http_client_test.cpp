#include "backend_fixture.h"
#include "chunked_server.h"

#include "backend/api_client.h"
#include "backend/auth_storage.h"
#include "backend/http_client.h"
#include "backend/http_client_provider.h"
#include "backend/retry_interceptor.h"

#include "platform/provider_container.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>

namespace backendtest {
namespace {

using backend::FailureKind;
using backend::HttpClient;
using backend::HttpFailure;
using backend::Millis;
using backend::RequestOptions;
using backend::Response;

// Counts the attempts that leave the chain's first link, and notes them in
// `events` when given. With `firstReceiveTimeout`, the first attempt has that
// receive time-out and its repeats the client's.
class CountingLink : public backend::Interceptor {
 public:
  void onRequest(RequestOptions& request) override {
    ++attempts;
    if (events) *events << QStringLiteral("attempt");
    if (firstReceiveTimeout) request.receiveTimeout = attempts == 1 ? firstReceiveTimeout : std::nullopt;
  }
  int attempts = 0;
  std::shared_ptr<QStringList> events;
  std::optional<Millis> firstReceiveTimeout;
};

// How long a test waits for a request it expects to end: only a guard
// against one that never does. A loaded machine takes long to move tens of
// megabytes through the sanitizers.
constexpr int kNoEnd = 300000;

// A retry pause that is noted instead of waited.
QCoro::Task<void> notePause(std::shared_ptr<QStringList> events, Millis pause) {
  *events << QStringLiteral("pause %1 ms").arg(pause.count());
  co_return;
}

class HttpClientTest : public BackendTest {
 protected:
  // The time-outs are far off unless a test shortens the one it looks at.
  std::shared_ptr<HttpClient> makeClient(Millis timeout = Millis(20000), QString baseUrl = {}) {
    auto client = std::make_shared<HttpClient>(backend::createBaseOptions(baseUrl.isEmpty() ? base() : baseUrl, timeout));
    backend::configureCommonInterceptors(*client, backend::SessionHeaderHook::Identity::KeepWhenMissing);
    counter = std::make_shared<CountingLink>();
    client->interceptors().insert(client->interceptors().begin(), counter);
    return client;
  }

  HttpFailure expectFailure(HttpClient& client, RequestOptions request) {
    try {
      runTask(client.fetch(std::move(request)), kNoEnd);
    } catch (const HttpFailure& failure) {
      return failure;
    }
    ADD_FAILURE() << "the request did not fail";
    throw std::runtime_error("no failure");
  }

  static RequestOptions request(const char* method, const char* path) {
    RequestOptions r;
    r.method = QString::fromLatin1(method);
    r.path = QString::fromLatin1(path);
    return r;
  }

  void storeSession() {
    backend::AuthStorage::setToken(QStringLiteral("tok-123"));
    backend::AuthStorage::setPkey(QStringLiteral("key-456"));
    backend::AuthStorage::setUserData(Json{{"usr_id", "carla"}, {"ciadefault", "007"}});
  }

  // A GET whose success body goes to `sink` (none: read whole).
  static RequestOptions streamed(const QString& url, std::shared_ptr<backend::BodySink> sink) {
    RequestOptions r = request("GET", "");
    r.path = url;
    r.responseType = backend::ResponseType::Bytes;
    r.bodySink = std::move(sink);
    return r;
  }

  std::shared_ptr<CountingLink> counter;
};

TEST_F(HttpClientTest, ConnectionErrorsAreRepeatedTwiceAndTheFirstFailureReachesTheCaller) {
  backend::RetryInterceptor::setDefaultWaits({});  // the real pauses, noted rather than waited
  auto client = makeClient(Millis(20000), QString::fromStdString(FakeBackend::closedOrigin()) + "/rest/");
  auto events = std::make_shared<QStringList>();
  counter->events = events;
  for (const auto& link : client->interceptors()) {
    if (auto retry = std::dynamic_pointer_cast<backend::RetryInterceptor>(link)) {
      retry->setPause([events](Millis pause) { return notePause(events, pause); });
    }
  }
  for (const char* method : {"GET", "POST"}) {
    SCOPED_TRACE(method);
    events->clear();
    HttpFailure failure = expectFailure(*client, request(method, "/x"));
    EXPECT_EQ(failure.kind(), FailureKind::ConnectionError);
    EXPECT_EQ(*events, (QStringList{"attempt", "pause 1000 ms", "attempt", "pause 2000 ms", "attempt"}));
    EXPECT_EQ(failure.request().extra.count(QStringLiteral("_retryCount")), 0u) << "not the first attempt's failure";
  }
}

// The first answer comes far past the first attempt's receive time-out, the
// second at once, within the client's own far-off one.
TEST_F(HttpClientTest, GetAfterReceiveTimeoutGetsTheSecondAnswerWithTheSameQueryAndType) {
  auto client = makeClient();
  counter->firstReceiveTimeout = Millis(300);
  fake.script("GET", "/Map/imageViewer",
              {Reply::bytes("first").after(Millis(60000)), Reply::bytes(std::string("\x89PNG\0\1", 6))});
  RequestOptions r = request("GET", "/Map/imageViewer");
  r.query = {{QStringLiteral("id"), QStringLiteral("12")}, {QStringLiteral("seg"), QStringLiteral("S")}};
  r.responseType = backend::ResponseType::Bytes;
  Response response = runTask(client->fetch(r));
  EXPECT_EQ(response.bytes, QByteArray("\x89PNG\0\1", 6));
  EXPECT_FALSE(response.data.has_value());
  const auto log = fake.requestsTo("/Map/imageViewer");
  ASSERT_EQ(log.size(), 2u);
  for (const auto& entry : log) {
    EXPECT_EQ(entry.param("id"), "12");
    EXPECT_EQ(entry.param("seg"), "S");
  }
}

TEST_F(HttpClientTest, PostIsNotRepeatedAfterAReceiveTimeout) {
  auto client = makeClient();
  client->options().receiveTimeout = Millis(300);  // the others far off: the failure is this one
  fake.script("POST", "/Cxcp25/saveRegistro", {Reply::json(Json{{"success", true}}).after(Millis(60000))});
  RequestOptions r = request("POST", "/Cxcp25/saveRegistro");
  r.body = Json{{"id", 1}};
  HttpFailure failure = expectFailure(*client, r);
  EXPECT_EQ(failure.kind(), FailureKind::ReceiveTimeout);
  EXPECT_EQ(counter->attempts, 1);
  // The fake notes a request when it takes it, which a busy machine may do
  // after the client gave up on it.
  ASSERT_TRUE(testsupport::waitUntil([&] { return !fake.requestsTo("/Cxcp25/saveRegistro").empty(); }));
  EXPECT_EQ(fake.requestsTo("/Cxcp25/saveRegistro").size(), 1u);
}

TEST_F(HttpClientTest, ErrorStatusesAreNotRepeatedAndCarryTheAnswer) {
  auto client = makeClient();
  for (int status : {400, 401, 404, 500, 503}) {
    SCOPED_TRACE(status);
    fake.clearLog();
    home.clearLog();
    fake.answer("GET", "/s", Reply::json(Json{{"message", "nope"}}, status));
    HttpFailure failure = expectFailure(*client, request("GET", "/s"));
    EXPECT_EQ(failure.kind(), FailureKind::BadResponse);
    ASSERT_TRUE(failure.response().has_value());
    EXPECT_EQ(failure.response()->statusCode, status);
    EXPECT_EQ(failure.response()->data->value("message", ""), "nope");
    EXPECT_EQ(fake.requestsTo("/s").size(), 1u);
    EXPECT_EQ(home.logged(QStringLiteral("⚠️ Token expirado o no autorizado")), status == 401);
  }
}

TEST_F(HttpClientTest, CancelAndCertificateFailuresAreNotRepeated) {
  auto client = makeClient();
  fake.answer("GET", "/slow", Reply::json(Json::object()).after(Millis(60000)));
  RequestOptions r = request("GET", "/slow");
  r.cancelToken = std::make_shared<backend::CancelToken>();
  QTimer::singleShot(100, r.cancelToken.get(), [token = r.cancelToken] { token->cancel(); });
  EXPECT_EQ(expectFailure(*client, r).kind(), FailureKind::Cancel);
  EXPECT_EQ(counter->attempts, 1);

  counter->attempts = 0;
  // TLS to a plain HTTP port: the handshake fails and is never ignored.
  const QString tls = QString::fromStdString("https://127.0.0.2:" + std::to_string(fake.port()) + "/x");
  HttpFailure failure = expectFailure(*client, request("GET", tls.toUtf8().constData()));
  EXPECT_EQ(failure.kind(), FailureKind::BadCertificate) << failure.toString().toStdString();
  EXPECT_EQ(counter->attempts, 1);
}

// A peer that accepts connections and never reads: a large body cannot leave.
struct StallingPeer {
  StallingPeer() {
    EXPECT_TRUE(server.listen(QHostAddress(QStringLiteral("127.0.0.2"))));
    QObject::connect(&server, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = server.nextPendingConnection()) {
        socket->setReadBufferSize(1);
        socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
      }
    });
  }
  QString origin() const { return QStringLiteral("http://127.0.0.2:%1/").arg(server.serverPort()); }
  QTcpServer server;  // holds the connections it took
};

TEST_F(HttpClientTest, ASendThatStallsTimesOutAndIsNotRepeated) {
  StallingPeer stall;
  auto client = makeClient(Millis(20000), stall.origin());
  client->options().sendTimeout = Millis(400);
  RequestOptions r = request("POST", "/Cxcp25/saveRegistro");
  r.body = Json{{"blob", std::string(16 * 1024 * 1024, 'x')}};
  HttpFailure failure = expectFailure(*client, r);
  EXPECT_EQ(failure.kind(), FailureKind::SendTimeout) << failure.toString().toStdString();
  EXPECT_EQ(counter->attempts, 1);
}

// A request slower than the slowest rate ends as one whose peer fell silent
// does: the same failure, by the same path (repeated or not as that one is).
// A server that sends its answer a byte at a time, and a peer that takes a
// body a little at a time, are ended by the rate alone: they have no
// time-out for the step (one would also stretch the rate's window).
TEST_F(HttpClientTest, ARequestSlowerThanTheSlowestRateEndsAsASilentOneDoes) {
  const Reply opening{200, "{\"registros\":[", fakebackend::kJsonContentType};
  struct Outcome {
    FailureKind kind;
    QString message;
    bool sent;
    int attempts;
  };
  // The longest silence allowed while the body goes out and while the answer
  // comes (0: no bound), and the slowest they may move; the connection
  // time-out is far off.
  struct Bounds {
    Millis send;
    Millis receive;
    backend::MinimumRate rate;
  };
  const auto outcome = [&](const QString& origin, const char* method, std::string body, Bounds bounds) {
    auto client = makeClient(Millis(20000), origin);
    client->options().sendTimeout = bounds.send;
    client->options().receiveTimeout = bounds.receive;
    client->options().minimumRate = bounds.rate;
    RequestOptions options = request(method, "/catalogue");
    if (std::string(method) == "POST") options.body = Json{{"blob", std::move(body)}};
    const HttpFailure failure = expectFailure(*client, std::move(options));
    return Outcome{failure.kind(), failure.message(), failure.requestSent(), counter->attempts};
  };
  const auto expectSame = [](const Outcome& bounded, const Outcome& silent, FailureKind kind) {
    EXPECT_EQ(bounded.kind, kind);
    EXPECT_EQ(bounded.kind, silent.kind);
    EXPECT_EQ(bounded.message, silent.message);
    EXPECT_EQ(bounded.sent, silent.sent);
    EXPECT_EQ(bounded.attempts, silent.attempts);
  };
  const Millis farOff(20000);
  for (const char* method : {"GET", "POST"}) {
    SCOPED_TRACE(method);
    fake.answer(method, "/catalogue", opening.after(Millis(60000)));
    const Outcome silent = outcome(base(), method, "x", {farOff, Millis(300), backend::kDefaultMinimumRate});
    // About 50 bytes come in each window; a byte every 20 ms.
    fake.answer(method, "/catalogue", opening.trickled(Millis(20)));
    const Outcome trickling = outcome(base(), method, "x", {farOff, Millis(0), {4096, Millis(1000)}});
    expectSame(trickling, silent, FailureKind::ReceiveTimeout);
  }
  // While a body goes out: a peer that stops taking it, and one that takes
  // 32 KiB every 100 ms, against a rate of 16 MiB every 2 s. The socket
  // buffers of the loopback may hold megabytes of the body; the rest takes
  // the slow peer far longer than a window, however late a busy machine
  // runs the window's end.
  const std::string blob(16 * 1024 * 1024, 'x');
  StallingPeer stall;
  const Outcome silent = outcome(stall.origin(), "POST", blob, {Millis(300), farOff, backend::kDefaultMinimumRate});
  ChunkedServer slowReader("{}", {}, ChunkedServer::Intake{Millis(0), 32 * 1024, Millis(100)});
  const Outcome trickling =
      outcome(slowReader.origin(), "POST", blob, {Millis(0), farOff, {16 * 1024 * 1024, Millis(2000)}});
  expectSame(trickling, silent, FailureKind::SendTimeout);
}

// The wait for the answer's first byte is the receive time-out's alone (the
// back end may think long before it answers): an answer that begins later
// than the rate's window, after a body that went out at once, arrives. With
// no receive time-out, the window is the rate's own and nothing but the rate
// could end the wait.
TEST_F(HttpClientTest, TheRateDoesNotCountTheWaitForTheAnswer) {
  auto client = makeClient();
  client->options().receiveTimeout = Millis(0);
  client->options().minimumRate = {4096, Millis(300)};
  for (const char* method : {"GET", "POST"}) {
    SCOPED_TRACE(method);
    fake.answer(method, "/slow", Reply::json(Json{{"ok", true}}).after(Millis(1500)));
    RequestOptions options = request(method, "/slow");
    if (std::string(method) == "POST") options.body = Json{{"blob", std::string(64 * 1024, 'x')}};
    const Response response = runTask(client->fetch(std::move(options)));
    EXPECT_EQ(response.data, (Json{{"ok", true}}));
  }
}

// A window of the slowest rate is never shorter than the step's own
// time-out: an answer that pauses after its first bytes, or a peer that
// stops taking a body for a while, longer than the rate's window but well
// within the time-out, goes through (a large catalogue may pause so under
// its long time-outs).
TEST_F(HttpClientTest, APauseWithinTheTimeOutIsNotCutShortByTheRate) {
  struct Case {
    const char* name;
    ChunkedServer::Pace pace;
    ChunkedServer::Intake intake;
    size_t upload;  // the request's body; none: a GET
  };
  // Pauses of 3 s, windows of 1 s, time-outs of 20 s.
  const Case cases[] = {
      {"an answer that pauses after its first bytes", {2048, Millis(3000)}, {}, 0},
      {"a body that the peer stops taking for a while", {}, {Millis(3000)}, 16 * 1024 * 1024},
  };
  const std::string answer(4096, 'a');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChunkedServer server(answer, c.pace, c.intake);
    auto client = makeClient();
    client->interceptors().clear();  // one attempt: the server answers once
    client->options().minimumRate = {64 * 1024, Millis(1000)};
    RequestOptions options = request(c.upload > 0 ? "POST" : "GET", "");
    options.path = server.url();
    options.responseType = backend::ResponseType::Bytes;
    if (c.upload > 0) options.body = Json{{"blob", std::string(c.upload, 'x')}};
    try {
      EXPECT_EQ(runTask(client->fetch(std::move(options)), kNoEnd).bytes, QByteArray::fromStdString(answer));
    } catch (const HttpFailure& failure) {
      ADD_FAILURE() << failure.toString().toStdString();
    }
  }
}

// A cancelled request is not repeated, and the pause before its repeat is
// not waited out, whether the cancel came before the pause or during it
// (the pauses here are minutes).
TEST_F(HttpClientTest, ACancelledRequestIsNotRepeatedAndItsPauseEndsAtOnce) {
  HttpClient client(backend::createBaseOptions(base(), Millis(20000)));
  backend::RetryInterceptor retry(client);
  retry.setWaits({Millis(600000), Millis(600000)});
  fake.answer("GET", "/x", Reply::json(Json::object()));
  for (const bool before : {true, false}) {
    SCOPED_TRACE(before ? "cancelled before the pause" : "cancelled during the pause");
    RequestOptions r = request("GET", "/x");
    r.url = client.resolve(r.path);
    r.cancelToken = std::make_shared<backend::CancelToken>();
    if (before) {
      r.cancelToken->cancel();
    } else {
      QTimer::singleShot(50, r.cancelToken.get(), [token = r.cancelToken] { token->cancel(); });
    }
    const HttpFailure failure(FailureKind::ConnectionError, r, std::nullopt, QStringLiteral("cut"), true);
    EXPECT_FALSE(runTask(retry.onError(failure)).has_value());
    EXPECT_TRUE(fake.requestsTo("/x").empty());
  }
}

TEST(RetryPolicy, RepeatsOnlyWhatTheBackEndCannotHaveBooked) {
  struct Case {
    FailureKind kind;
    const char* method;
    bool sent;
    bool repeat;
  };
  const Case cases[] = {
      {FailureKind::ConnectionTimeout, "GET", false, true},  {FailureKind::ConnectionTimeout, "POST", false, true},
      {FailureKind::ConnectionError, "GET", false, true},    {FailureKind::ConnectionError, "POST", false, true},
      {FailureKind::ConnectionError, "GET", true, true},     {FailureKind::ConnectionError, "POST", true, false},
      {FailureKind::ReceiveTimeout, "GET", true, true},      {FailureKind::ReceiveTimeout, "POST", true, false},
      {FailureKind::SendTimeout, "GET", false, false},       {FailureKind::SendTimeout, "POST", false, false},
      {FailureKind::BadCertificate, "GET", false, false},    {FailureKind::BadResponse, "GET", true, false},
      {FailureKind::Cancel, "GET", false, false},            {FailureKind::Unknown, "GET", true, false},
  };
  for (const auto& c : cases) {
    RequestOptions r;
    r.method = QString::fromLatin1(c.method);
    HttpFailure failure(c.kind, r, std::nullopt, {}, c.sent);
    EXPECT_EQ(backend::RetryInterceptor::mayRepeat(failure), c.repeat)
        << backend::failureKindName(c.kind).toStdString() << " " << c.method << " sent=" << c.sent;
  }
}

TEST_F(HttpClientTest, OddBodiesNeverCrashTheClient) {
  auto client = makeClient();
  fake.answer("GET", "/malformed", Reply::malformed());
  fake.answer("GET", "/text", Reply::jsonAsText(Json{{"a", 1}}));
  fake.answer("GET", "/string", Reply::jsonInString(Json{{"a", 1}}));
  fake.answer("GET", "/empty", Reply::empty(200));
  fake.answer("GET", "/json", Reply::json(Json::array({1, 2})));

  auto data = [&](const char* path) { return runTask(client->fetch(request("GET", path))).data; };
  EXPECT_EQ(data("/malformed"), Json("{\"success\": tru"));
  EXPECT_EQ(data("/text"), Json("{\"a\":1}"));
  EXPECT_EQ(data("/string"), Json("{\"a\":1}"));
  EXPECT_FALSE(data("/empty").has_value());
  EXPECT_EQ(data("/json"), Json::array({1, 2}));
}

TEST_F(HttpClientTest, HugeAndCutAnswersFail) {
  auto client = makeClient();
  HttpClient::setMaxResponseBytes(4096);
  fake.answer("GET", "/huge", Reply::text(std::string(100000, 'x')));
  EXPECT_EQ(expectFailure(*client, request("GET", "/huge")).kind(), FailureKind::Unknown);
  HttpClient::setMaxResponseBytes(256LL * 1024 * 1024);

  Reply cut = Reply::text(std::string(2000, 'y'));
  cut.closeMidway = true;
  fake.answer("POST", "/cut", cut);
  HttpFailure failure = expectFailure(*client, request("POST", "/cut"));
  EXPECT_EQ(failure.kind(), FailureKind::ConnectionError) << failure.toString().toStdString();
  EXPECT_FALSE(failure.response().has_value());
  EXPECT_EQ(fake.requestsTo("/cut").size(), 1u) << "a POST that reached the server is not repeated";
}

// A large catalogue expands far past Qt's own bomb check; a body whose
// decompression fails is a failure, not an empty success.
TEST_F(HttpClientTest, CompressedAnswersDecodeWholeOrFail) {
  auto client = makeClient(Millis(20000));
  const std::string catalogue(24 * 1024 * 1024, 'p');
  const QByteArray packed = qCompress(QByteArray::fromStdString(catalogue), 9).mid(4);  // zlib stream, no length
  Reply large = Reply::bytes(packed.toStdString());
  large.headers = {{"Content-Encoding", "deflate"}};
  fake.answer("GET", "/large", large);
  Reply broken = Reply::bytes(std::string(4096, '\x07'));
  broken.headers = {{"Content-Encoding", "deflate"}};
  fake.answer("GET", "/broken", broken);

  EXPECT_EQ(runTask(client->fetch(request("GET", "/large")), kNoEnd).bytes.size(), qsizetype(catalogue.size()));
  const HttpFailure failure = expectFailure(*client, request("GET", "/broken"));
  EXPECT_EQ(failure.kind(), FailureKind::Unknown) << failure.toString().toStdString();
  EXPECT_FALSE(failure.response().has_value());
}

// A streamed body noted piece by piece. The first piece takes long (a busy UI
// thread), so the rest of the answer piles up in the reply meanwhile; a timer
// started then tells when the event loop next ran.
struct SlowSink : backend::BodySink {
  void begin(const QString&) override { ++begun; }
  void write(const QByteArray& piece) override {
    if (pieces++ == 0) {
      QTimer::singleShot(0, [this] { piecesWhenTheLoopRan = pieces; });
      QThread::msleep(300);
    } else {
      QThread::msleep(3);
    }
    largest = std::max(largest, piece.size());
    body += piece;
  }
  int begun = 0;
  int pieces = 0;
  int piecesWhenTheLoopRan = -1;
  qsizetype largest = 0;
  QByteArray body;
};

// A large answer that arrives faster than it is handed on leaves the reply in
// small pieces, whole and in order, and the event loop runs between them.
TEST_F(HttpClientTest, AStreamedBodyThatPilesUpIsHandedOnInSmallPiecesBetweenOtherEvents) {
  auto client = makeClient(Millis(20000));
  std::string catalogue(4 * 1024 * 1024, ' ');
  for (size_t i = 0; i < catalogue.size(); ++i) catalogue[i] = char('a' + (i * 7 + i / 977) % 26);
  fake.answer("GET", "/catalogue", Reply::bytes(catalogue));
  auto sink = std::make_shared<SlowSink>();
  RequestOptions options = streamed(QStringLiteral("/catalogue"), sink);

  const Response response = runTask(client->fetch(std::move(options)), kNoEnd);
  EXPECT_EQ(response.statusCode, 200);
  EXPECT_EQ(sink->begun, 1);
  EXPECT_TRUE(sink->body == QByteArray::fromStdString(catalogue)) << "the body arrives whole and in order";
  EXPECT_LE(sink->largest, 64 * 1024);
  EXPECT_GT(sink->piecesWhenTheLoopRan, 0);
  EXPECT_LT(sink->piecesWhenTheLoopRan, sink->pieces) << "the loop ran before the last piece";
}

// Notes how much of the answer the server had sent when the first piece came.
struct FirstPieceSink : backend::BodySink {
  explicit FirstPieceSink(const ChunkedServer& server) : server(server) {}
  void begin(const QString&) override {}
  void write(const QByteArray& piece) override {
    if (received == 0) sentAtFirstPiece = server.sent();
    received += size_t(piece.size());
  }
  const ChunkedServer& server;
  size_t sentAtFirstPiece = 0;
  size_t received = 0;
};

// A large answer that comes while the UI thread is busy waits on the line,
// not in memory: read with no bound, the whole answer was taken into the
// reply before any of it was handed on.
TEST_F(HttpClientTest, AStreamedBodyWaitsOnTheLineWhileTheUiThreadIsBusy) {
  auto client = makeClient(Millis(20000));
  ChunkedServer server(std::string(48 * 1024 * 1024, 'c'));
  auto sink = std::make_shared<FirstPieceSink>(server);
  RequestOptions options = streamed(server.url(), sink);
  // The UI thread busy for a second once the answer starts to come.
  QTimer busy;
  QObject::connect(&busy, &QTimer::timeout, [&] {
    if (!server.sending()) return;
    busy.stop();
    QThread::msleep(1000);
  });
  busy.start(1);

  EXPECT_EQ(runTask(client->fetch(std::move(options)), kNoEnd).statusCode, 200);
  EXPECT_EQ(sink->received, server.size());
  EXPECT_LT(sink->sentAtFirstPiece, server.size() / 2) << "the answer was read into memory before it was handed on";
}

// An error answer is not streamed: it is read whole, however long, and goes
// with the failure.
TEST_F(HttpClientTest, AnErrorAnswerToAStreamedRequestIsReadWhole) {
  auto client = makeClient(Millis(20000));
  const std::string message(2 * 1024 * 1024, 'e');
  fake.answer("GET", "/catalogue", Reply::json(Json{{"message", message}}, 500));
  auto sink = std::make_shared<SlowSink>();
  RequestOptions options = request("GET", "/catalogue");
  options.bodySink = sink;

  const HttpFailure failure = expectFailure(*client, std::move(options));
  ASSERT_TRUE(failure.response().has_value());
  EXPECT_EQ(failure.response()->statusCode, 500);
  EXPECT_EQ(failure.response()->data->value("message", ""), message);
  EXPECT_EQ(sink->pieces, 0);
}

// The answer size limit for one test.
struct LimitFor {
  explicit LimitFor(qint64 bytes) { HttpClient::setMaxResponseBytes(bytes); }
  ~LimitFor() { HttpClient::setMaxResponseBytes(256LL * 1024 * 1024); }
};

// A body noted as it is handed on; held, it says it takes no more (after
// `holdAfter` pieces, or from the start), and a piece it gets then is noted.
struct HeldSink : backend::BodySink {
  void begin(const QString&) override { ++begun; }
  void write(const QByteArray& piece) override {
    if (held) ++writtenWhileHeld;
    body += piece;
    if (++pieces == holdAfter) held = true;
  }
  bool ready() const override {
    if (held) refused = true;
    return !held;
  }
  void whenReady(std::function<void()> resume) override { _resume = std::move(resume); }
  void release() {
    held = false;
    if (_resume) _resume();
  }
  bool held = false;
  int holdAfter = -1;
  int begun = 0;
  int pieces = 0;
  int writtenWhileHeld = 0;
  mutable bool refused = false;  // the client asked while held
  QByteArray body;

 private:
  std::function<void()> _resume;
};

// A request running on the test's event loop while the test looks on.
struct Running {
  Running(HttpClient& client, RequestOptions options) : task(run(client, std::move(options), *this)) {}
  static QCoro::Task<void> run(HttpClient& client, RequestOptions options, Running& self) {
    try {
      self.response = co_await client.fetch(std::move(options));
    } catch (const HttpFailure& f) {
      self.failure.emplace(f);
    }
    self.finished = true;
  }
  bool wait() { return testsupport::waitUntil([this] { return finished; }, kNoEnd); }
  std::optional<Response> response;
  std::optional<HttpFailure> failure;
  bool finished = false;
  QCoro::Task<void> task;
};

// The rate is counted over each window anew, for as long as the answer
// takes: a slow line gets through the windows it needs, and one that slows
// to a trickle after a good start fails once a window goes by with too
// little. No receive time-out: the rate alone bounds them. The slow line
// sends far more than the rate asks; the good start comes at once.
TEST_F(HttpClientTest, ASlowLineFinishesAndOneThatThenTricklesFails) {
  using Pace = ChunkedServer::Pace;
  struct Case {
    const char* name;
    Pace pace;
    Millis window;
    bool fails;
  };
  const std::string body(120 * 4096, 'c');
  const Case cases[] = {
      // 4 KiB every 50 ms (80 KiB a second) for six seconds, against 1 KiB every 3 s.
      {"a slow line", Pace{4096, Millis(50)}, Millis(3000), false},
      // All of it at once, then a space every 50 ms, against 1 KiB a second.
      {"a good start that then trickles", Pace{body.size(), Millis(0), Millis(50)}, Millis(1000), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChunkedServer server(body, c.pace);
    auto client = makeClient();
    client->interceptors().clear();  // one attempt: the server answers once
    client->options().receiveTimeout = Millis(0);
    client->options().minimumRate = {1024, c.window};
    auto sink = std::make_shared<HeldSink>();
    Running running(*client, streamed(server.url(), sink));
    ASSERT_TRUE(running.wait());
    if (!c.fails) {
      ASSERT_TRUE(running.response.has_value()) << running.failure->toString().toStdString();
      EXPECT_EQ(sink->body.size(), qsizetype(body.size()));
      continue;
    }
    ASSERT_TRUE(running.failure.has_value());
    EXPECT_EQ(running.failure->kind(), FailureKind::ReceiveTimeout);
    EXPECT_EQ(running.failure->message(), QStringLiteral("Tiempo de recepción agotado"));
    EXPECT_GE(sink->body.size(), qsizetype(body.size())) << "ended before the trickle";
  }
}

// A streamed answer over the limit fails as any answer over it, and the sink
// never gets more than the limit: far past the limit from its first bytes,
// or past it by its last byte. One exactly at the limit goes through.
TEST_F(HttpClientTest, AStreamedAnswerPastTheLimitFailsBeforeItIsHandedOnWhole) {
  constexpr qint64 kMiB = 1024 * 1024;
  struct Case {
    const char* name;
    qint64 limit;
    qint64 size;
  };
  const Case cases[] = {
      {"far past the limit", 4096, 100 * kMiB},
      {"past it by its last byte", 2 * kMiB, 2 * kMiB + 1},
      {"exactly at the limit", 2 * kMiB, 2 * kMiB},
  };
  auto client = makeClient(Millis(20000));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LimitFor limit(c.limit);
    Reply answer = Reply::bytes({});
    answer.keptBody = std::make_shared<const std::string>(size_t(c.size), 'x');
    fake.answer("GET", "/catalogue", answer);
    auto sink = std::make_shared<HeldSink>();
    RequestOptions options = streamed(QStringLiteral("/catalogue"), sink);
    counter->attempts = 0;

    if (c.size <= c.limit) {
      runTask(client->fetch(std::move(options)), kNoEnd);
      EXPECT_EQ(sink->body.size(), c.size);
      continue;
    }
    const HttpFailure failure = expectFailure(*client, std::move(options));
    EXPECT_EQ(failure.kind(), FailureKind::Unknown);
    EXPECT_EQ(failure.message(), QStringLiteral("Respuesta demasiado grande"));
    EXPECT_FALSE(failure.response().has_value());
    EXPECT_EQ(counter->attempts, 1) << "not repeated";
    EXPECT_LE(sink->body.size(), c.limit);
  }
}

// An answer read whole fails once it passes the limit, not after all of it
// was taken in: the rest of a large one is never sent.
TEST_F(HttpClientTest, AnAnswerReadWholeFailsOnceItPassesTheLimit) {
  LimitFor limit(64 * 1024);
  auto client = makeClient(Millis(20000));
  ChunkedServer server(std::string(64 * 1024 * 1024, 'c'));
  RequestOptions options = streamed(server.url(), nullptr);
  options.responseType = backend::ResponseType::Json;
  const HttpFailure failure = expectFailure(*client, std::move(options));
  EXPECT_EQ(failure.kind(), FailureKind::Unknown);
  EXPECT_EQ(failure.message(), QStringLiteral("Respuesta demasiado grande"));
  EXPECT_LT(server.sent(), server.size() / 2);
}

// A sink that takes no more stops the reading: the answer waits on the line,
// not in memory, and arrives whole and in order once the sink takes more.
TEST_F(HttpClientTest, ASinkThatTakesNoMoreStopsTheReadingUntilItTakesMore) {
  auto client = makeClient(Millis(20000));
  std::string catalogue(64 * 1024 * 1024, ' ');
  for (size_t i = 0; i < catalogue.size(); ++i) catalogue[i] = char('a' + (i * 7 + i / 977) % 26);
  ChunkedServer server(catalogue);
  auto sink = std::make_shared<HeldSink>();
  // Its room from the start: growing tens of megabytes piece by piece holds
  // a busy machine's UI thread for seconds.
  sink->body.reserve(qsizetype(catalogue.size()));
  sink->holdAfter = 4;
  RequestOptions options = streamed(server.url(), sink);

  Running running(*client, std::move(options));
  waitForStall(server, 1000);
  EXPECT_TRUE(sink->refused);
  EXPECT_FALSE(running.finished) << (running.failure ? running.failure->toString().toStdString() : "");
  EXPECT_EQ(sink->pieces, 4);
  EXPECT_EQ(sink->writtenWhileHeld, 0);
  EXPECT_LT(server.sent(), server.size() / 2) << "the answer was read on while the sink took no more";

  sink->release();
  ASSERT_TRUE(running.wait());
  ASSERT_TRUE(running.response.has_value()) << running.failure->toString().toStdString();
  EXPECT_EQ(running.response->statusCode, 200);
  EXPECT_EQ(sink->begun, 1);
  EXPECT_TRUE(sink->body == QByteArray::fromStdString(catalogue)) << "the body arrives whole and in order";
}

// While the sink takes no more, the silence is the reader's, not the
// server's: a hold longer than the receive time-out, or than the rate's
// window, fails nothing. After the hold, the answer comes far faster than
// the rate asks.
TEST_F(HttpClientTest, ASinkHeldPastTheReceiveTimeOutFailsNothing) {
  auto client = makeClient();
  client->options().receiveTimeout = Millis(5000);
  client->options().minimumRate = {64 * 1024, Millis(5000)};
  // The server sends one piece, less than the rate asks of a window, then
  // nothing more until the sink takes more: no byte comes during the hold,
  // and the answer cannot end in it.
  constexpr size_t kPiece = 64 * 1024;
  ChunkedServer::Pace pace;
  pace.piece = kPiece;
  pace.heldAfter = kPiece;
  ChunkedServer server(std::string(16 * kPiece, 'c'), pace);
  auto sink = std::make_shared<HeldSink>();
  sink->held = true;  // from the first piece on: the answer's windows have begun by then
  RequestOptions options = streamed(server.url(), sink);

  Running running(*client, std::move(options));
  ASSERT_TRUE(testsupport::waitUntil([&] { return sink->refused && server.sent() == pace.heldAfter; }));
  testsupport::waitUntil([] { return false; }, 6000);
  EXPECT_FALSE(running.finished) << (running.failure ? running.failure->toString().toStdString() : "");
  server.goOn();
  sink->release();
  ASSERT_TRUE(running.wait());
  ASSERT_TRUE(running.response.has_value()) << running.failure->toString().toStdString();
  EXPECT_EQ(sink->body.size(), qsizetype(server.size()));
}

// After a hold, the answer's pace is the server's again: the receive
// time-out and the rate's window stand still while the sink takes no more,
// and begin anew once it takes more. An answer that stops coming, or
// trickles (each byte well within the receive time-out), during the hold
// fails by the one or the other once the sink takes more, though all of it
// so far came before the hold. The trickle has no receive time-out (the rate
// alone bounds it); the silent one's rate is minutes off.
TEST_F(HttpClientTest, AServerSilentOrTricklingAfterAHoldFailsOnceTheSinkTakesMore) {
  struct Case {
    const char* name;
    Millis trickle;  // a space this often after the start
    Millis receiveTimeout;  // 0: none
    backend::MinimumRate rate;
  };
  const Case cases[] = {
      {"silent: the receive time-out", Millis(600000), Millis(1000), {64 * 1024, Millis(600000)}},
      {"trickling, about 50 bytes a window: the rate", Millis(20), Millis(0), {4096, Millis(1000)}},
  };
  // Less than a piece that the sink is handed, then no end: once the sink
  // takes more, all of it is handed on before any timer can run.
  const std::string start(32 * 1024, 'c');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto client = makeClient(Millis(600000));
    client->options().receiveTimeout = c.receiveTimeout;
    client->options().minimumRate = c.rate;
    client->interceptors().clear();  // one attempt
    fake.answer("GET", "/catalogue", Reply::bytes(start).trickled(c.trickle));
    auto sink = std::make_shared<HeldSink>();
    sink->held = true;
    RequestOptions options = streamed(QStringLiteral("/catalogue"), sink);

    Running running(*client, std::move(options));
    ASSERT_TRUE(testsupport::waitUntil([&] { return sink->refused; }));
    testsupport::waitUntil([] { return false; }, 2000);
    EXPECT_FALSE(running.finished) << "the hold counted against the server";
    sink->release();
    ASSERT_TRUE(running.wait()) << "the server's pace after the hold is never timed";
    ASSERT_TRUE(running.failure.has_value());
    EXPECT_EQ(running.failure->kind(), FailureKind::ReceiveTimeout);
    EXPECT_EQ(running.failure->message(), QStringLiteral("Tiempo de recepción agotado"));
    EXPECT_GE(sink->body.size(), qsizetype(start.size()));
  }
}

// A cancel while the answer waits for a held sink ends the request: the
// wait for the sink holds nothing up.
TEST_F(HttpClientTest, ACancelWhileTheSinkIsHeldEndsTheRequest) {
  auto client = makeClient(Millis(20000));
  fake.answer("GET", "/catalogue", Reply::bytes(std::string(100 * 1024, 'x')));
  auto sink = std::make_shared<HeldSink>();
  sink->held = true;
  RequestOptions options = streamed(QStringLiteral("/catalogue"), sink);
  auto token = std::make_shared<backend::CancelToken>();
  options.cancelToken = token;

  Running running(*client, std::move(options));
  ASSERT_TRUE(testsupport::waitUntil([&] { return sink->refused; }));
  // Most often the whole answer is in the reply by now, which has ended.
  testsupport::waitUntil([] { return false; }, 200);
  token->cancel();
  ASSERT_TRUE(running.wait());
  ASSERT_TRUE(running.failure.has_value());
  EXPECT_EQ(running.failure->kind(), FailureKind::Cancel);
  EXPECT_TRUE(sink->body.isEmpty());
  EXPECT_EQ(counter->attempts, 1);
}

TEST_F(HttpClientTest, RelativePathsJoinTheBaseAndAbsoluteOnesStay) {
  HttpClient client(backend::BaseOptions{QStringLiteral("https://h.invalid/RestVextoraServices/rest/")});
  EXPECT_EQ(client.resolve(QStringLiteral("/Seguridadweb/getLogin")).toString(),
            QStringLiteral("https://h.invalid/RestVextoraServices/rest/Seguridadweb/getLogin"));
  EXPECT_EQ(client.resolve(QStringLiteral("http://other.invalid/a")).toString(), QStringLiteral("http://other.invalid/a"));
  EXPECT_EQ(client.resolve(QStringLiteral("/q"), {{QStringLiteral("caja"), QStringLiteral("a+b &c")}}).toString(QUrl::FullyEncoded),
            QStringLiteral("https://h.invalid/RestVextoraServices/rest/q?caja=a%2Bb%20%26c"));
}

// --- Session headers ------------------------------------------------------

struct SeenHeaders {
  std::optional<std::string> authorization, pkey, user, company;
};

SeenHeaders seen(const fakebackend::LoggedRequest& r) {
  auto opt = [&](const char* name) -> std::optional<std::string> {
    if (!r.hasHeader(name)) return std::nullopt;
    return r.header(name);
  };
  return {opt("Authorization"), opt("pKey"), opt("usr_id"), opt("cia_id")};
}

TEST_F(HttpClientTest, HeaderMatrixWithAndWithoutASessionAndAfterLogout) {
  fake.answer("GET", "/h", Reply::json(Json::object()));
  // What the chain sent (an empty header is sent, but the fake's parser drops it).
  auto lastSeen = [&](HttpClient& client) {
    const Response response = runTask(client.fetch(request("GET", "/h")));
    const auto& headers = response.request.headers;
    auto opt = [&](const char* name) -> std::optional<std::string> {
      const auto value = headers.value(QString::fromLatin1(name));
      if (!value) return std::nullopt;
      EXPECT_EQ(fake.requests().back().header(name), value->toStdString()) << name;
      return value->toStdString();
    };
    return SeenHeaders{opt("Authorization"), opt("pKey"), opt("usr_id"), opt("cia_id")};
  };

  backend::ApiClient apiClient;  // made before any session exists, as at start-up
  auto& container = platform::ProviderContainer::root();
  auto providerBefore = container.read(backend::apiHttpClientProvider);

  // No session.
  SeenHeaders h = lastSeen(apiClient.api());
  EXPECT_FALSE(h.authorization || h.pkey || h.user || h.company);
  EXPECT_EQ(fake.requests().back().header("Accept"), "application/json");
  EXPECT_EQ(fake.requests().back().header("Content-Type"), "application/json");
  h = lastSeen(*providerBefore);
  EXPECT_FALSE(h.authorization || h.pkey);
  EXPECT_EQ(h.user, "");
  EXPECT_EQ(h.company, "");

  // With a session.
  storeSession();
  container.invalidate(backend::apiHttpClientProvider);
  auto providerDuring = container.read(backend::apiHttpClientProvider);
  for (HttpClient* client : {&apiClient.api(), &apiClient.report(), providerBefore.get(), providerDuring.get()}) {
    h = lastSeen(*client);
    EXPECT_EQ(h.authorization, "Bearer tok-123");
    EXPECT_EQ(h.pkey, "key-456");
    EXPECT_EQ(h.user, "carla");
    EXPECT_EQ(h.company, "007");
  }

  // After logout.
  backend::AuthStorage::clearAll();
  apiClient.setAuthToken();
  h = lastSeen(apiClient.api());
  EXPECT_FALSE(h.authorization || h.pkey || h.user || h.company);
  h = lastSeen(*providerDuring);
  EXPECT_FALSE(h.authorization || h.pkey);
  EXPECT_EQ(h.user, "carla") << "a provider client keeps the identity it was made with";
  EXPECT_EQ(h.company, "007");
}

TEST_F(HttpClientTest, TheTokenGoesOnlyToTheConfiguredAddresses) {
  storeSession();
  FakeBackend other;
  ASSERT_TRUE(other.start("127.0.0.2"));
  other.answer("GET", "/x", Reply::json(Json::object()));
  backend::ApiClient apiClient;
  runTask(apiClient.api().fetch(request("GET", (other.baseUrl() + "x").c_str())));
  const SeenHeaders h = seen(other.requests().back());
  EXPECT_FALSE(h.authorization || h.pkey);
}

TEST_F(HttpClientTest, UserAndCompanyDefaultsAreSetAndRemoved) {
  backend::ApiClient apiClient;
  apiClient.setUserAndCompany(backend::UserLogin{QStringLiteral("ana")}, backend::CompanyCode{QStringLiteral("009")});
  for (HttpClient* client : {&apiClient.api(), &apiClient.report()}) {
    EXPECT_EQ(client->options().headers.value(QStringLiteral("USR_ID")), QStringLiteral("ana"));
    EXPECT_EQ(client->options().headers.value(QStringLiteral("cia_id")), QStringLiteral("009"));
  }
  apiClient.setUserAndCompany(backend::UserLogin{}, backend::CompanyCode{QStringLiteral("010")});
  EXPECT_FALSE(apiClient.report().options().headers.contains(QStringLiteral("usr_id")));
  EXPECT_EQ(apiClient.report().options().headers.value(QStringLiteral("cia_id")), QStringLiteral("010"));
  EXPECT_EQ(apiClient.api().options().connectTimeout, backend::ApiClient::kTimeout);
}

}  // namespace
}  // namespace backendtest
