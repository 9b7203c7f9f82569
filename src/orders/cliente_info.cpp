/*
 * Builds a ClienteInfo from three sources: a local database row, a customer record of the catalog,
 * or an order record that carries a few customer fields. The two JSON readers return nothing when
 * the record is not an object or has no customer code, and fill gaps with fallbacks. The helpers
 * at the top settle how null and absent values are read.
 */
#include "orders/cliente_info.h"

#include "db/result_row.h"

#include <optional>
#include <stdexcept>

namespace orders {
namespace {

// A NULL column gives an empty text, so the row reader needs no optional fields.
QString column(const db::ResultRow& row, const char* name) {
  const db::SqlValue& v = row.raw(QString::fromLatin1(name));
  if (v.isNull()) return QString();
  return db::readText(v);
}

double amount(const db::ResultRow& row, const char* name) {
  return row.readNullable<double>(QString::fromLatin1(name)).value_or(0.0);
}

// The text of the first of `keys` that the record holds (null counts as absent).
std::optional<QString> firstText(const backend::Json& record, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    const auto it = record.find(key);
    // An empty text counts as held: it ends the search, and the caller's `value_or` fallback does
    // not apply.
    if (it != record.end() && !it->is_null()) return backend::jsonText(*it);
  }
  return std::nullopt;
}

double number(const backend::Json& record, const char* key) {
  const auto it = record.find(key);
  if (it == record.end() || it->is_null()) return 0.0;
  // Absent or null means 0.0, but a number sent as text, such as "12.5", throws, so the whole
  // record fails instead of getting a wrong amount.
  if (!it->is_number()) throw std::runtime_error(std::string("El valor de ") + key + " no es un número");
  return it->get<double>();
}

}  // namespace

ClienteInfo ClienteInfo::fromRow(const db::ResultRow& row) {
  return ClienteInfo{.empresaId = column(row, "empresa_id"),
                     .idt = column(row, "idt"),
                     .cliente = column(row, "cliente"),
                     .nombreRazonsocial = column(row, "nombre_razonsocial"),
                     .nombreComercial = column(row, "nombre_comercial"),
                     .direccion = column(row, "direccion"),
                     .email = column(row, "email"),
                     .telefono = column(row, "telefono"),
                     .vendedor = column(row, "vendedor"),
                     .tipoPrecio = column(row, "tipo_precio"),
                     .termino = column(row, "termino"),
                     .cupo = amount(row, "cupo"),
                     .consumo = amount(row, "consumo")};
}

std::optional<ClienteInfo> ClienteInfo::fromCatalogRecord(const backend::Json& record, const QString& company) {
  if (!record.is_object()) return std::nullopt;
  const QString idt = firstText(record, {"idt", "colcodclte"}).value_or(QString()).trimmed();
  // Checked after trimming, so a code of blanks alone is refused too.
  if (idt.isEmpty()) return std::nullopt;
  ClienteInfo c;
  c.idt = idt;
  // A record with just `colcodclte` " C7 " gets "C7" as both `idt` and `cliente`, and "Cliente C7"
  // as both names.
  c.cliente = firstText(record, {"cliente", "colcodclte"}).value_or(idt).trimmed();
  c.nombreRazonsocial =
      firstText(record, {"nombre_razonsocial", "colclinombre"}).value_or(QStringLiteral("Cliente ") + idt).trimmed();
  c.nombreComercial = firstText(record, {"nombre_comercial"}).value_or(c.nombreRazonsocial);
  // The record's own company wins; `company` fills in when it names none.
  c.empresaId = firstText(record, {"empresa_id"}).value_or(company);
  c.direccion = firstText(record, {"direccion"}).value_or(QString());
  c.email = firstText(record, {"email"}).value_or(QString());
  c.telefono = firstText(record, {"telefono"}).value_or(QString());
  c.termino = firstText(record, {"termino"}).value_or(QString());
  c.vendedor = firstText(record, {"vendedor", "colvendedor"}).value_or(QString());
  c.tipoPrecio = firstText(record, {"tipo_precio"}).value_or(QStringLiteral("01"));
  c.cupo = number(record, "cupo");
  c.consumo = number(record, "consumo");
  return c;
}

// Unlike the catalog reader, this one takes the company from the caller alone and uses the one
// code for `idt` and `cliente`, and the one name for both names.
std::optional<ClienteInfo> ClienteInfo::fromOrderRecord(const backend::Json& record, const QString& company) {
  if (!record.is_object()) return std::nullopt;
  const QString code = firstText(record, {"colcodclte"}).value_or(QString()).trimmed();
  if (code.isEmpty()) return std::nullopt;
  const QString name = firstText(record, {"colclinombre"}).value_or(QStringLiteral("Cliente ") + code).trimmed();
  ClienteInfo c;
  c.empresaId = company;
  c.idt = code;
  c.cliente = code;
  c.nombreRazonsocial = name;
  c.nombreComercial = name;
  c.vendedor = firstText(record, {"colvendedor"}).value_or(QString()).trimmed();
  // The same price list that the catalog reader falls back to.
  c.tipoPrecio = QStringLiteral("01");
  return c;
}

}  // namespace orders
