#pragma once

#include "backend/json_text.h"

#include <QColor>
#include <QString>

#include <optional>

namespace orders {

// One row of the orders dashboard: a stored order not yet accepted, or an
// order the back end lists.
struct OrdenData {
  QString colnoorden;
  QString colclinombre;
  QString estado;  // local: "PENDIENTE" or "ENVIANDO"; back end: its own text
  double colneto = 0;
  QString colfecha;
  bool isLocal = false;
  std::optional<QString> empresaId;  // local rows only

  bool operator==(const OrdenData&) const = default;

  // The colour of the row's icon: local "ENVIANDO" orange, other local rows
  // blue; back-end "Procesado" green, "Autorizado" teal, any other orange.
  QColor statusColor() const;

  // A back-end order. Missing entries read as empty or 0; an entry of another
  // type (a number where a text belongs, a text where the amount belongs) throws.
  static OrdenData fromJson(const backend::Json& map);
};

// The stored order that a listed number stands for.
struct LocalMatch {
  qint64 localId = 0;
  QString empresaId;
  QString estado;
  bool operator==(const LocalMatch&) const = default;
};

}  // namespace orders
