/*
 * Turns the header, line, payment, parameter and warehouse maps of a ticket into finished text by
 * filling the placeholders of a template. The render step collects the plain values, builds the
 * item and payment blocks, and passes them together to fillPlaceholders. The blocks carry markup
 * of their own, so they clean the data inside them piece by piece, while the other values are
 * cleaned whole just before filling. The functions keep no state between calls; a sale and a quote
 * differ only in the maps they bring.
 */
#include "printing/ticket_renderer.h"

#include "printing/placeholders.h"
#include "printing/ticket_markup.h"

#include <QTimeZone>

#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

namespace printing {
namespace {

QString text2(const Json& source, const char* first, const char* second = nullptr) {
  return textOf(second ? lookupEither(source, first, second) : lookupValue(source, first));
}

QString money2(const Json& source, const char* first, const char* second = nullptr) {
  return moneyText(numberOf(second ? lookupEither(source, first, second) : lookupValue(source, first)));
}

// 2.00 -> "2.0", 1.50 -> "1.5", 1.25 -> "1.25": one final zero dropped.
QString quantityText(double quantity) {
  QString text = QString::number(quantity, 'f', 2);
  if (text.endsWith(QLatin1Char('0'))) text.chop(1);
  return text;
}

// 10.00 -> "10", 12.50 -> "12.5", 0.25 -> "0.25".
QString percentText(double percent) {
  QString text = QString::number(percent, 'f', 2);
  // The test for the point stops the loop once it is gone, so that zeros of the whole part
  // survive: "100.00" shrinks to "100." and then "100", not to "1".
  while (text.contains(QLatin1Char('.')) && (text.endsWith(QLatin1Char('0')) || text.endsWith(QLatin1Char('.')))) {
    text.chop(1);
  }
  return text;
}

// a + b into `sum`; false (and `sum` untouched) when it does not fit.
bool addWithoutOverflow(qint64 a, qint64 b, qint64& sum) {
  constexpr qint64 kMax = std::numeric_limits<qint64>::max();
  constexpr qint64 kMin = std::numeric_limits<qint64>::min();
  // The limit is moved to the other side so that the check itself cannot overflow, which is
  // undefined for signed numbers. With b = 1, only a = kMax is refused.
  if ((b > 0 && a > kMax - b) || (b < 0 && a < kMin - b)) return false;
  sum = a + b;
  return true;
}

// Nine is a minimum width: 1025 becomes "000001025", while a longer number is kept whole.
QString padNumber(qint64 number) { return QString::number(number).rightJustified(9, QLatin1Char('0')); }

}  // namespace

// The number is the sum of "id" and "secuencial", each counted as 0 when not found. With id 25,
// secuencial 1000 and serie "001" the result is "001-000001025".
QString TicketRenderer::documentNumber(const Json& header) {
  const std::optional<Json> id = lookupValue(header, "id");
  const std::optional<Json> sequence = lookupValue(header, "secuencial");
  const QString idText = id ? plainText(*id) : QStringLiteral("0");
  const QString sequenceText = sequence ? plainText(*sequence) : QStringLiteral("0");

  QString number;
  const std::optional<qint64> idNumber = parseInteger(idText);
  const std::optional<qint64> sequenceNumber = parseInteger(sequenceText);
  qint64 sum = 0;
  if (idNumber && sequenceNumber && addWithoutOverflow(*idNumber, *sequenceNumber, sum)) {
    number = padNumber(sum);
  } else {
    // Reached when one of the two is not an integer or the sum does not fit. The id then stands
    // alone: padded if it is an integer, as it is otherwise, and empty when there is none.
    const QString raw = id ? plainText(*id) : QString();
    const std::optional<qint64> rawNumber = parseInteger(raw);
    number = rawNumber ? padNumber(*rawNumber) : raw;
  }
  const QString serie = textOf(lookupValue(header, "serie"));
  return serie.isEmpty() ? number : serie + QLatin1Char('-') + number;
}

QDateTime TicketRenderer::ticketDate(const Json& header, const QDateTime& now) {
  const std::optional<Json> fecha = lookupValue(header, "fecha");
  if (!fecha) return now;
  if (fecha->is_number_integer()) {
    // An integer is taken as milliseconds since the epoch and shown in the system's time zone.
    return QDateTime::fromMSecsSinceEpoch(fecha->get<qint64>(), QTimeZone::systemTimeZone());
  }
  if (fecha->is_string()) {
    const QString text = QString::fromStdString(fecha->get<std::string>()).trimmed();
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    // Second try for text with a blank between date and time, which is turned into the "T" of the
    // ISO form.
    if (!parsed.isValid()) parsed = QDateTime::fromString(QString(text).replace(QLatin1Char(' '), QLatin1Char('T')), Qt::ISODateWithMs);
    // Text with an offset or "Z" is converted to local time; text without one is already read as
    // local and keeps its clock time.
    if (parsed.isValid()) return parsed.toLocalTime();
  }
  return now;
}

// Quantity 2, price 1.5, descuento 10, factor 12, fraccion "c" and subtotal 2.7 give the second
// line "[L]2.0 C X $1.50 (-10%)[R]$2.70". The subtotal is printed as the item holds it and is not
// recalculated from price and discount.
QString TicketRenderer::itemsBlock(const Json& items) {
  QString block;
  if (!items.is_array()) return block;
  for (const Json& item : items) {
    std::optional<Json> descriptionValue = lookupInMap(item, "descripcion");
    if (!descriptionValue) descriptionValue = lookupInMap(item, "producto");
    const QString description = textOf(descriptionValue);
    const double quantity = numberOf(lookupInMap(item, "cantidad"));
    const double price = numberOf(lookupInMap(item, "precio"));
    const double subtotal = numberOf(lookupInMap(item, "subtotal"));
    std::optional<Json> discountValue = lookupInMap(item, "descuento");
    if (!discountValue) discountValue = lookupInMap(item, "dscto");
    const double discount = numberOf(discountValue);
    const double factor = numberOf(lookupInMap(item, "factor"));
    const QString unit = textOf(lookupInMap(item, "fraccion")).toUpper();

    // The unit letter appears only for a factor above 1 and a fraccion of C or F in either case;
    // otherwise the part is empty, with no stray blank.
    const QString unitPart =
        factor > 1 && (unit == QLatin1String("C") || unit == QLatin1String("F")) ? unit + QLatin1Char(' ') : QString();
    const QString discountPart =
        discount > 0 ? QStringLiteral(" (-") + percentText(discount) + QStringLiteral("%)") : QString();

    // Only the description goes through dataText. Cleaning the finished block instead would also
    // take out the "[L]" and "[R]" that lay out the line.
    block += QStringLiteral("[L]") + dataText(description) + QLatin1Char('\n');
    block += QStringLiteral("[L]") + quantityText(quantity) + QLatin1Char(' ') + unitPart + QStringLiteral("X $") +
             moneyText(price) + discountPart + QStringLiteral("[R]$") + moneyText(subtotal) + QLatin1Char('\n');
  }
  return block;
}

QString TicketRenderer::paymentsBlock(const Json& payments) {
  QString block;
  if (!payments.is_array()) return block;
  for (const Json& payment : payments) {
    // Ends the whole rendering, since a ticket that silently lacks a payment would be misleading;
    // the print jobs turn the exception into a failed result.
    if (!payment.is_object()) throw std::invalid_argument("un pago del ticket no es un mapa");
    const QString description = textOf(lookupInMap(payment, "descripcion"));
    std::optional<Json> amount = lookupInMap(payment, "monto");
    if (!amount) amount = lookupInMap(payment, "valor");
    const QString amountText = amount ? plainText(*amount) : QStringLiteral("0");
    // An amount that cannot be parsed prints as zero and does not stop the ticket.
    block += QStringLiteral("[L]") + dataText(description) + QStringLiteral(" : ") +
             moneyText(parseDecimal(amountText).value_or(0)) + QLatin1Char('\n');
  }
  return block;
}

QString TicketRenderer::render(const QString& templateText, const TicketInputs& in, const QDateTime& now) {
  const Json& h = in.header;
  const Json& p = in.parameters;
  const Json& w = in.warehouse;

  const QDateTime date = ticketDate(h, now);
  // "#time" is cut from this text behind its last blank, so kDateTimeFormat has to keep the time
  // as its final part, without blanks inside it.
  const QString dateTime = date.toString(QLatin1String(kDateTimeFormat));
  // The company's row comes first and the header is asked only when the row gives nothing. Both
  // addresses below follow the same order, the branch address starting from the warehouse.
  const QString ruc = [&] {
    std::optional<Json> v = lookupValue(p, "ruc");
    if (!v) v = lookupValue(h, "ruc");
    return textOf(v);
  }();
  const QString mainAddress = [&] {
    std::optional<Json> v = lookupEither(p, "direccion", "direcprincipal");
    if (!v) v = lookupValue(h, "direcprincipal");
    return textOf(v);
  }();
  const QString branchAddress = [&] {
    std::optional<Json> v = lookupEither(w, "direccion", "direcestab");
    if (!v) v = lookupValue(h, "direcestab");
    return textOf(v);
  }();
  // One amount fills both "#base12" and "#base15", so a template may use either name.
  const QString base12 = money2(h, "baseiva");

  // Several entries name two keys because the header maps differ in their key names. "#supago" is
  // a sum: neto 18.50 and cambio 1.50 print 20.00.
  const std::vector<std::pair<const char*, QString>> values = {
      {"#nomcomercial", text2(p, "nombrecomercial", "nomcomercial")},
      {"#empresa", text2(p, "nombre")},
      {"#ruc", ruc},
      {"#direcprincipal", mainAddress},
      {"#direcestab", branchAddress},
      {"#tipotrx", text2(h, "tipotrx")},
      {"#tipo", text2(h, "tipo", "tipotrx")},
      {"#mesa", text2(h, "mesa")},
      {"#nopersonas", text2(h, "nopersonas", "npersonas")},
      {"#documento", documentNumber(h)},
      {"#cliente", text2(h, "nombre_razonsocial")},
      {"#direccion", text2(h, "direccion")},
      {"#email", text2(h, "email")},
      {"#identificacion", text2(h, "cliente")},
      {"#fecha", date.toString(QLatin1String(kDateFormat))},
      {"#time", dateTime.mid(dateTime.lastIndexOf(QLatin1Char(' ')) + 1)},
      {"#subtotal", money2(h, "order", "subtotal")},
      {"#dscto", money2(h, "offer", "descuento")},
      {"#iva", money2(h, "iva", "impuestos")},
      {"#base0", money2(h, "basecero")},
      {"#base12", base12},
      {"#base15", base12},
      {"#total", money2(h, "total")},
      {"#supago", moneyText(numberOf(lookupValue(h, "neto")) + numberOf(lookupValue(h, "cambio")))},
      {"#numart", text2(h, "cantidad")},
      {"#cambio", money2(h, "cambio")},
      {"#usuario", text2(h, "idLogin")},
      {"#mensaje", text2(h, "mensaje")},
      {"#notas", in.notes.trimmed()},
  };

  // The two blocks come first; every other value comes from the data (or is
  // made from it): none may act as markup.
  std::vector<Placeholder> placeholders = {{QStringLiteral("#items"), itemsBlock(in.items)},
                                           {QStringLiteral("#formapago"), paymentsBlock(in.payments)}};
  for (const auto& [placeholder, value] : values) {
    placeholders.emplace_back(QString::fromLatin1(placeholder), dataText(value));
  }
  QString text = fillPlaceholders(templateText, placeholders);
  // Done after filling, so that line ends brought in by values are unified along with those of the
  // template.
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  return text;
}

}  // namespace printing
