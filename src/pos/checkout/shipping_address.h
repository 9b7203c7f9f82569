#pragma once

#include <QString>
#include <QVariantMap>

#include <vector>

namespace pos {

// One customer card of the checkout's first page.
struct ShippingAddress {
  enum class Icon { finalConsumer, customer };

  QString tradeName;
  QString legalName;
  QString address;
  QString firstLine;
  QString secondLine;
  double creditLimit = 0.0;
  double creditAvailable = 0.0;
  bool selected = true;
  Icon icon = Icon::customer;

  // A new list holding the final consumer's card alone.
  static std::vector<ShippingAddress> shipping();
  // The card of a customer search row.
  static ShippingAddress fromSearchRow(const QVariantMap& row);
  // The card of a customer returned by the new-customer form.
  static ShippingAddress fromNewCustomer(const QVariantMap& customer);

  // Whether both cards name the same customer (legal name and address).
  bool sameCardAs(const ShippingAddress& other) const {
    return legalName == other.legalName && address == other.address;
  }
  // A map value's text form: the empty text when missing.
  static QString text(const QVariantMap& map, const char* key);
  // A map value as a number: 0 when missing or not a number.
  static double number(const QVariantMap& map, const QString& key);
};

}  // namespace pos
