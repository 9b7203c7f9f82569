#pragma once

// A print system that hangs, and workers a test can wait for.
#include "runner/printers/fake/fake_printer_backend.h"
#include "runner/printers/printers_channel.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace runnertest {

// A print system that says nothing until it is released, at most 20 s at a
// question, so that a test that waits on it in vain fails instead of hanging.
// Given `answerTimes`, a slow one: its n-th question is answered once
// answerTimes[n-1] has passed since the print system was made (at once when
// that time has passed already); the questions beyond them wait for the
// release. Its one printer, "vx_ready", takes jobs; they are recorded.
class HungPrintSystem : public runner::printers::FakePrinterBackend {
 public:
  explicit HungPrintSystem(std::vector<std::chrono::milliseconds> answerTimes = {})
      : FakePrinterBackend({{"vx_ready"}}, std::string("vx_ready")), _answerTimes(std::move(answerTimes)) {}

  void release() {
    std::lock_guard lock(_mutex);
    _released = true;
    _changed.notify_all();
  }
  int asked() const {
    std::lock_guard lock(_mutex);
    return _asked;
  }

  std::vector<std::string> installedPrinters() override { return hang(), FakePrinterBackend::installedPrinters(); }
  std::optional<std::string> defaultPrinter() override { return hang(), FakePrinterBackend::defaultPrinter(); }
  bool queryPrinterOffline(const std::string& name) override {
    return hang(), FakePrinterBackend::queryPrinterOffline(name);
  }
  bool canOpenPrinter(const std::string& name) override { return hang(), FakePrinterBackend::canOpenPrinter(name); }

 private:
  using Clock = std::chrono::steady_clock;

  void hang() {
    std::unique_lock lock(_mutex);
    const std::size_t question = _asked++;
    const Clock::time_point answerAt = question < _answerTimes.size() ? _made + _answerTimes[question]
                                                                      : Clock::now() + std::chrono::seconds(20);
    _changed.wait_until(lock, answerAt, [this] { return _released; });
  }

  const Clock::time_point _made = Clock::now();
  const std::vector<std::chrono::milliseconds> _answerTimes;
  mutable std::mutex _mutex;
  std::condition_variable _changed;
  bool _released = false;
  int _asked = 0;
};

// Starts the channel's workers on threads that the test joins, so that it
// knows when every one of them has ended.
class JoinableWorkers {
 public:
  ~JoinableWorkers() { join(); }

  runner::printers::JobStarter starter() {
    return [this](std::function<void()> job) {
      std::lock_guard lock(_mutex);
      _threads.emplace_back(std::move(job));
      ++_started;
      return true;
    };
  }
  // How many workers were started so far, joined or not.
  int started() const {
    std::lock_guard lock(_mutex);
    return _started;
  }
  void join() {
    std::vector<std::thread> threads;
    {
      std::lock_guard lock(_mutex);
      threads.swap(_threads);
    }
    for (std::thread& thread : threads) thread.join();
  }

 private:
  mutable std::mutex _mutex;
  std::vector<std::thread> _threads;
  int _started = 0;
};

}  // namespace runnertest
