// Filling ticket templates.
#include "printing/ticket_renderer.h"

#include "printing/cierre_print_helper.h"
#include "printing/template_loader.h"
#include "printing/ticket_markup.h"

#include "db/db_test_support.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace printing;

namespace {

// A fixed present time, so that tickets falling back to "now" give a text that can be compared.
const QDateTime kNow(QDate(2025, 2, 3), QTime(14, 7), Qt::UTC);

// Renders with the fixed time. The defaults stand for a ticket without items, payments or notes,
// and a null parameters or warehouse value for a row that was not found.
QString render(const char* tpl, Json header, Json items = Json::array(), Json payments = Json::array(),
               Json parameters = nullptr, Json warehouse = nullptr, const QString& notes = {}) {
  return TicketRenderer::render(QString::fromUtf8(tpl),
                                TicketInputs{std::move(header), std::move(items), std::move(payments),
                                             std::move(parameters), std::move(warehouse), notes},
                                kNow);
}

// The number is the id plus "secuencial", padded with zeros to nine digits, after the trimmed
// "serie" and a dash if there is one: 15 + 1000 gives 000001015.
TEST(TicketRenderer, DocumentNumber) {
  const struct {
    Json header;
    const char* number;
  } cases[] = {
      {{{"id", 15}, {"secuencial", "1000"}, {"serie", " 001-002 "}}, "001-002-000001015"},
      {{{"id", 15}}, "000000015"},
      {{{"id", "A7"}, {"secuencial", "1000"}}, "A7"},
      {{{"id", 15}, {"secuencial", "X"}}, "000000015"},
      {Json::object(), "000000000"},
      {{{"id", nullptr}, {"secuencial", "abc"}}, ""},
      {{{"id", 1234567890123LL}, {"secuencial", 1}}, "1234567890124"},
      // A sum past the integer range: the id alone.
      {{{"id", "9223372036854775807"}, {"secuencial", 1}}, "9223372036854775807"},
      {{{"id", "-9223372036854775808"}, {"secuencial", -1}}, "-9223372036854775808"},
  };
  // A "secuencial" that is no number is left out of the sum, and an id that is no number prints as
  // it is. Nine digits is a minimum, so longer numbers are not cut. The last two rows sit at the
  // ends of the signed 64-bit range, where adding 1 or -1 would overflow.
  for (const auto& c : cases) EXPECT_EQ(TicketRenderer::documentNumber(c.header), QString::fromUtf8(c.number)) << c.header.dump();
}

TEST(TicketRenderer, TicketDate) {
  // With the local zone set to UTC, the text without a zone means the same instant as the epoch
  // value and the "Z" form, whatever machine runs the test.
  dbtest::TimeZoneScope zone("UTC");
  const QDateTime sale(QDate(2025, 1, 5), QTime(10, 30), Qt::UTC);
  // Epoch milliseconds and both text forms are read as dates. Unreadable text, null and a number
  // with a fraction fall back to the given present time.
  const struct {
    Json fecha;
    QDateTime date;
  } cases[] = {{sale.toMSecsSinceEpoch(), sale},       {"2025-01-05T10:30:00Z", sale},
               {"2025-01-05 10:30:00", sale},          {"ayer", kNow},
               {nullptr, kNow},                        {12.5, kNow}};
  for (const auto& c : cases) {
    EXPECT_EQ(TicketRenderer::ticketDate(Json{{"fecha", c.fecha}}, kNow).toUTC(), c.date.toUTC()) << c.fecha.dump();
  }
}

TEST(TicketRenderer, FillsPlaceholdersInOrder) {
  // The values mix numbers, numeric text and null, and the key "Total" differs in case from
  // "#total", which it still fills.
  const Json header = {{"tipotrx", "FACTURA"}, {"Total", "12.5"},  {"cambio", 0.5},      {"neto", 10},
                       {"cantidad", 3.0},      {"idLogin", "ana"}, {"mensaje", " Hola "}, {"ruc", "H-RUC"},
                       {"iva", nullptr},       {"impuestos", 1.2}, {"baseiva", 9.999}};
  // "#tipo" is the beginning of "#tipotrx", so the longer name has to be matched first; otherwise
  // the first placeholder would print as "FACTURAtrx".
  EXPECT_EQ(render("#tipotrx / #tipo", header), "FACTURA / FACTURA");
  // "#supago" is computed, neto 10 + cambio 0.5 = 10.50. "#iva" falls through the null "iva" to
  // "impuestos", and both base placeholders show "baseiva", where 9.999 rounds to 10.00.
  EXPECT_EQ(render("#total|#cambio|#supago|#numart|#usuario|#mensaje|#iva|#base12|#base15", header),
            "12.50|0.50|10.50|3.0|ana|Hola|1.20|10.00|10.00");
  // No parameters row: company texts empty, the header's "ruc" stands in.
  EXPECT_EQ(render("[#empresa][#nomcomercial][#ruc]", header), "[][][H-RUC]");
  // Once there is a parameters row its "ruc" wins over the header's H-RUC. The establishment
  // address comes from the warehouse row.
  EXPECT_EQ(render("#ruc #empresa #nomcomercial #direcprincipal #direcestab", header,
                   Json::array(), Json::array(),
                   Json{{"ruc", "099"}, {"nombre", "SA"}, {"nomcomercial", "Tienda"}, {"direccion", "Av 1"}},
                   Json{{"direcestab", "Local 2"}}),
            "099 SA Tienda Av 1 Local 2");
  // A header as the JSON text of a map; a header without a date shows now.
  EXPECT_EQ(render("#total #fecha #time", Json("{\"total\": 3}")), "3.00 03/02/2025 14:07");
  // "#notas" is the notes input; Windows line ends become line feeds.
  EXPECT_EQ(render("a\r\n#notas\r\n", Json::object(), Json::array(), Json::array(), nullptr, nullptr, "  nota "),
            "a\nnota\n");
}

TEST(TicketRenderer, ItemsBlock) {
  // The items cover the variants: a product code in place of a description, a quantity given as
  // text, a discount under "descuento" or "dscto", and an item with hardly any fields.
  const Json items = {
      {{"descripcion", "Agua"}, {"cantidad", 2}, {"precio", 1.5}, {"subtotal", 3}},
      {{"producto", "P9"}, {"cantidad", "1.25"}, {"precio", 10}, {"subtotal", 11.4}, {"fraccion", " c "},
       {"factor", 12}, {"descuento", 5}},
      {{"descripcion", nullptr}, {"cantidad", 1.5}, {"fraccion", "C"}, {"factor", 1}, {"dscto", 12.5}},
      {{"descripcion", "Con #total"}},
  };
  // Each item gives two lines, the name and then quantity, price and subtotal. Quantities keep at
  // least one decimal, amounts have two. The "C" mark shows for factor 12 but not for factor 1,
  // and missing numbers print as zero.
  EXPECT_EQ(TicketRenderer::itemsBlock(items),
            "[L]Agua\n[L]2.0 X $1.50[R]$3.00\n"
            "[L]P9\n[L]1.25 C X $10.00 (-5%)[R]$11.40\n"
            "[L]\n[L]1.5 X $0.00 (-12.5%)[R]$0.00\n"
            "[L]Con #total\n[L]0.0 X $0.00[R]$0.00\n");
}

TEST(TicketRenderer, TextFromTheDataPrintsAsWrittenEvenWhenItHoldsAPlaceholder) {
  // A value is never read as template text: a placeholder word in a name,
  // an address, a description, a payment or the notes prints as written.
  const Json header = {{"nombre_razonsocial", "#email"}, {"email", "ana@x.ec"}, {"direccion", "Calle #total"},
                       {"total", 7},                     {"idLogin", "#notas#mensaje"}, {"mensaje", "Hola"}};
  // Replacing one placeholder after another over the growing text would fail here: "#cliente"
  // would first become "#email" and then the address. Filled-in text must not be scanned again,
  // and the same holds for the blocks made from items and payments.
  const struct {
    const char* tpl;
    Json items;
    Json payments;
    QString notes;
    const char* expected;
  } cases[] = {
      {"#cliente|#email", Json::array(), Json::array(), {}, "#email|ana@x.ec"},
      {"#direccion|#total", Json::array(), Json::array(), {}, "Calle #total|7.00"},
      {"#usuario|#mensaje", Json::array(), Json::array(), {}, "#notas#mensaje|Hola"},
      {"#items#cliente", Json::array({{{"descripcion", "Kit #cliente"}, {"subtotal", 2}}}), Json::array(), {},
       "[L]Kit #cliente\n[L]0.0 X $0.00[R]$2.00\n#email"},
      {"#items", Json::array({{{"descripcion", "Caja #formapago"}}}), Json::array({{{"descripcion", "EF"}}}), {},
       "[L]Caja #formapago\n[L]0.0 X $0.00[R]$0.00\n"},
      {"#formapago", Json::array(), Json::array({{{"descripcion", "Bono #items #total"}, {"monto", 1}}}), {},
       "[L]Bono #items #total : 1.00\n"},
      {"[L]#notas[R]#total", Json::array(), Json::array(), "#total #tipotrx", "[L]#total #tipotrx[R]7.00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(render(c.tpl, header, c.items, c.payments, nullptr, nullptr, c.notes), QString::fromUtf8(c.expected))
        << c.tpl;
  }
}

TEST(TicketRenderer, EveryAmountOfTheSaleQuoteAndCloseTemplatesHasTwoDecimals) {
  // Amounts with no, one and three decimals, as the data holds them.
  const Json header = {{"subtotal", 2.5}, {"descuento", 0},  {"impuestos", 0.1},  {"basecero", 1},
                       {"baseiva", 1.5},  {"total", 3},      {"neto", 3},         {"cambio", 0.5},
                       {"cantidad", 2}};
  const Json items = Json::array({{{"descripcion", "Agua"}, {"cantidad", 2}, {"precio", 1.5}, {"subtotal", 3}}});
  const Json payments = Json::array({{{"descripcion", "Efectivo"}, {"monto", 3.5}}});
  // Whole numbers, numeric text, a negative amount and three decimals all go through the close
  // ticket's formatting.
  const Json summary = {{"vta_total", 12.3},        {"vta_subtotal", 11},   {"vtas_desctos", 0.125},
                        {"vtas_iva", "1.5"},        {"vtas_devoluciones", 0}, {"deposito_transito", 2},
                        {"valor_cxc", 0.1},         {"total_tc", 4},        {"pgoProveedores", 1.05},
                        {"pgoCajaChica", 3},        {"faltante", -0.5},     {"sobrante", 0.7}};
  const auto sale = [&](const QString& tpl) { return TicketRenderer::render(tpl, {header, items, payments}, kNow); };
  // A quote passes no payments, so its amounts come from the header and the items alone.
  const auto quote = [&](const QString& tpl) { return TicketRenderer::render(tpl, {header, items}, kNow); };
  const auto close = [&](const QString& tpl) { return CierrePrintHelper::generateTicket(Json::object(), summary, tpl); };
  // The three lambdas have different types; std::function lets one loop run them all over the
  // template files.
  const std::vector<std::pair<const char*, std::function<QString(const QString&)>>> templates = {
      {"assets/print_templates/invoice.txt", sale},    {"assets/print_templates/invoice_58.txt", sale},
      {"assets/print_templates/proforma.txt", quote},  {"assets/print_templates/proforma_58.txt", quote},
      {"assets/print_templates/ccj.txt", close},
  };
  // Money follows "$"; a payment line's amount follows " : ".
  const QRegularExpression amount(QStringLiteral("(?:\\$| : )(-?[0-9.]+)"));
  // The first pattern is loose on purpose: it also picks up "$2.5" or "$3", and this one then
  // rejects them. If the first asked for two decimals itself, a badly formatted amount would be
  // skipped unnoticed.
  const QRegularExpression twoDecimals(QStringLiteral("^-?[0-9]+\\.[0-9]{2}$"));
  for (const auto& [path, fill] : templates) {
    SCOPED_TRACE(path);
    const QString ticket = fill(TemplateLoader::loadAsset(QString::fromLatin1(path)));
    QStringList amounts;
    for (const QRegularExpressionMatch& match : amount.globalMatch(ticket)) amounts << match.captured(1);
    // Without a minimum count, a ticket in which no amount was found would pass, as the loop below
    // would have nothing to check.
    EXPECT_GE(amounts.size(), 5) << ticket.toStdString();
    for (const QString& text : amounts) EXPECT_TRUE(twoDecimals.match(text).hasMatch()) << text.toStdString();
  }
}

TEST(TicketRenderer, PaymentsBlock) {
  // The amount is read from "monto" or from "valor"; text that is no number counts as 0.00, and a
  // missing description leaves the name empty.
  EXPECT_EQ(TicketRenderer::paymentsBlock(Json::array({{{"descripcion", "Efectivo"}, {"monto", 10}},
                                                       {{"valor", "2.5"}},
                                                       {{"descripcion", "Tarjeta"}, {"monto", "x"}}})),
            "[L]Efectivo : 10.00\n[L] : 2.50\n[L]Tarjeta : 0.00\n");
  // Without payments the placeholder vanishes and leaves no empty line.
  EXPECT_EQ(render("#formapago", Json::object()), "");
  // A payment that is not a map raises an error instead of being skipped.
  EXPECT_THROW(render("#formapago", Json::object(), Json::array(), Json::array({"EF"})), std::invalid_argument);
}

TEST(TicketRenderer, TextFromTheDataNeverActsAsMarkup) {
  // Tokens and tags in names, notes and descriptions are taken out, also one
  // that taking another out would form ("[[L]R]").
  const Json header = {{"nombre_razonsocial", "<B>Ana</b> [ r ]Pérez [[L]R]x"}, {"direccion", "Calle [c] 5<</b>b>"}};
  const Json items = Json::array({{{"descripcion", "Vino [R]<b>Tinto</b>"}, {"cantidad", 1}, {"subtotal", 4}}});
  const Json payments = Json::array({{{"descripcion", "[C]Efectivo"}, {"monto", 4}}});
  // Each source of text holds markup here: header, item, payment and notes. Only the tokens
  // written in the template or by the blocks may survive.
  const QString text = render("[L]#cliente[R]#direccion\n#items#formapago[L]#notas", header, items, payments, nullptr,
                              nullptr, "[R]<b>urgente</b>");
  // Removal has to go on until nothing is left to take out: "[[L]R]" first turns into "[R]", and
  // "<</b>b>" into "<b>". Blanks around a token stay, hence the two in "Calle  5".
  EXPECT_EQ(text,
            "[L]Ana Pérez x[R]Calle  5\n"
            "[L]Vino Tinto\n[L]1.0 X $0.00[R]$4.00\n"
            "[L]Efectivo : 4.00\n"
            "[L]urgente");
  // So each line keeps the template's segments: a name cannot add columns.
  const QStringList lines = text.split('\n');
  EXPECT_EQ(splitLineIntoSegments(lines[0]).size(), 2u);
  for (const QString& line : {lines[1], lines[3], lines[4]}) {
    // Asserted because the next check reads the first segment.
    ASSERT_EQ(splitLineIntoSegments(line).size(), 1u) << line.toStdString();
    EXPECT_FALSE(splitLineIntoSegments(line)[0].bold) << line.toStdString();
  }
}

}  // namespace
