#pragma once

#include "ui/text_prompter.h"

#include <QDialog>

class QLabel;
class QLineEdit;

namespace ui {

// The dialog of a TextPrompt: title, one field, cancel and confirm buttons.
// A refusal of the prompt's check shows its message under the field (and as
// a notice) and keeps the dialog open.
class TextPromptDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TextPromptDialog(TextPrompt prompt, QWidget* parent = nullptr);
  QString acceptedText() const { return _accepted; }

 private:
  void confirm();

  TextPrompt _prompt;
  QLineEdit* _field;
  QLabel* _message;
  QString _accepted;
};

// Opens a TextPromptDialog over the active window.
class DialogTextPrompter : public TextPrompter {
 public:
  QCoro::Task<std::optional<QString>> ask(TextPrompt prompt) override;
};

}  // namespace ui
