#pragma once

#include <QString>

namespace orders {

// A company of the order area's company selector.
struct EmpresaItem {
  QString id;
  QString ruc;
  QString nombre;
  QString direccion;
  bool operator==(const EmpresaItem&) const = default;
};

}  // namespace orders
