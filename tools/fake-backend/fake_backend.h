#pragma once

// A fake of the company back end for tests and for the demo run: a real HTTP
// server (cpp-httplib) on a loopback address with a route table of scripted
// answers, a log of every request and a few fault modes.
//
// Paths are matched without the "/RestVextoraServices/rest" prefix, so a route
// for "/Seguridadweb/getLogin" answers ".../RestVextoraServices/rest/Seguridadweb/getLogin".
#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace fakebackend {

using Json = nlohmann::ordered_json;

// One answer of the fake.
// JSON answers name their character set, as the back end's server does. The
// exact type "application/json" would also make the HTTP library compress
// every JSON answer with brotli at its slowest setting, which takes minutes
// for a catalogue of 100 000 products.
inline constexpr const char* kJsonContentType = "application/json;charset=UTF-8";

struct Reply {
  int status = 200;
  std::string body;
  std::string contentType = kJsonContentType;
  std::vector<std::pair<std::string, std::string>> headers;  // set on the answer as they stand
  std::chrono::milliseconds delay{0};  // wait before answering (past a client's time-out)
  bool closeMidway = false;            // send part of the body, then close the connection
  bool dropUnanswered = false;         // take the request, then close the connection before any answer byte
  // Send the body, then one space every `trickle` (chunked, never ending) until
  // the client goes or the fake stops: a server that is never silent for long
  // and never done.
  std::chrono::milliseconds trickle{0};
  // A large body served from where it is kept, in place of `body`: a
  // catalogue of tens of megabytes goes out without being copied first.
  std::shared_ptr<const std::string> keptBody;

  static Reply json(const Json& value, int status = 200);
  // The JSON text sent as a plain text answer (content type text/plain).
  static Reply jsonAsText(const Json& value, int status = 200);
  // A JSON string whose content is the JSON text of `value` (a JSON text inside a string).
  static Reply jsonInString(const Json& value, int status = 200);
  static Reply text(std::string body, int status = 200);
  static Reply empty(int status);
  static Reply malformed(int status = 200);  // declared JSON, is not
  static Reply bytes(std::string data, int status = 200);
  // The request is taken (logged, its handler run) and the connection closed
  // without a single byte of an answer, as a back end that books a record and
  // then drops the line.
  static Reply dropped();
  Reply after(std::chrono::milliseconds wait) const;
  Reply trickled(std::chrono::milliseconds every) const;
};

// One request as the fake received it.
struct LoggedRequest {
  std::string method;
  std::string path;      // without the service prefix
  std::string fullPath;  // as sent
  std::multimap<std::string, std::string> query;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // Header value by name, compared without letter case; empty when absent.
  std::string header(const std::string& name) const;
  bool hasHeader(const std::string& name) const;
  std::string param(const std::string& name) const;
  Json json() const;  // the body parsed as JSON (discarded value when it is not)
};

class FakeBackend {
 public:
  using Handler = std::function<Reply(const LoggedRequest&)>;

  FakeBackend();
  ~FakeBackend();
  FakeBackend(const FakeBackend&) = delete;
  FakeBackend& operator=(const FakeBackend&) = delete;

  // Listens on host:port (0: any free port). Returns false when it cannot.
  bool start(const std::string& host = "127.0.0.2", int port = 0);
  void stop();
  int port() const { return _port; }
  std::string host() const { return _host; }
  // "http://host:port"
  std::string origin() const;
  // "http://host:port/RestVextoraServices/rest/"
  std::string baseUrl() const;

  // Route table. A later route for the same method and path replaces the earlier.
  void on(const std::string& method, const std::string& path, Handler handler);
  // The same answer to every request.
  void answer(const std::string& method, const std::string& path, Reply reply);
  // Answers in turn; the last one repeats.
  void script(const std::string& method, const std::string& path, std::vector<Reply> replies);
  // Every route with no entry answers this (default: 404 with a JSON message).
  void setFallback(Handler handler);
  void clearRoutes();

  std::vector<LoggedRequest> requests() const;
  std::vector<LoggedRequest> requestsTo(const std::string& path) const;
  void clearLog();

  // An address on which nothing listens (a closed port), as an origin "http://127.0.0.2:port".
  static std::string closedOrigin(const std::string& host = "127.0.0.2");

 private:
  Reply dispatch(const LoggedRequest& request);
  bool waitOrStop(std::chrono::milliseconds wait);

  std::unique_ptr<httplib::Server> _server;
  std::thread _thread;
  std::string _host;
  int _port = 0;

  mutable std::mutex _mutex;
  std::map<std::pair<std::string, std::string>, Handler> _routes;
  Handler _fallback;
  std::vector<LoggedRequest> _log;

  std::mutex _stopMutex;
  std::condition_variable _stopCv;
  bool _stopping = false;
};

// The service prefix that every path of the back end carries.
inline constexpr const char* kServicePrefix = "/RestVextoraServices/rest";

}  // namespace fakebackend
