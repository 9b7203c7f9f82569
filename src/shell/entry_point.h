#pragma once

#include <QStringList>

#include <functional>

class QWidget;

namespace shell {

// What the desktop program hands to the application module.
struct HostWindow {
  QWidget* window = nullptr;            // the main window; the module fills its central area
  QStringList arguments;                // the command-line arguments after the program name
  std::function<void()> firstFrameReady;  // called once the first page is ready to show
};

// Starts the application module inside `host`. Returns false when it cannot
// start (the program then exits with code 1).
bool startApplication(const HostWindow& host);

}  // namespace shell
