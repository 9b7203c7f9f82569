#pragma once

#include <QString>

namespace till {

// One company of the company selector.
struct EmpresaItem {
  QString id;  // the company key, as the session's "ciadefault"
  QString ruc;
  QString name;
  QString address;
  bool operator==(const EmpresaItem&) const = default;
};

}  // namespace till
