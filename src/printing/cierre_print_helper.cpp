/*
 * Turns the two parts of a close report into ticket text. The report form unpacks into the JSON
 * form, which picks a template and passes it to generateTicket; there each part is made a map,
 * each placeholder gets its text from a list of possible keys, and the template is filled. Absent
 * values become empty texts or zero amounts, so a sparse report still gives a full ticket.
 */
#include "printing/cierre_print_helper.h"

#include "printing/placeholders.h"
#include "printing/template_loader.h"
#include "printing/template_paths.h"
#include "printing/ticket_markup.h"

#include "db/value_text.h"
#include "platform/json_nesting.h"

#include <cmath>
#include <utility>

namespace printing {
namespace {

// The value under `key` when present and not null.
std::optional<Json> get(const Json& map, const char* key) {
  // Treating null like a missing key lets the callers fall through to their next key.
  const auto it = map.find(key);
  if (it == map.end() || it->is_null()) return std::nullopt;
  return *it;
}

// The first key whose value is present and not null.
std::optional<Json> firstPresent(const Json& map, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    if (auto value = get(map, key)) return value;
  }
  return std::nullopt;
}

// Keeps one entry per key in the given order, absent ones included. Unlike firstPresent it does
// not stop at a blank text, so firstNonEmpty can still reach a later key.
std::vector<std::optional<Json>> candidates(const Json& map, std::initializer_list<const char*> keys) {
  std::vector<std::optional<Json>> values;
  for (const char* key : keys) values.push_back(get(map, key));
  return values;
}

// Cuts the end only, because blanks at the start of the first line belong to the template's
// layout.
QString trimEnd(const QString& text) {
  qsizetype end = text.size();
  while (end > 0 && text.at(end - 1).isSpace()) --end;
  return text.left(end);
}

}  // namespace

// Needs no asset and uses eight of the placeholders that generateTicket fills. A placeholder
// renamed there must be renamed here too.
const QString CierrePrintHelper::kBuiltInTemplate = QStringLiteral(
    "[C]Cierre de caja\n"
    "[L]Caja: #numcaja\n"
    "[L]Desde: #fechaini\n"
    "[L]Hasta: #fechafin\n"
    "[L]Venta total: [R]#vtatotal\n"
    "[L]Tarjetas: [R]#tc\n"
    "[L]Faltante: [R]#faltante\n"
    "[C]---------------------------\n"
    "[C]CAJERO :#usuario #time\n");

Json CierrePrintHelper::ensureMap(const Json& value) {
  if (value.is_object()) return value;
  if (value.is_string()) {
    // Decoding goes one level deep: a text that holds a list, a number or another JSON text ends
    // as the empty map.
    Json decoded = platform::parseJson(value.get_ref<const std::string&>());
    if (decoded.is_object()) return decoded;
  }
  return Json::object();
}

QString CierrePrintHelper::firstNonEmpty(const std::vector<std::optional<Json>>& values) {
  for (const std::optional<Json>& value : values) {
    if (!value) continue;
    // The value is judged by its text, so the number 7 counts as "7", while a text of blanks is
    // passed over like an absent one.
    const QString text = plainText(*value).trimmed();
    if (!text.isEmpty()) return text;
  }
  return {};
}

QString CierrePrintHelper::fmtMoney(const std::optional<Json>& value) {
  if (!value) return QStringLiteral("$0.00");
  // The sign comes after the currency mark: 12.5 gives "$12.50" and -5 gives "$-5.00".
  return QLatin1Char('$') + moneyText(parseDecimal(plainText(*value)).value_or(0));
}

QString CierrePrintHelper::fmtNumber(const std::optional<Json>& value) {
  if (!value) return QStringLiteral("0");
  const double number = parseDecimal(plainText(*value)).value_or(0);
  if (!std::isfinite(number)) return QStringLiteral("0");
  // The limit lies just below 2^53, up to which a double holds every whole number, and well inside
  // the range of qint64, so the cast is exact. 3.0 gives "3"; 2.5 goes on to the shortest form.
  if (number == std::floor(number) && std::abs(number) < 9.0e15) return QString::number(qint64(number));
  return db::textForm(number);
}

