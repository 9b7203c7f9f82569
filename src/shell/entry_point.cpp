#include "shell/entry_point.h"

#include "platform/log_file.h"
#include "shell/startup_sequence.h"
#include "ui/scroll_area_accessibility.h"

#include <QMainWindow>

namespace shell {

bool startApplication(const HostWindow& host) {
  auto* window = qobject_cast<QMainWindow*>(host.window);
  if (!window) return false;
  // Before anything logs: the program's log file, in the data folder.
  platform::startProgramLogFile();
  // Before any page: a screen reader reads the scroll areas through the
  // program's own interface.
  ui::installScrollAreaAccessibility();
  // The steps run as one task on the UI thread; the window is shown once the
  // root (or the reason why it could not start) is in it.
  runStartup(window, host.firstFrameReady);
  return true;
}

}  // namespace shell
