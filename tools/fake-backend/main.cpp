// fake-backend: serves the demo companies on a loopback address until stopped.
//   fake-backend --demo [--host 127.0.0.2] [--port 18080] [--catalogue-delay-ms 0]
// A catalogue delay of, say, 2000 makes a synchronisation take over half a
// minute, long enough to switch companies in its middle.
#include "demo_data.h"
#include "fake_backend.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <thread>

namespace {
volatile std::sig_atomic_t gStop = 0;
void onSignal(int) { gStop = 1; }
}  // namespace

int main(int argc, char** argv) {
  std::string host = "127.0.0.2";
  int port = 18080;
  int catalogueDelayMs = 0;
  bool demo = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--demo") == 0) {
      demo = true;
    } else if (std::strcmp(argv[i], "--host") == 0 && i + 1 < argc) {
      host = argv[++i];
    } else if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
      port = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--catalogue-delay-ms") == 0 && i + 1 < argc) {
      catalogueDelayMs = std::max(0, std::atoi(argv[++i]));
    } else {
      std::cerr << "usage: fake-backend --demo [--host 127.0.0.2] [--port 18080] [--catalogue-delay-ms 0]\n";
      return 2;
    }
  }
  if (!demo) {
    std::cerr << "usage: fake-backend --demo [--host 127.0.0.2] [--port 18080] [--catalogue-delay-ms 0]\n";
    return 2;
  }
  fakebackend::FakeBackend backend;
  fakebackend::installDemo(backend, std::chrono::milliseconds(catalogueDelayMs));
  if (!backend.start(host, port)) {
    std::cerr << "fake-backend: cannot listen on " << host << ":" << port << "\n";
    return 1;
  }
  std::cout << "fake-backend: serving the demo companies on " << backend.baseUrl() << std::endl;
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  while (!gStop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  backend.stop();
  return 0;
}
