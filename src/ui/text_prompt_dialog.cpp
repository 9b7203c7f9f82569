/*
 * Builds the prompt's dialog and turns its outcome into a value that a coroutine can await.
 * DialogTextPrompter::ask opens the dialog and waits on a future; confirm checks and stores the
 * text, then accepts, and the finished signal fulfils the promise behind that future. Callers get
 * their prompter from textPrompter.
 */
#include "ui/text_prompt_dialog.h"

#include "platform/frame_hints.h"
#include "platform/notices.h"
#include "platform/service_locator.h"
#include "ui/hidden_text.h"

#include <QApplication>
#include <QFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPromise>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcorofuture.h>

#include <memory>

namespace ui {

TextPromptDialog::TextPromptDialog(TextPrompt prompt, QWidget* parent) : QDialog(parent), _prompt(std::move(prompt)) {
  setObjectName(QStringLiteral("textPromptDialog"));
  setWindowTitle(_prompt.title);
  setAccessibleName(_prompt.title);
  setModal(true);
  platform::FrameHints::markFramed(this);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 16);
  layout->setSpacing(12);
  auto* title = new QLabel(_prompt.title, this);
  title->setTextFormat(Qt::PlainText);
  title->setObjectName(QStringLiteral("textPromptTitle"));
  // Its size is given, as the kit's texts give theirs: the frame scales it.
  QFont font = QApplication::font();
  font.setPointSizeF(font.pointSizeF() * 1.25);
  font.setWeight(QFont::DemiBold);
  title->setFont(font);
  layout->addWidget(title);

  _field = new QLineEdit(this);
  _field->setObjectName(QStringLiteral("textPromptField"));
  _field->setPlaceholderText(_prompt.hint);
  _field->setAccessibleName(_prompt.hint);
  if (_prompt.obscured) ui::setTextHidden(_field, true);
  if (_prompt.numeric) _field->setInputMethodHints(Qt::ImhDigitsOnly);
  layout->addWidget(_field);

  _message = new QLabel(this);
  _message->setTextFormat(Qt::PlainText);
  _message->setObjectName(QStringLiteral("textPromptMessage"));
  _message->setStyleSheet(QStringLiteral("color: #d32f2f;"));
  _message->hide();
  layout->addWidget(_message);

  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  auto* cancel = new QPushButton(_prompt.cancelLabel, this);
  cancel->setObjectName(QStringLiteral("textPromptCancel"));
  cancel->setAccessibleName(_prompt.cancelLabel);
  // Push buttons in a dialog are auto-default, so cancel would take Enter while it has the focus;
  // with this off, Enter stays with the confirm button.
  cancel->setAutoDefault(false);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* confirmButton = new QPushButton(_prompt.confirmLabel, this);
  confirmButton->setObjectName(QStringLiteral("textPromptConfirm"));
  confirmButton->setAccessibleName(_prompt.confirmLabel);
  confirmButton->setDefault(true);
  connect(confirmButton, &QPushButton::clicked, this, &TextPromptDialog::confirm);
  buttons->addWidget(cancel);
  buttons->addWidget(confirmButton);
  layout->addLayout(buttons);
}

void TextPromptDialog::confirm() {
  QString text = _field->text();
  // The check works on a copy: if it trims " 12 " to "12", then "12" is the result while the field
  // keeps what was typed. Without a check any text is accepted, even an empty one.
  if (_prompt.check) {
    if (const std::optional<QString> refusal = _prompt.check(text)) {
      _message->setText(*refusal);
      _message->show();
      if (auto* notices = platform::ServiceLocator::instance().tryFind<platform::Notices>()) {
        notices->show(platform::Notice{.message = *refusal});
      }
      return;
    }
  }
  // Stored before accept(), which emits finished, whose handler in ask reads it.
  _accepted = text;
  accept();
}

QCoro::Task<std::optional<QString>> DialogTextPrompter::ask(TextPrompt prompt) {
  auto* dialog = new TextPromptDialog(std::move(prompt), QApplication::activeWindow());
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // Shared because both signal handlers below need the promise, and a QPromise can't be copied.
  auto promise = std::make_shared<QPromise<std::optional<QString>>>();
  promise->start();
  QFuture<std::optional<QString>> future = promise->future();
  auto settle = [promise](std::optional<QString> value) {
    // A dialog that finished is destroyed later, so this runs twice; the first outcome counts.
    if (promise->future().isFinished()) return;
    promise->addResult(std::move(value));
    promise->finish();
  };
  QObject::connect(dialog, &QDialog::finished, dialog, [dialog, settle](int code) {
    settle(code == QDialog::Accepted ? std::optional<QString>(dialog->acceptedText()) : std::nullopt);
  });
  // Covers a dialog deleted along with its parent window without finishing; the caller would
  // otherwise wait forever. The dialog's own members are gone by now, so nothing is read from it.
  QObject::connect(dialog, &QObject::destroyed, [settle] { settle(std::nullopt); });
  // Returns at once, without a nested event loop; the coroutine waits on the future instead.
  dialog->open();
  co_return co_await future;
}

TextPrompter& textPrompter() {
  // Looked up on each call, so a prompter registered later takes over from the fallback.
  if (auto* registered = platform::ServiceLocator::instance().tryFind<TextPrompter>()) return *registered;
  static DialogTextPrompter fallback;
  return fallback;
}

}  // namespace ui
