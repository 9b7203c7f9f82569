#pragma once

#include <QDialog>

namespace runner {

// The small window that a second start of the program shows before it ends:
// the program is open already, in another window. Plain widgets in the
// system's font, for the application module (its theme, its fonts) is not
// loaded by a copy that does not run; light or dark as the user's system is.
class AlreadyOpenNotice : public QDialog {
  Q_OBJECT
 public:
  static constexpr const char* kMessage = "Vextora Desktop ya está abierto.";
  static constexpr const char* kDetail = "Siga trabajando en la ventana que ya tiene abierta.";

  explicit AlreadyOpenNotice(bool dark, QWidget* parent = nullptr);
};

}  // namespace runner
