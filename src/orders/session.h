#pragma once

#include <QString>

namespace orders {

// The company key of the session ("ciadefault" as text), "000" when there is
// no session or no such entry.
QString sessionCompany();
// The login of the session ("usr_id" as text), empty when missing.
QString sessionLogin();
// An entry of the session map as text, empty when there is no session or no such entry.
QString sessionText(const char* key);

}  // namespace orders
