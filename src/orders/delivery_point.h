#pragma once

#include "backend/json_text.h"

#include <QString>

#include <optional>

namespace db {
class ResultRow;
}

namespace orders {

// A place an order can be delivered to: the customer's main address (its
// `clientes` row) or one of its extra addresses (`clientes2`).
struct DeliveryPoint {
  QString tipo;                  // "principal" or "adicional"
  std::optional<qint64> linea;   // extra addresses only
  QString etiqueta;
  QString direccion;
  QString puntoentrega;
  QString telefono;
  QString email;
  QString coordenadas;
  QString coordenadasGps;
  std::optional<QString> referencia;  // extra addresses only

  bool isAdicional() const { return tipo == QLatin1String("adicional"); }
  // The map form, keys as the screens read them; absent entries left out.
  backend::Json toJson() const;
  bool operator==(const DeliveryPoint&) const = default;

  // The main address of a `clientes` row: `direccion`, then " - " and
  // `direccion2` when that is not empty. None when `direccion` is empty.
  static std::optional<DeliveryPoint> mainAddress(const db::ResultRow& cliente);
  // An extra address of a `clientes2` row: the non-empty parts of
  // `ubicacion`, `direccion` and "Ref: " + `referencia` joined by " - ", the
  // delivery point with " | GPS: " + `coordenadas_gps` when there are
  // coordinates. None when the parts are all empty.
  static std::optional<DeliveryPoint> extraAddress(const db::ResultRow& clientes2);
};

}  // namespace orders
