#pragma once

#include <QString>

namespace printing {

// What the printing reads of the login session (the map stored under
// "user_data" in the key-value store).
class SessionValues {
 public:
  // "ciadefault" as text; "000" without a session or the entry.
  static QString company();
  // "usr_id" as text; empty without a session or the entry.
  static QString login();
};

}  // namespace printing
