#pragma once

#include "db/tables/parametros.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <nlohmann/json.hpp>

namespace db {

// The `parametros` row of a company as the online login and the company
// switches write it from the back end's company data ("cia_nomext",
// "cia_idt", ...; a missing key gives the empty text).
class CompanyParameters {
 public:
  static constexpr int kDefaultPort = 9100;
  static constexpr const char* kDefaultPaper = "mm80";
  static constexpr const char* kDefaultTemplate = "assets/print_templates/invoice.txt";

  // "tcp://", the default network printer host (a setting) and ":9100".
  static QString defaultDestination();
  // 1 January 2000, 00:00 local time: no synchronisation yet.
  static QDateTime neverSynchronised();

  // The complete row of a company that has none: identity from `companyData`,
  // `desctosybonif`, a 25-minute period, printer set-up 1 on the default
  // network printer, set-up 2 blank, the logo (zero bytes when none could be
  // fetched: the row must exist all the same), no synchronisation yet, and
  // `updated_at` = `now`. Every one of the 32 columns is set.
  static ParametrosCompanion defaultRow(const QString& empresa, const nlohmann::ordered_json& companyData,
                                        const QString& desctosybonif, const QByteArray& logo, const QDateTime& now);

  // The refresh of an existing row: the 14 identity columns, `desctosybonif`
  // and `updated_at`; printer set-ups, period, logo and last sync untouched.
  static ParametrosCompanion identityRefresh(const nlohmann::ordered_json& companyData, const QString& desctosybonif,
                                             const QDateTime& now);

  // A company-data value as text: a text as it stands, a number in decimal,
  // anything missing or null as the empty text.
  static QString text(const nlohmann::ordered_json& companyData, const char* key);
};

}  // namespace db
