#include "prompt_dialog.h"

#include "frame_hints.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace platform {

PromptDialog::PromptDialog(const Dialog& dialog, QWidget* parent) : QDialog(parent), _dismissible(dialog.dismissible) {
  setObjectName(QStringLiteral("dialog"));
  setWindowTitle(dialog.title);
  setAccessibleName(dialog.title.isEmpty() ? dialog.message : dialog.title);
  setModal(true);
  FrameHints::markFramed(this);
  if (!_dismissible) setWindowFlag(Qt::WindowCloseButtonHint, false);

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
    connect(button, &QPushButton::clicked, this, [this, i] { done(i); });
    buttons->addWidget(button);
  }
  layout->addLayout(buttons);
}

void PromptDialog::reject() {
  if (_dismissible) done(-1);
}

}  // namespace platform
