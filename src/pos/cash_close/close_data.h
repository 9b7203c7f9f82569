#pragma once

// The values of a cash close as the back end gives and takes them: what the
// close covers, the cash amounts typed by the cashier, the close request and
// the close number of the answer.
#include <QDate>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace pos {

using Json = nlohmann::ordered_json;

// What the close covers: the document total, the first and last document and
// the accounting period, each as the back end's text.
struct CloseData {
  QString totalCmptes;
  QString desde;
  QString hasta;
  QString periodo;

  // From the answer of getDatosCierre: each field from the first of its keys
  // that is present and not null; when the total or the first document is
  // still empty, the fields still empty come from the answer's "data" object.
  static CloseData fromAnswer(const Json& answer);
  // Whether there is something to close: a total that is neither empty nor "0".
  bool hasDocuments() const;
};

// An amount typed by the cashier, read as a decimal number with "." before
// the decimals and taken in cents as the checkout takes its amounts
// ("12.346" is 12.35), so that the close posts what the screen shows with two
// decimals. A "," is taken only as a thousands separator between groups of
// three digits of the whole part ("1,250.50" is 1250.5). Blank gives 0; a text
// that is not such a number, or one beyond the typed-amount bound ("1e308",
// TypedAmount), gives no value and the rule it broke: taking it as another
// amount would post a wrong close.
enum class AmountFault {
  none,
  misplacedComma,  // a number but for its commas: "12,5", "1,25", "1250,50"
  notANumber,      // "abc", "12.5.1", "nan"
  beyondBound,     // "1e308", "inf", "1,000,000,000"
};
struct AmountReading {
  std::optional<double> value;
  AmountFault fault = AmountFault::none;
};
AmountReading readAmount(const QString& text);
// The value of `readAmount`.
std::optional<double> amountFromText(const QString& text);
// The sentence that tells the cashier the rule an amount broke.
QString amountRule(AmountFault fault);

// The amounts of the close request.
struct CloseAmounts {
  double valor = 0.0;         // cash in the till
  double txtProveedor = 0.0;  // paid to suppliers
  double txtCajaChica = 0.0;  // paid from petty cash
  double vlrCxc = 0.0;        // collections registered
};

// The JSON object posted to close the till, keys in the back end's order.
Json closeRequest(const QString& cajaId, const QDate& fecha, const CloseData& data, const CloseAmounts& amounts);

// The close summary of a close report: its "jsonrpt", an object or a text
// holding one; an empty object otherwise.
Json closeSummary(const Json& report);
// The close number of a close report: "num_cierre" of its summary read as a
// whole number (as a number or a text); 0 when absent or not a whole number.
qint64 closeNumber(const Json& report);

}  // namespace pos
