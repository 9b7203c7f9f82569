#include "appcore.h"

#include "shell/entry_point.h"

bool appcoreRun(QWidget* window, const QStringList& arguments, std::function<void()> firstFrameReady) {
  return shell::startApplication(shell::HostWindow{window, arguments, std::move(firstFrameReady)});
}
