// The cash-close ticket.
#include "printing/cierre_print_helper.h"

#include "support/run_task.h"

#include <gtest/gtest.h>

using namespace printing;

namespace {

// Checks the text of the cash-close ticket, made by filling a template's # placeholders from two
// JSON parts: document counts and the summary. Missing or unreadable values become empty text or
// zero, so a ticket comes out even for an empty report. Most tests pass the template in directly,
// and the last one goes through a parsed CloseReport and the template asset.
TEST(CierrePrintHelper, EmptyReportWithTheBuiltInTemplate) {
  EXPECT_EQ(CierrePrintHelper::generateTicket(nullptr, Json::array(), CierrePrintHelper::kBuiltInTemplate),
            "[C]Cierre de caja\n[L]Caja: \n[L]Desde: \n[L]Hasta: \n[L]Venta total: [R]$0.00\n"
            "[L]Tarjetas: [R]$0.00\n[L]Faltante: [R]$0.00\n[C]---------------------------\n[C]CAJERO :");
}

TEST(CierrePrintHelper, ValuesFromTheReport) {
  // Chosen for the fallbacks: a blank local gives way to caja, while an empty vta_total still wins
  // over vtaTotal and prints as zero. The text "12.345" is read as a number, but "1,234.50" with
  // its comma is not and gives $0.00.
  const Json summary = {{"local", "  "},          {"caja", "Caja 1"},     {"num_caja", "001"},
                        {"desde", "2025-01-05"},  {"hasta", "2025-01-06"}, {"vta_total", ""},
                        {"vtaTotal", 99},         {"total_tc", "12.345"},  {"faltante", -3.456},
                        {"sobrante", "1,234.50"}, {"login", "ana"},        {"fechacap", "18:00"},
                        {"pgo_proveedores", 4}};
  // #otro is unknown and must stay as written, whereas the known #cajachica has no value and
  // prints $0.00. The line breaks and spaces at the end are trimmed.
  const QString tpl = "#empresa|#cajadescrip|#numcaja|#vtatotal|#tc|#totaltc|#faltante|#sobrante|#cxp|#cajachica|"
                      "#numfacturas|#totalcomprobantes|#usuario #time|#otro\r\n\r\n  ";
  const QString expected = "Caja 1|Caja 1|001|$0.00|$12.35|$12.35|$-3.46|$0.00|$4.00|$0.00|12|12|ana 18:00|#otro";
  // With this one count given, both document placeholders show it, and 12.0 prints as 12.
  const Json counts = {{"cant_docs", 12.0}};
  EXPECT_EQ(CierrePrintHelper::generateTicket(counts, summary, tpl), expected);
  // The parts given as JSON texts read the same.
  EXPECT_EQ(CierrePrintHelper::generateTicket(Json(counts.dump()), Json(summary.dump()), tpl), expected);
  // An array or broken JSON text counts as an empty part instead of failing the ticket.
  EXPECT_EQ(CierrePrintHelper::generateTicket(Json("[1]"), Json("{broken"), "#numfacturas #vtatotal"), "0 $0.00");
  // Markup in the report's texts is not markup on the ticket.
  EXPECT_EQ(CierrePrintHelper::generateTicket(counts, Json{{"login", "<b>ana</b>[R]x"}}, "[C]CAJERO :#usuario"),
            "[C]CAJERO :anax");
}

TEST(CierrePrintHelper, ReportTextsPrintAsWrittenEvenWhenTheyHoldAPlaceholder) {
  // A value is never read as template text, whichever placeholder comes later.
  const Json summary = {{"local", "Local #usuario"}, {"caja", "#numcaja"},     {"num_caja", "001"},
                        {"login", "#time #vtatotal"}, {"fechacap", "18:00"}, {"vta_total", 5}};
  // In the second case caja holds the text #numcaja, which prints as it is, while the template's
  // own #numcaja beside it becomes 001. Replacing the placeholders one after another over the
  // whole text would turn both into 001.
  const struct {
    const char* tpl;
    const char* expected;
  } cases[] = {
      {"#empresa|#usuario", "Local #usuario|#time #vtatotal"},
      {"#cajadescrip #numcaja", "#numcaja 001"},
      {"#usuario #time #vtatotal", "#time #vtatotal 18:00 $5.00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CierrePrintHelper::generateTicket(Json::object(), summary, QString::fromLatin1(c.tpl)),
              QString::fromLatin1(c.expected))
        << c.tpl;
  }
}

TEST(CierrePrintHelper, Numbers) {
  // Whole doubles lose their decimals and numeric texts are read as numbers. "1e400" is too large
  // for a double and falls back to 0, like text that is no number.
  const struct {
    Json value;
    const char* text;
  } cases[] = {{12, "12"}, {12.0, "12"}, {2.5, "2.5"}, {"7", "7"}, {"x", "0"}, {"1e400", "0"}, {-4.0, "-4"}};
  for (const auto& c : cases) EXPECT_EQ(CierrePrintHelper::fmtNumber(c.value), QString::fromUtf8(c.text)) << c.value.dump();
  EXPECT_EQ(CierrePrintHelper::fmtNumber(std::nullopt), "0");
  // Counts first, then the summary's own keys.
  EXPECT_EQ(CierrePrintHelper::generateTicket(Json::object(), Json{{"num_comprobantes", 3}, {"cant_docs", 5}},
                                              "#numfacturas #totalcomprobantes"),
            "5 3");
}

TEST(CierrePrintHelper, TemplateAsset) {
  // jsonrpt1 carries the counts and jsonrpt the summary.
  const CloseReport report = CloseReport::fromJson(
      Json{{"jsonrpt1", {{"cant_docs", 4}}}, {"jsonrpt", {{"num_caja", "002"}, {"vta_total", 150.5}}}});
  const QString text = testsupport::runTask(CierrePrintHelper::generateTicketFromReport(report));
  EXPECT_TRUE(text.startsWith("[C]<b>Cierre de caja</b>")) << text.toStdString();
  EXPECT_TRUE(text.contains("[L]Caja: 002"));
  EXPECT_TRUE(text.contains("[L]<b>Venta total: </b>[R]<b>$150.50</b>"));
  EXPECT_TRUE(text.contains("[L]Facturas: [R]4"));
  // No # may be left, so a placeholder in the asset that the helper does not know fails here.
  EXPECT_FALSE(text.contains('#'));
  EXPECT_FALSE(text.endsWith('\n'));
}

}  // namespace
