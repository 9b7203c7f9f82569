#include "appcore.h"

#include "platform/local_time_zone.h"
#include "shell/entry_point.h"

bool appcoreRun(QWidget* window, const QStringList& arguments, std::function<void()> firstFrameReady) {
  platform::keepLocalTimeZone();
  return shell::startApplication(shell::HostWindow{window, arguments, std::move(firstFrameReady)});
}
