/*
 * Turns the back end's company JSON into a `parametros` companion, either a complete new row or a
 * partial refresh. Both builders go through setIdentity, so a column added there reaches new and
 * existing rows alike, and text() turns each JSON value into a string. The functions keep no
 * state, and the caller supplies the current time.
 */
#include "db/company_parameters.h"

#include "db/sync_schedule.h"
#include "platform/settings.h"

namespace db {

namespace {

// A key absent from `data` still assigns its field, with the empty text, so a refresh from
// incomplete data does not leave that field unset.
void setIdentity(ParametrosCompanion& c, const nlohmann::ordered_json& data) {
  c.nombre = CompanyParameters::text(data, "cia_nomext");
  c.nombrecomercial = CompanyParameters::text(data, "cia_nomcomp");
  c.ruc = CompanyParameters::text(data, "cia_idt");
  c.direccion = CompanyParameters::text(data, "cia_dir1");
  c.ciudad = CompanyParameters::text(data, "cia_dir2");
  c.telefono = CompanyParameters::text(data, "cia_tel1");
  c.email = CompanyParameters::text(data, "cia_email");
  c.webpage = CompanyParameters::text(data, "cia_web");
  c.persona = CompanyParameters::text(data, "cia_personanat");
  c.constribuyente = CompanyParameters::text(data, "cia_contribespecial");
  c.agente = CompanyParameters::text(data, "cia_numagenteret");
  c.contabilidad = CompanyParameters::text(data, "cia_obligadocgl");
  c.regimen = CompanyParameters::text(data, "cia_microempresa");
  c.emisiondocelec = CompanyParameters::text(data, "cia_emisionride");
}

}  // namespace

QString CompanyParameters::defaultDestination() {
  return QStringLiteral("tcp://%1:%2").arg(platform::Settings::defaultPrinterHost()).arg(kDefaultPort);
}

QDateTime CompanyParameters::neverSynchronised() {
  return QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::LocalTime);
}

QString CompanyParameters::text(const nlohmann::ordered_json& companyData, const char* key) {
  // An array, a scalar or a JSON null in place of the object reads as if the key were missing.
  if (!companyData.is_object()) return {};
  const auto it = companyData.find(key);
  if (it == companyData.end() || it->is_null()) return {};
  if (it->is_string()) return QString::fromStdString(it->get<std::string>());
  if (it->is_number_integer()) {
    // The library counts unsigned values as integers too. Read as qint64, 18446744073709551615
    // would come out as -1, so the unsigned case is split off.
    return it->is_number_unsigned() ? QString::number(it->get<quint64>()) : QString::number(it->get<qint64>());
  }
  // What remains is written as JSON text: true gives "true", 1.5 gives "1.5", and a nested array
  // or object gives its compact form.
  return QString::fromStdString(it->dump());
}

ParametrosCompanion CompanyParameters::defaultRow(const QString& empresa, const nlohmann::ordered_json& companyData,
                                                  const QString& desctosybonif, const QByteArray& logo,
                                                  const QDateTime& now) {
  ParametrosCompanion c;
  c.empresa = empresa;
  setIdentity(c, companyData);
  c.intervaloSync = qint64(SyncSchedule::kDefaultIntervalMinutes);
  c.desctosybonif = desctosybonif;
  c.destination = defaultDestination();
  c.port = qint64(kDefaultPort);
  c.paper = QString::fromLatin1(kDefaultPaper);
  c.templatePath = QString::fromLatin1(kDefaultTemplate);
  c.templateIsAsset = true;
  c.saveRendered = false;
  // Set-up 2 is assigned although blank, so that its columns count as set in the new row.
  c.destination2 = QString();
  c.port2 = qint64(0);
  c.paper2 = QString();
  c.templatePath2 = QString();
  c.templateIsAsset2 = false;
  c.saveRendered2 = false;
  // Zero bytes, never NULL, when no logo arrived: the logo readers show none.
  c.imagenBlob = logo.isNull() ? QByteArray("") : logo;
  c.updatedSync = neverSynchronised();
  c.updatedAt = now;
  return c;
}

ParametrosCompanion CompanyParameters::identityRefresh(const nlohmann::ordered_json& companyData,
                                                       const QString& desctosybonif, const QDateTime& now) {
  // Only assigned fields belong to the refresh; assigning a printer field here would overwrite the
  // stored set-up. `empresa` stays unset too, so the caller must choose the row.
  ParametrosCompanion c;
  setIdentity(c, companyData);
  c.desctosybonif = desctosybonif;
  c.updatedAt = now;
  return c;
}

}  // namespace db
