/*
 * Builds customer cards from loosely typed maps, where a missing or null value turns into empty
 * text or 0 instead of an error. The new-customer card reuses the search-row card and then changes
 * its two lines.
 */
#include "pos/checkout/shipping_address.h"

namespace pos {

QString ShippingAddress::text(const QVariantMap& map, const char* key) {
  const QVariant v = map.value(QString::fromLatin1(key));
  return v.isValid() && !v.isNull() ? v.toString() : QString();
}

double ShippingAddress::number(const QVariantMap& map, const QString& key) {
  const QVariant v = map.value(key);
  if (!v.isValid() || v.isNull()) return 0.0;
  bool ok = false;
  // Parsing goes through the text form, which takes a point as the decimal sign, so "12,5" gives
  // 0.
  const double value = v.toString().trimmed().toDouble(&ok);
  return ok ? value : 0.0;
}

std::vector<ShippingAddress> ShippingAddress::shipping() {
  ShippingAddress card;
  card.tradeName = QStringLiteral("Sin datos");
  card.legalName = QStringLiteral("Consumidor final");
  card.address = QStringLiteral("S/N");
  card.firstLine = QStringLiteral("+000-0000-000000");
  card.icon = Icon::finalConsumer;
  return {card};
}

ShippingAddress ShippingAddress::fromSearchRow(const QVariantMap& row) {
  ShippingAddress card;
  card.tradeName = text(row, "nombreComercial");
  card.legalName = text(row, "nombreRazonsocial");
  card.address = text(row, "direccion");
  card.firstLine = text(row, "idt");
  card.secondLine = text(row, "email");
  card.creditLimit = number(row, QStringLiteral("cupo"));
  // Not floored: a limit of 100 with 130 consumed leaves -30.
  card.creditAvailable = card.creditLimit - number(row, QStringLiteral("consumo"));
  return card;
}

// Swaps the two lines of the search-row card: email first, idt second.
ShippingAddress ShippingAddress::fromNewCustomer(const QVariantMap& customer) {
  ShippingAddress card = fromSearchRow(customer);
  card.firstLine = text(customer, "email");
  card.secondLine = text(customer, "idt");
  return card;
}

}  // namespace pos
