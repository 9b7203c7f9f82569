// fake-backend: serves the demo companies on a loopback address until stopped.
//   fake-backend --demo [--host 127.0.0.2] [--port 18080] [--catalogue-delay-ms 0]
//                [--request-log FILE] [--sale-answer-delay-ms 0] [--held-close-ms 0]
// A catalogue delay of, say, 2000 makes a synchronisation take over half a
// minute, long enough to switch companies in its middle. A request log gets
// one line per request received ("POST /Cxcp25/saveRegistro", the path without
// the service prefix), within a tenth of a second, for a test that drives a
// program from outside. A sale answer delay holds the answer to every sale's
// post that long: a post on its way when the program is ended. A held close
// gives the cash close one document to close and holds the answer to its
// post that long.
#include "demo_data.h"
#include "fake_backend.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <thread>

namespace {
volatile std::sig_atomic_t gStop = 0;
void onSignal(int) { gStop = 1; }
constexpr const char* kUsage =
    "usage: fake-backend --demo [--host 127.0.0.2] [--port 18080] [--catalogue-delay-ms 0] [--request-log FILE]"
    " [--sale-answer-delay-ms 0] [--held-close-ms 0]\n";
}  // namespace

int main(int argc, char** argv) {
  std::string host = "127.0.0.2";
  int port = 18080;
  int catalogueDelayMs = 0;
  int saleAnswerDelayMs = 0;
  int heldCloseMs = 0;
  bool demo = false;
  std::string requestLog;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--demo") == 0) {
      demo = true;
    } else if (std::strcmp(argv[i], "--host") == 0 && i + 1 < argc) {
      host = argv[++i];
    } else if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
      port = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--catalogue-delay-ms") == 0 && i + 1 < argc) {
      catalogueDelayMs = std::max(0, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--sale-answer-delay-ms") == 0 && i + 1 < argc) {
      saleAnswerDelayMs = std::max(0, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--held-close-ms") == 0 && i + 1 < argc) {
      heldCloseMs = std::max(0, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--request-log") == 0 && i + 1 < argc) {
      requestLog = argv[++i];
    } else {
      std::cerr << kUsage;
      return 2;
    }
  }
  if (!demo) {
    std::cerr << kUsage;
    return 2;
  }
  fakebackend::FakeBackend backend;
  fakebackend::installDemo(backend, std::chrono::milliseconds(catalogueDelayMs));
  if (saleAnswerDelayMs > 0) {
    backend.answer("POST", "/Cxcp25/saveRegistro",
                   fakebackend::demoSaleAnswer().after(std::chrono::milliseconds(saleAnswerDelayMs)));
  }
  if (heldCloseMs > 0) {
    backend.answer("GET", "/Cxcp25/getDatosCierre",
                   fakebackend::Reply::json(fakebackend::Json{
                       {"periodo", "2026-12"}, {"desdeCmptes", 1}, {"hastaCmptes", 1}, {"totalCmptes", 1}}));
    backend.answer("POST", "/Cxcp25/Cierre",
                   fakebackend::Reply::json(fakebackend::Json{{"jsonrpt", {{"num_cierre", 1}}}, {"jsonrpt1", fakebackend::Json::array()}})
                       .after(std::chrono::milliseconds(heldCloseMs)));
  }
  if (!backend.start(host, port)) {
    std::cerr << "fake-backend: cannot listen on " << host << ":" << port << "\n";
    return 1;
  }
  std::cout << "fake-backend: serving the demo companies on " << backend.baseUrl() << std::endl;
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  std::ofstream log;
  if (!requestLog.empty()) log.open(requestLog, std::ios::app);
  std::size_t logged = 0;
  const auto writeLog = [&] {
    if (!log.is_open()) return;
    const auto requests = backend.requests();
    for (; logged < requests.size(); ++logged) log << requests[logged].method << ' ' << requests[logged].path << '\n';
    log.flush();
  };
  while (!gStop) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    writeLog();
  }
  backend.stop();
  writeLog();
  return 0;
}
