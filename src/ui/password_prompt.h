#pragma once

#include <QString>

#include <qcorotask.h>

#include <optional>

namespace ui {

// The password confirmation of a company switch: "Confirme su clave" with
// one obscured field, "Cancelar" and "Aceptar". The typed text trimmed, or
// none when the dialog was cancelled or dismissed.
QCoro::Task<std::optional<QString>> promptForPassword();

}  // namespace ui
