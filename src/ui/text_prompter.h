#pragma once

#include <QString>

#include <qcorotask.h>

#include <functional>
#include <optional>

namespace ui {

// A modal dialog that asks for one line of text (the offline PIN, the
// password of a company switch).
struct TextPrompt {
  QString title;
  QString hint;
  bool obscured = false;  // characters shown as "•"
  bool numeric = false;   // digits keyboard
  QString cancelLabel = QStringLiteral("Cancelar");
  QString confirmLabel = QStringLiteral("Ingresar");
  // Runs when the confirm action is pressed, with the typed text. It may
  // change the text (trim it); a returned message is shown as a transient
  // notice and the dialog stays open; none closes it with the text.
  std::function<std::optional<QString>(QString& text)> check;
};

class TextPrompter {
 public:
  virtual ~TextPrompter() = default;
  // The confirmed text, or none when the dialog was cancelled or dismissed.
  virtual QCoro::Task<std::optional<QString>> ask(TextPrompt prompt) = 0;
};

// The prompter registered in the service locator, else the dialog one over
// the active window.
TextPrompter& textPrompter();

}  // namespace ui
