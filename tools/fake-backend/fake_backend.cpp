/*
 * Runs an HTTP server on its own thread and answers each request from a table of handlers. A
 * request is copied into a LoggedRequest, logged, then passed to dispatch, whose Reply says what
 * to send and whether to delay, cut off, trickle or drop it. Routes and log share _mutex, since
 * worker threads and the caller both use them. _stopMutex and _stopCv guard the stop flag, which
 * ends waiting handlers early so that stop() need not sit out their delays.
 */
#include "fake_backend.h"

#include <httplib.h>

#ifdef _WIN32
// httplib.h brings Winsock in (and starts it).
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cctype>

namespace fakebackend {
namespace {

#ifdef _WIN32
using SocketLength = int;
constexpr int kShutBoth = SD_BOTH;
// A socket is a kernel handle: a multiple of four, far below this in a test
// process.
constexpr socket_t kFirstSocket = 4, kLastSocket = 1 << 16, kSocketStep = 4;
void closeSocket(socket_t socket) { ::closesocket(socket); }
#else
using SocketLength = socklen_t;
constexpr int kShutBoth = SHUT_RDWR;
// Descriptors are small consecutive integers here, so each number is tried; one of 4096 or above
// is not searched.
constexpr socket_t kFirstSocket = 0, kLastSocket = 4096, kSocketStep = 1;
void closeSocket(socket_t socket) { ::close(socket); }
#endif

// The sizes are compared first because std::equal reads as many characters of `b` as `a` has. The
// casts are needed because std::tolower is undefined for negative char values.
bool equalsNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Closes the connection that carries `request` at once, before the server
// writes any answer to it: the socket is the one whose two ends are the
// request's local and remote ports.
void dropConnection(const httplib::Request& request) {
  for (socket_t fd = kFirstSocket; fd < kLastSocket; fd += kSocketStep) {
    sockaddr_storage local{}, remote{};
    SocketLength localLength = sizeof local, remoteLength = sizeof remote;
    // Most numbers in the range are not open sockets; the call fails for them and the scan moves
    // on. A listening socket has no peer and drops out at the next call.
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0) continue;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&remote), &remoteLength) != 0) continue;
    if (local.ss_family != AF_INET || remote.ss_family != AF_INET) continue;
    const auto* l = reinterpret_cast<const sockaddr_in*>(&local);
    const auto* r = reinterpret_cast<const sockaddr_in*>(&remote);
    // Both ports are needed, as all connections share the server's port. With the server on 18080
    // and a client on 50000, the server's end has local 18080 and remote 50000. A client socket in
    // this same process has them the other way round and is passed over. The socket is shut down,
    // not closed, because the server still owns the descriptor and closes it itself.
    if (ntohs(l->sin_port) == request.local_port && ntohs(r->sin_port) == request.remote_port) {
      ::shutdown(fd, kShutBoth);
      return;
    }
  }
}

// Strips the prefix only at the start of the path; a path without it comes back unchanged, so both
// forms reach the same route.
std::string stripPrefix(const std::string& path) {
  const std::string prefix = kServicePrefix;
  if (path.rfind(prefix, 0) == 0) return path.substr(prefix.size());
  return path;
}

}  // namespace

Reply Reply::json(const Json& value, int status) { return Reply{status, value.dump(), kJsonContentType}; }
Reply Reply::jsonAsText(const Json& value, int status) { return Reply{status, value.dump(), "text/plain; charset=utf-8"}; }
// Dumped twice: {"a":1} first becomes that text, then a quoted string with its inner quotes
// escaped, "{\"a\":1}".
Reply Reply::jsonInString(const Json& value, int status) {
  return Reply{status, Json(value.dump()).dump(), kJsonContentType};
}
Reply Reply::text(std::string body, int status) { return Reply{status, std::move(body), "text/plain; charset=utf-8"}; }
Reply Reply::empty(int status) { return Reply{status, std::string(), kJsonContentType}; }
Reply Reply::malformed(int status) { return Reply{status, "{\"success\": tru", kJsonContentType}; }
Reply Reply::bytes(std::string data, int status) { return Reply{status, std::move(data), "application/octet-stream"}; }
Reply Reply::dropped() {
  Reply reply;
  reply.dropUnanswered = true;
  return reply;
}
// Changes a copy, so a stored reply can serve as the base of several variants and the calls can be
// chained.
Reply Reply::after(std::chrono::milliseconds wait) const {
  Reply copy = *this;
  copy.delay = wait;
  return copy;
}
Reply Reply::trickled(std::chrono::milliseconds every) const {
  Reply copy = *this;
  copy.trickle = every;
  return copy;
}

// Gives the first match in the order stored. An absent header and an empty one look alike here;
// hasHeader tells them apart.
std::string LoggedRequest::header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (equalsNoCase(key, name)) return value;
  }
  return {};
}

