#pragma once

#include "backend/json_text.h"

#include <QString>

namespace backend {

// One company of a company selector (the till's settings and the order
// area's profile).
struct EmpresaItem {
  QString id;  // the company key, as the session's "ciadefault"
  QString ruc;
  QString nombre;
  QString direccion;
  bool operator==(const EmpresaItem&) const = default;

  // One company of the back end's company list: each field takes the first
  // of its keys that holds a value ("id", "cia_id", "ciaid"; "idt",
  // "cia_idt", "ruc"; "razon", "cia_nomext", "nomext", "nombre"; "direccion",
  // "cia_dir1", "cia_direccion"), in its text form; empty when none does.
  static EmpresaItem fromMap(const Json& map);
};

}  // namespace backend
