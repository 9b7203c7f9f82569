#pragma once

class QWidget;

namespace shell {

// The check for a newer version that the launcher runs once after its first
// frame. It handles its own failures and never reports them to the launcher.
class UpdateCheck {
 public:
  virtual ~UpdateCheck() = default;
  // Starts the check for the screen `context`; does not wait for it.
  virtual void checkAndShow(QWidget* context) = 0;
};

}  // namespace shell