bool LoggedRequest::hasHeader(const std::string& name) const {
  return std::any_of(headers.begin(), headers.end(), [&](const auto& h) { return equalsNoCase(h.first, name); });
}

std::string LoggedRequest::param(const std::string& name) const {
  auto it = query.find(name);
  return it == query.end() ? std::string() : it->second;
}

// With exceptions turned off, bad JSON gives a discarded value, so a handler should test
// is_object() before reading fields.
Json LoggedRequest::json() const { return Json::parse(body, nullptr, false); }

FakeBackend::FakeBackend() {
  _fallback = [](const LoggedRequest& request) {
    return Reply::json(Json{{"message", "RESTEASY003210: Could not find resource for full path: " + request.fullPath}},
                       404);
  };
}

FakeBackend::~FakeBackend() { stop(); }

bool FakeBackend::start(const std::string& host, int port) {
  // Ends an earlier run first, so start() can be called again; routes and log are kept.
  stop();
  {
    std::lock_guard lock(_stopMutex);
    // Left set from the last stop, the flag would make each delayed answer end at once with 503.
    _stopping = false;
  }
  _server = std::make_unique<httplib::Server>();
  _server->set_payload_max_length(512u * 1024u * 1024u);
  // One request per connection, each answer saying "Connection: close": the
  // client never sends on a connection that the server is closing as idle. A
  // post sent just as its idle connection closes fails without going out
  // again (the client sends a booking once), which would fail a test at
  // random on a busy machine.
  _server->set_keep_alive_max_count(1);
  // Short keep-alive: stopping waits for idle connections to time out.
  _server->set_keep_alive_timeout(1);
  // Eight requests can be handled at a time; a delayed or trickled answer holds one of these
  // threads until it ends.
  _server->new_task_queue = [] { return new httplib::ThreadPool(8); };
  auto handle = [this](const httplib::Request& req, httplib::Response& res) {
    LoggedRequest logged;
    logged.method = req.method;
    logged.fullPath = req.path;
    logged.path = stripPrefix(req.path);
    logged.query = {req.params.begin(), req.params.end()};
    for (const auto& [key, value] : req.headers) logged.headers.emplace_back(key, value);
    logged.body = req.body;
    {
      // Logged before the handler and any delay, so a request shows up in the log while its answer
      // is still held, or when it is dropped.
      std::lock_guard lock(_mutex);
      _log.push_back(logged);
    }
    Reply reply = dispatch(logged);
    if (reply.delay.count() > 0 && !waitOrStop(reply.delay)) {
      res.status = 503;
      return;
    }
    if (reply.dropUnanswered) {
      dropConnection(req);
      return;
    }
    res.status = reply.status;
    if (reply.closeMidway) {
      // Announce the whole length, send half of it, then drop the connection.
      auto body = std::make_shared<std::string>(reply.body.substr(0, reply.body.size() / 2));
      // For a body of 10 bytes this announces 11 and sends 5; returning false then makes the
      // library give up the connection. The extra byte keeps the announced length above what is
      // sent even for an empty body.
      res.set_content_provider(reply.body.size() + 1, reply.contentType, [body](size_t offset, size_t, httplib::DataSink& sink) {
        if (offset == 0 && !body->empty()) sink.write(body->data(), body->size());
        return false;
      });
      return;
    }
    for (const auto& [name, value] : reply.headers) res.set_header(name, value);
    if (reply.trickle.count() > 0) {
      auto body = std::make_shared<const std::string>(std::move(reply.body));
      // The shared pointer keeps the text alive after this handler returns, as the library calls
      // the provider later. Offset 0 sends the body; each later call waits `every` and adds one
      // space.
      res.set_chunked_content_provider(reply.contentType, [this, body, every = reply.trickle](
                                                              size_t offset, httplib::DataSink& sink) {
        if (offset == 0 && !body->empty()) return sink.write(body->data(), body->size());
        // A stop ends the answer unfinished.
        return waitOrStop(every) && sink.write(" ", 1);
      });
      return;
    }
    if (reply.keptBody) {
      res.set_content_provider(reply.keptBody->size(), reply.contentType,
                               [body = reply.keptBody](size_t offset, size_t length, httplib::DataSink& sink) {
                                 // The library asks for a range at a time, and the length is cut
                                 // to what remains after `offset`.
                                 return sink.write(body->data() + offset, std::min(length, body->size() - offset));
                               });
      return;
    }
    if (!reply.body.empty()) res.set_content(reply.body, reply.contentType.c_str());
  };
  // The library's own routing lets every path through; the choice by method and path is made in
  // dispatch.
  const std::string any = R"(/.*)";
  _server->Get(any, handle);
  _server->Post(any, handle);
  _server->Put(any, handle);
  _server->Delete(any, handle);
  _server->Patch(any, handle);

  // Binding happens before the thread starts, so the port is known and a failure can be reported
  // to the caller.
  if (port == 0) {
    _port = _server->bind_to_any_port(host);
  } else {
    _port = _server->bind_to_port(host, port) ? port : -1;
  }
  if (_port <= 0) {
    _server.reset();
    _port = 0;
    return false;
  }
  _host = host;
  _thread = std::thread([server = _server.get()] {
#ifndef _WIN32
    // A write to a connection the client (or a fault mode) has closed must
    // fail, not raise SIGPIPE: the server's worker threads, started from
    // here, inherit this mask.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
#endif
    server->listen_after_bind();
  });
  while (!_server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return true;
}

void FakeBackend::stop() {
  {
    std::lock_guard lock(_stopMutex);
    _stopping = true;
  }
  _stopCv.notify_all();
  if (_server) _server->stop();
  // The thread uses the server through a raw pointer, so it must have ended before the server is
  // destroyed.
  if (_thread.joinable()) _thread.join();
  _server.reset();
}

// True when the whole wait passed, false when a stop cut it short or had already begun.
bool FakeBackend::waitOrStop(std::chrono::milliseconds wait) {
  std::unique_lock lock(_stopMutex);
  return !_stopCv.wait_for(lock, wait, [this] { return _stopping; });
}

std::string FakeBackend::origin() const { return "http://" + _host + ":" + std::to_string(_port); }
std::string FakeBackend::baseUrl() const { return origin() + kServicePrefix + "/"; }

void FakeBackend::on(const std::string& method, const std::string& path, Handler handler) {
  std::lock_guard lock(_mutex);
  _routes[{method, path}] = std::move(handler);
}

// Each request gets a copy of the reply: `body` is copied with it, while for `keptBody` only the
// pointer is.
void FakeBackend::answer(const std::string& method, const std::string& path, Reply reply) {
  on(method, path, [reply](const LoggedRequest&) { return reply; });
}

void FakeBackend::script(const std::string& method, const std::string& path, std::vector<Reply> replies) {
  // List and position are shared pointers because dispatch copies the handler for each request; a
  // plain counter would start again in every copy.
  auto queue = std::make_shared<std::vector<Reply>>(std::move(replies));
  auto next = std::make_shared<size_t>(0);
  on(method, path, [queue, next](const LoggedRequest&) {
    if (queue->empty()) return Reply::empty(204);
    // Three replies are used as 0, 1, 2, 2 and so on.
    const size_t i = std::min(*next, queue->size() - 1);
    ++*next;
    return (*queue)[i];
  });
}

void FakeBackend::setFallback(Handler handler) {
  std::lock_guard lock(_mutex);
  _fallback = std::move(handler);
}

// The fallback stays, so afterwards every request gets its answer.
void FakeBackend::clearRoutes() {
  std::lock_guard lock(_mutex);
  _routes.clear();
}

Reply FakeBackend::dispatch(const LoggedRequest& request) {
  // The handler is copied under the lock and run outside it. It may therefore call on() or
  // requests(), which take the same mutex, and slow handlers do not hold up other requests.
  Handler handler;
  {
    std::lock_guard lock(_mutex);
    auto it = _routes.find({request.method, request.path});
    handler = it != _routes.end() ? it->second : _fallback;
  }
  return handler(request);
}

// Returns a copy, so the caller can walk through it while new requests are being logged.
std::vector<LoggedRequest> FakeBackend::requests() const {
  std::lock_guard lock(_mutex);
  return _log;
}

std::vector<LoggedRequest> FakeBackend::requestsTo(const std::string& path) const {
  std::lock_guard lock(_mutex);
  std::vector<LoggedRequest> found;
  std::copy_if(_log.begin(), _log.end(), std::back_inserter(found),
               [&](const LoggedRequest& r) { return r.path == path; });
  return found;
}

void FakeBackend::clearLog() {
  std::lock_guard lock(_mutex);
  _log.clear();
}

// Binds to port 0 so that the system picks a free port, reads the number back, and closes the
// socket without ever listening on it.
std::string FakeBackend::closedOrigin(const std::string& host) {
  const socket_t fd = ::socket(AF_INET, SOCK_STREAM, 0);
  const bool opened = fd != INVALID_SOCKET;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = 0;
  ::inet_pton(AF_INET, host.c_str(), &addr.sin_addr);
  // Used when no socket can be opened, bound or read back.
  int port = 1;
  if (opened && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    SocketLength len = sizeof addr;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) port = ntohs(addr.sin_port);
  }
  if (opened) closeSocket(fd);
  return "http://" + host + ":" + std::to_string(port);
}

}  // namespace fakebackend
