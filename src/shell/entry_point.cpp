#include "entry_point.h"

#include <QLabel>
#include <QMainWindow>
#include <QTimer>

namespace shell {

bool startApplication(const HostWindow& host) {
  auto* window = qobject_cast<QMainWindow*>(host.window);
  if (!window) return false;
  window->setCentralWidget(new QLabel(QStringLiteral("Vextora")));
  if (host.firstFrameReady) QTimer::singleShot(0, window, host.firstFrameReady);
  return true;
}

}  // namespace shell