QString CierrePrintHelper::generateTicket(const Json& countsValue, const Json& summaryValue,
                                          const QString& templateText) {
  const Json s = ensureMap(summaryValue);
  const Json c = ensureMap(countsValue);

  // The counts part takes precedence over the summary. When it has "cant_docs", #numfacturas and
  // #totalcomprobantes show the same number; without it, the vouchers try their own summary keys
  // before sharing "cant_docs" again.
  std::optional<Json> documents = get(c, "cant_docs");
  if (!documents) documents = get(s, "cant_docs");
  std::optional<Json> vouchers = get(c, "cant_docs");
  if (!vouchers) vouchers = firstPresent(s, {"num_comprobantes", "totalcomprobantes", "cant_docs"});

  // The order of the keys is the order of preference: #empresa takes "local" before "caja".
  // Amounts stop at the first key that is not null, even if its text is no number and prints as
  // $0.00, whereas texts go on past blank values.
  const std::vector<std::pair<const char*, QString>> values = {
      {"empresa", firstNonEmpty(candidates(s, {"local", "caja", "empresa", "localidad"}))},
      {"cajadescrip", firstNonEmpty(candidates(s, {"caja", "cajadescrip"}))},
      {"numcaja", firstNonEmpty(candidates(s, {"num_caja", "numcaja", "numCaja"}))},
      {"fechaini", firstNonEmpty(candidates(s, {"desde", "fechaini"}))},
      {"fechafin", firstNonEmpty(candidates(s, {"hasta", "fechafin"}))},
      {"vtatotal", fmtMoney(firstPresent(s, {"vta_total", "vtaTotal"}))},
      {"vtasubtotal", fmtMoney(get(s, "vta_subtotal"))},
      {"vtadesc", fmtMoney(firstPresent(s, {"vtas_desctos", "vtas_descto"}))},
      {"vtaiva", fmtMoney(get(s, "vtas_iva"))},
      {"vtadev", fmtMoney(firstPresent(s, {"vtas_devoluciones", "vtas_devoluc"}))},
      {"deptransito", fmtMoney(get(s, "deposito_transito"))},
      {"ctaxcobrar", fmtMoney(get(s, "valor_cxc"))},
      {"tc", fmtMoney(get(s, "total_tc"))},
      {"cxp", fmtMoney(firstPresent(s, {"pgoProveedores", "pgo_proveedores"}))},
      {"cajachica", fmtMoney(firstPresent(s, {"pgoCajaChica", "pgo_cajachica"}))},
      {"faltante", fmtMoney(get(s, "faltante"))},
      {"sobrante", fmtMoney(get(s, "sobrante"))},
      {"numfacturas", fmtNumber(documents)},
      {"totalcomprobantes", fmtNumber(vouchers)},
      {"totaltc", fmtMoney(get(s, "total_tc"))},
      {"usuario", firstNonEmpty(candidates(s, {"login", "encagardo", "encargado"}))},
      {"time", firstNonEmpty(candidates(s, {"fechacap", "fecha_cierre"}))},
  };

  // The values come from the back end's report: none may act as markup, nor
  // as a placeholder.
  std::vector<Placeholder> placeholders;
  for (const auto& [key, value] : values) {
    placeholders.emplace_back(QLatin1Char('#') + QLatin1String(key), dataText(value));
  }
  QString text = fillPlaceholders(templateText, placeholders);
  // Ticket lines are split at the line feed alone, so a template with Windows line ends would
  // otherwise leave a carriage return on every line.
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  return trimEnd(text);
}

QCoro::Task<QString> CierrePrintHelper::generateTicketFromJson(Json counts, Json summary) {
  QString templateText;
  try {
    templateText = TemplateLoader::loadAsset(QString::fromLatin1(TemplatePaths::kCierre));
  } catch (...) {
    // Whatever the loader throws ends here, so a cash close still gets a ticket when the asset is
    // unreadable.
    templateText = kBuiltInTemplate;
  }
  co_return generateTicket(counts, summary, templateText);
}

QCoro::Task<QString> CierrePrintHelper::generateTicketFromReport(CloseReport report) {
  // Both parts are moved into by-value parameters, so the inner coroutine owns them and does not
  // depend on this report.
  auto generating = generateTicketFromJson(std::move(report.counts), std::move(report.summary));
  co_return co_await std::move(generating);
}

}  // namespace printing
