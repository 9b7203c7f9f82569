/*
 * Turns customer address rows into delivery points, and delivery points into JSON. Each of the two
 * factories builds the address text first and returns nothing when it is empty, so a point they
 * return has an address to show.
 */
#include "orders/delivery_point.h"

#include "db/result_row.h"

#include <QStringList>

namespace orders {
namespace {

// A text column; NULL reads as empty. Blanks count as content.
QString textOf(const db::ResultRow& row, const char* column) {
  return row.readNullable<QString>(QString::fromLatin1(column)).value_or(QString());
}

}  // namespace

// Plain text fields are written even when empty; only an unset `linea` or `referencia` is left
// out.
backend::Json DeliveryPoint::toJson() const {
  backend::Json json = backend::Json::object();
  json["tipo"] = tipo.toStdString();
  if (linea) json["linea"] = *linea;
  json["etiqueta"] = etiqueta.toStdString();
  json["direccion"] = direccion.toStdString();
  json["puntoentrega"] = puntoentrega.toStdString();
  json["telefono"] = telefono.toStdString();
  json["email"] = email.toStdString();
  json["coordenadas"] = coordenadas.toStdString();
  json["coordenadasGps"] = coordenadasGps.toStdString();
  if (referencia) json["referencia"] = referencia->toStdString();
  return json;
}

std::optional<DeliveryPoint> DeliveryPoint::mainAddress(const db::ResultRow& cliente) {
  const QString direccion = textOf(cliente, "direccion");
  if (direccion.isEmpty()) return std::nullopt;
  const QString direccion2 = textOf(cliente, "direccion2");
  DeliveryPoint p;
  p.tipo = QStringLiteral("principal");
  p.etiqueta = QStringLiteral("Dirección Principal");
  p.direccion = direccion2.isEmpty() ? direccion : direccion + QStringLiteral(" - ") + direccion2;
  // No coordinates are read for a main address, so the delivery point is the address text itself.
  p.puntoentrega = p.direccion;
  p.telefono = textOf(cliente, "telefono");
  p.email = textOf(cliente, "email");
  return p;
}

std::optional<DeliveryPoint> DeliveryPoint::extraAddress(const db::ResultRow& row) {
  const QString ubicacion = textOf(row, "ubicacion");
  const QString referencia = textOf(row, "referencia");
  QStringList parts;
  if (!ubicacion.isEmpty()) parts << ubicacion;
  if (const QString d = textOf(row, "direccion"); !d.isEmpty()) parts << d;
  if (!referencia.isEmpty()) parts << QStringLiteral("Ref: ") + referencia;
  // Empty parts never enter the list, so no stray separator appears: "Bodega", an empty
  // `direccion` and "portón" give "Bodega - Ref: portón".
  const QString address = parts.join(QStringLiteral(" - "));
  if (address.isEmpty()) return std::nullopt;
  DeliveryPoint p;
  p.tipo = QStringLiteral("adicional");
  // Read as a plain integer, not a nullable one: the row must have a `linea`.
  p.linea = row.read<qint64>(QStringLiteral("linea"));
  p.etiqueta = QStringLiteral("Dirección ") + QString::number(*p.linea);
  if (!ubicacion.isEmpty()) p.etiqueta += QStringLiteral(" (") + ubicacion + QLatin1Char(')');
  p.direccion = address;
  p.coordenadasGps = textOf(row, "coordenadas_gps");
  // Coordinates are appended here only; `direccion` stays without them.
  p.puntoentrega = p.coordenadasGps.isEmpty() ? address : address + QStringLiteral(" | GPS: ") + p.coordenadasGps;
  p.telefono = textOf(row, "telefono");
  p.email = textOf(row, "email");
  p.coordenadas = textOf(row, "coordenadas");
  // Set even when empty, so `toJson` writes the key for each extra address.
  p.referencia = referencia;
  return p;
}

}  // namespace orders
