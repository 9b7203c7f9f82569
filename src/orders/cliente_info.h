#pragma once

#include "backend/json_text.h"

#include <QString>

namespace db {
class ResultRow;
}

namespace orders {

// One customer as the order area uses it, from a `clientes` row or from a
// back-end record. Texts are never null (empty when the source has none).
struct ClienteInfo {
  QString empresaId;
  QString idt;  // identification, the customer's key within the company
  QString cliente;
  QString nombreRazonsocial;
  QString nombreComercial;
  QString direccion;
  QString email;
  QString telefono;
  QString vendedor;
  QString tipoPrecio;  // price list code
  QString termino;
  double cupo = 0;
  double consumo = 0;

  // The trade name when there is one, else the legal name.
  QString nombreMostrar() const { return nombreComercial.isEmpty() ? nombreRazonsocial : nombreComercial; }
  bool operator==(const ClienteInfo&) const = default;

  // A `clientes` row read with SELECT *: NULL texts and amounts read as empty and 0.
  static ClienteInfo fromRow(const db::ResultRow& row);
  // A record of the back end's customer catalogue; none when it has no
  // identification. Throws when "cupo" or "consumo" holds something other
  // than a number.
  static std::optional<ClienteInfo> fromCatalogRecord(const backend::Json& record, const QString& company);
  // The customer of a back-end order record (its "colcodclte" code); none
  // when the record names no customer.
  static std::optional<ClienteInfo> fromOrderRecord(const backend::Json& record, const QString& company);
};

}  // namespace orders
