#pragma once

#include "backend/json_text.h"

#include <QColor>
#include <QString>

#include <vector>

namespace orders {

// One state of one period in the back end's order summary.
struct ResumenItem {
  QString estado;  // "Sin estado" when missing
  qint64 numordenes = 0;
  double valor = 0;
  bool operator==(const ResumenItem&) const = default;
};

// The items of one period ("tag"), in their order.
struct ResumenGrupo {
  QString tag;  // "Sin periodo" when missing
  qint64 numordenes = 0;  // sum of the items'
  double valor = 0;       // sum of the items'
  std::vector<ResumenItem> items;
  bool operator==(const ResumenGrupo&) const = default;
};

// The "registros" of a summary answer grouped by "tag"; groups in the order
// of their first item. Texts that are not texts are shown in their text
// form; amounts and counts that are not numbers count as 0 (counts cut to
// whole numbers).
std::vector<ResumenGrupo> groupResumen(const backend::Json& resumen);

// The colour of a state of the summary, by its name in lower case:
// autorizadas blue, procesadas green, pendientes orange, anuladas red, any other grey.
QColor resumenEstadoColor(const QString& estado);

}  // namespace orders
