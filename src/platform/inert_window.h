#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class QWindow;

namespace platform {

// Keeps the window under a dialog from taking the user's input while the
// dialog is up, as a modal dialog does, but without blocking the window:
// its close (the close box, Alt+F4, a close the system sends) still reaches
// it, and with it the program's quit. Clicks, keys, the wheel and touches
// to the window go nowhere; the window taking the focus hands it to the
// dialog. Lives as long as the dialog is shown.
class InertWindow : public QObject {
  Q_OBJECT
 public:
  // `window` is the top-level window under `dialog`.
  InertWindow(QWidget* window, QWidget* dialog);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void handFocusToDialog();

  QPointer<QWindow> _window;
  QPointer<QWidget> _dialog;
};

}  // namespace platform
