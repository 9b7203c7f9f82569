#pragma once

#include "runner/instance_lock.h"

#include <QDialog>

#include <vector>

namespace runner {

// The small window that a second start of the program shows before it ends:
// the program is open already, in another window, or whether it is could not
// be told, with what the start found in the way and where. A start whose
// stores' folder has no locks shows it too: nothing would stop a second copy,
// and the user chooses to go on (accepted) or to close (rejected, as the
// window's close button and Escape do). Plain widgets in the system's font, for the application
// module (its theme, its fonts) is not loaded yet; light or dark as the
// user's system is.
class AlreadyOpenNotice : public QDialog {
  Q_OBJECT
 public:
  enum class Cause { OpenElsewhere, CannotTell, Unguarded };

  static constexpr const char* kMessage = "Vextora Desktop ya está abierto.";
  static constexpr const char* kDetail = "Siga trabajando en la ventana que ya tiene abierta.";
  static constexpr const char* kCannotTellMessage = "No se pudo saber si el programa ya está abierto.";
  static constexpr const char* kCannotTellDetail = "Revise el espacio libre del disco e intente de nuevo.";
  static constexpr const char* kUnguardedMessage = "Nada impide que el programa se abra dos veces.";
  static constexpr const char* kGoOn = "Abrir de todos modos";
  static constexpr const char* kClose = "Cerrar";

  // For CannotTell, `found` is what the start found in the way (none: a
  // failure that may pass); for Unguarded, the lock files whose folders have
  // no locks.
  explicit AlreadyOpenNotice(bool dark, Cause cause = Cause::OpenElsewhere,
                             const std::vector<InstanceLock::Obstacle>& found = {}, QWidget* parent = nullptr);
};

}  // namespace runner
