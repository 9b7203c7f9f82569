/*
 * Asks for the user's password through the shared text prompter and passes its answer on.
 */
#include "ui/password_prompt.h"

#include "ui/text_prompter.h"

namespace ui {

QCoro::Task<std::optional<QString>> promptForPassword() {
  TextPrompt prompt;
  prompt.title = QStringLiteral("Confirme su clave");
  prompt.hint = QStringLiteral("Ingrese su clave de usuario");
  prompt.obscured = true;
  prompt.confirmLabel = QStringLiteral("Aceptar");
  // Trims in place through the reference, and returns no value whatever was typed, even nothing.
  prompt.check = [](QString& text) -> std::optional<QString> {
    text = text.trimmed();
    return std::nullopt;
  };
  auto asking = textPrompter().ask(std::move(prompt));
  co_return co_await std::move(asking);
}

}  // namespace ui
