#pragma once

// The process of a benchmark that shows widgets: the offscreen platform
// unless one is named, the application, Google Benchmark's own flags taken
// from the command line, and a temporary home (bench::useHome).
#include "bench_support.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace bench {

template <class Application = QApplication>
class BasicWidgetProcess {
 public:
  BasicWidgetProcess(int& argc, char** argv) : app(argc, argv) {
    benchmark::Initialize(&argc, argv);
    useHome(home);
  }

 private:
  // First: the platform is chosen before the application is made.
  bool _offscreen = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return true;
  }();

 public:
  Application app;
  QTemporaryDir home;
};

using WidgetProcess = BasicWidgetProcess<>;

}  // namespace bench
