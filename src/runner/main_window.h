#pragma once

#include <QMainWindow>

namespace runner {

// The program's one top-level window: titled, placed and sized as the program
// opens it, hidden until the module's first page is ready. The module fills its
// central area.
class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit MainWindow(QWidget* parent = nullptr);

  // Creates the native window (still hidden). False when it cannot be made.
  bool createNative();

  // The program's one quit, whatever asks for it (the window's close box, an
  // end signal, the end of the session): a close of the window, which the
  // module may hold until a send on its way has its answer. Before the
  // window is shown there is nothing to hold, and the program ends.
  void quit();

 protected:
  bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;
};

}  // namespace runner
