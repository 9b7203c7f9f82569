#pragma once

#include <QString>

namespace pos {

// What selling reads of the login session, read afresh on every call, with
// the defaults for a missing map or key.
class SaleSession {
 public:
  SaleSession() = delete;

  static constexpr const char* kNoCompany = "000";

  // "ciadefault", "000" when missing.
  static QString empresa();
  // "usr_id", the empty text when missing.
  static QString login();
};

}  // namespace pos
