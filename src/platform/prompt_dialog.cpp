#include "prompt_dialog.h"

#include "frame_hints.h"
#include "inert_window.h"
#include "program_quit.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace platform {

PromptDialog::PromptDialog(const Dialog& dialog, QWidget* parent) : QDialog(parent), _dismissible(dialog.dismissible) {
  setObjectName(QStringLiteral("dialog"));
  setWindowTitle(dialog.title);
  setAccessibleName(dialog.title.isEmpty() ? dialog.message : dialog.title);
  FrameHints::markFramed(this);
  if (!_dismissible) {
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    // The program's quit ends it: it is nobody's answer, and the quit's
    // cover and question are not to be hidden behind it.
    connect(&ProgramQuit::instance(), &ProgramQuit::quitting, this, [this] { done(-1); });
  }

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 16);
  layout->setSpacing(12);
  if (!dialog.title.isEmpty()) {
    // Texts from outside (back-end messages, names) are never taken as markup.
    auto* title = new QLabel(dialog.title, this);
    title->setTextFormat(Qt::PlainText);
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setAccessibleName(dialog.title);
    // Its size is given, as the kit's texts give theirs: the frame scales it.
    QFont font = QApplication::font();
    font.setPointSizeF(font.pointSizeF() * 1.25);
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    title->setWordWrap(true);
    layout->addWidget(title);
  }
  if (!dialog.message.isEmpty()) {
    auto* message = new QLabel(dialog.message, this);
    message->setTextFormat(Qt::PlainText);
    message->setObjectName(QStringLiteral("dialogMessage"));
    message->setAccessibleName(dialog.message);
    message->setWordWrap(true);
    layout->addWidget(message);
  }
  if (dialog.body) {
    if (QWidget* body = dialog.body()) {
      body->setParent(this);
      layout->addWidget(body);
    }
  }
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  for (int i = 0; i < dialog.buttons.size(); ++i) {
    auto* button = new QPushButton(dialog.buttons[i], this);
    button->setObjectName(QStringLiteral("dialogButton%1").arg(i));
    button->setAccessibleName(dialog.buttons[i]);
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, [this, i, onPress = dialog.onPress] {
      if (onPress && onPress(i)) return;
      done(i);
    });
    buttons->addWidget(button);
  }
  layout->addLayout(buttons);
}

void PromptDialog::present() {
  if (_dismissible) {
    open();
    return;
  }
  // Not modal for Qt, which would block its window's close: nothing would
  // end the program while it is up. The window takes no input all the same.
  setWindowModality(Qt::NonModal);
  if (QWidget* under = parentWidget() ? parentWidget()->window() : nullptr) _inert = new InertWindow(under, this);
  show();
}

void PromptDialog::hideEvent(QHideEvent* event) {
  // Hidden by the system with its window (minimised), it comes back with it.
  if (!event->spontaneous()) delete _inert;
  QDialog::hideEvent(event);
}

void PromptDialog::reject() {
  if (_dismissible) done(-1);
}

}  // namespace platform
