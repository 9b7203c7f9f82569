#include "pos/cash_close/close_data.h"

#include "backend/json_text.h"
#include "platform/json_nesting.h"
#include "pos/money.h"
#include "pos/typed_amount.h"

#include <QRegularExpression>

#include <cmath>
#include <initializer_list>

namespace pos {

namespace {

// The first of `keys` in `map` that is present and not null, as text; "" when none.
QString firstText(const Json& map, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    const auto it = map.find(key);
    if (it != map.end() && !it->is_null()) return backend::jsonText(*it);
  }
  return QString();
}

void fillIfEmpty(QString& field, const Json& map, std::initializer_list<const char*> keys) {
  if (field.isEmpty()) field = firstText(map, keys);
}

}  // namespace

CloseData CloseData::fromAnswer(const Json& answer) {
  CloseData data;
  if (!answer.is_object()) return data;
  data.totalCmptes = firstText(answer, {"totalcmptes", "totalCmptes", "total"});
  data.desde = firstText(answer, {"desdecmptes", "desdeCmptes", "desde"});
  data.hasta = firstText(answer, {"hastacmptes", "hastaCmptes", "hasta"});
  data.periodo = firstText(answer, {"periodo", "Periodo", "period"});
  const auto inner = answer.find("data");
  if ((data.totalCmptes.isEmpty() || data.desde.isEmpty()) && inner != answer.end() && inner->is_object()) {
    fillIfEmpty(data.totalCmptes, *inner, {"totalcmptes", "total"});
    fillIfEmpty(data.desde, *inner, {"desdecmptes", "desde"});
    fillIfEmpty(data.hasta, *inner, {"hastacmptes", "hasta"});
    fillIfEmpty(data.periodo, *inner, {"periodo", "Periodo"});
  }
  return data;
}

bool CloseData::hasDocuments() const { return !totalCmptes.isEmpty() && totalCmptes != QStringLiteral("0"); }

AmountReading readAmount(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return {.value = 0.0};
  // Commas between groups of three digits of the whole part are thousands
  // separators; any other comma is refused by the typed-amount rules.
  static const QRegularExpression grouped(QStringLiteral("^[+-]?\\d{1,3}(,\\d{3})+(\\.\\d*)?$"));
  QString plain = trimmed;
  if (grouped.match(trimmed).hasMatch()) plain.remove(QLatin1Char(','));
  const TypedAmount::Reading reading = TypedAmount::read(plain);
  switch (reading.fault) {
    case TypedAmount::Fault::notANumber:
      return {.fault = AmountFault::notANumber};
    case TypedAmount::Fault::comma:
      return {.fault = AmountFault::misplacedComma};
    case TypedAmount::Fault::beyondBound:
      return {.fault = AmountFault::beyondBound};
    case TypedAmount::Fault::none:
      break;
  }
  return {.value = Money::roundCents(reading.value)};
}

std::optional<double> amountFromText(const QString& text) { return readAmount(text).value; }

QString amountRule(AmountFault fault) {
  switch (fault) {
    case AmountFault::misplacedComma:
      return QStringLiteral("Escriba los decimales con punto y use la coma solo para los miles (1,250.50).");
    case AmountFault::notANumber:
      return QStringLiteral("El valor debe ser un número (1,250.50).");
    case AmountFault::beyondBound:
      return TypedAmount::refusal();
    case AmountFault::none:
      break;
  }
  return QString();
}

Json closeRequest(const QString& cajaId, const QDate& fecha, const CloseData& data, const CloseAmounts& amounts) {
  return Json{{"txtcaja", cajaId.toStdString()},
              {"txtfecha", fecha.toString(QStringLiteral("yyyy-MM-dd")).toStdString()},
              {"deposito", "N"},
              {"totalCmptes", data.totalCmptes.toStdString()},
              {"desde", data.desde.toStdString()},
              {"hasta", data.hasta.toStdString()},
              {"periodo", data.periodo.toStdString()},
              {"valor", amounts.valor},
              {"txtproveedor", amounts.txtProveedor},
              {"txtcajachica", amounts.txtCajaChica},
              {"vlrcxc", amounts.vlrCxc}};
}

Json closeSummary(const Json& report) {
  if (!report.is_object()) return Json::object();
  const auto entry = report.find("jsonrpt");
  if (entry == report.end()) return Json::object();
  if (entry->is_object()) return *entry;
  if (entry->is_string() && !QString::fromStdString(entry->get<std::string>()).trimmed().isEmpty()) {
    const Json decoded = platform::parseJson(entry->get_ref<const std::string&>());
    if (decoded.is_object()) return decoded;
  }
  return Json::object();
}

qint64 closeNumber(const Json& report) {
  const Json summary = closeSummary(report);
  const auto entry = summary.find("num_cierre");
  const QString text = entry == summary.end() || entry->is_null() ? QStringLiteral("0") : backend::jsonText(*entry);
  bool ok = false;
  const qint64 number = text.trimmed().toLongLong(&ok);
  return ok ? number : 0;
}

}  // namespace pos
