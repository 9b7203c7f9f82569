/*
 * Swallows input events at the QWindow of the window under a dialog and lets others, such as a
 * close, pass. When that window gains the focus, the dialog is raised and activated. The filter is
 * a child of the dialog, so it ends with it.
 */
#include "inert_window.h"

#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

namespace platform {

namespace {

bool isInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
    case QEvent::ContextMenu:
      return true;
    default:
      return false;
  }
}

}  // namespace

InertWindow::InertWindow(QWidget* window, QWidget* dialog) : QObject(dialog), _dialog(dialog) {
  if (!window) return;
  // Every input event of the window reaches its QWindow before any of its widgets.
  window->winId();
  // The handle is null until a native window exists, which the winId() call above forces.
  _window = window->windowHandle();
  if (!_window) return;
  _window->installEventFilter(this);
  connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focused) {
    if (focused && focused == _window) handFocusToDialog();
  });
}

bool InertWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _window && isInput(event->type())) {
    event->accept();
    return true;
  }
  return false;
}

void InertWindow::handFocusToDialog() {
  // Waits for the event loop, so that the focus change in progress ends first; the dialog may be
  // hidden by then.
  QTimer::singleShot(0, this, [this] {
    if (!_dialog || !_dialog->isVisible()) return;
    _dialog->raise();
    _dialog->activateWindow();
  });
}

}  // namespace platform
