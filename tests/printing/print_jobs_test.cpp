// The print jobs of a sale, a quote and a ready-made ticket text, and their result maps.
#include "fake_channels.h"
#include "printing_fixture.h"

#include "printing/escpos_ticket.h"
#include "printing/network_printer.h"
#include "printing/rendered_copy.h"
#include "printing/ticket_service.h"

#include "support/fake_printer.h"
#include "support/run_task.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace printing;
using testsupport::runTask;

namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write(bytes);
}

QString readText(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("<missing>");
  return QString::fromUtf8(file.readAll());
}

class PrintJobs : public printingtest::PrintingTest {
 protected:
  void SetUp() override {
    PrintingTest::SetUp();
    seedSale();
    NetworkPrinter::setTimeouts({.connect = std::chrono::milliseconds(1500), .write = std::chrono::milliseconds(1500),
                                 .settle = std::chrono::milliseconds(20), .close = std::chrono::milliseconds(200)});
    // The copies go to the temporary folder: a private one for each test.
    qputenv("TMPDIR", _tmp.path().toUtf8());
  }
  void TearDown() override {
    qunsetenv("TMPDIR");
    NetworkPrinter::setTimeouts({});
  }

  PrintResult printSale(qint64 id, const QString& destination, bool keep = false, bool isAsset = true,
                        const QString& templatePath = "assets/print_templates/invoice.txt",
                        PaperWidth paper = PaperWidth::paper80) {
    return runTask(service.printVentaById("001", database, destination, paper, 9100, keep, isAsset, templatePath, id));
  }

  QTemporaryDir _tmp;
  TicketService service;
  testsupport::FakePrinter printer;
};

TEST_F(PrintJobs, SalePrintsOnTheNetworkPrinterAndKeepsItsCopy) {
  const PrintResult result = printSale(15, printer.destination(), true);
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.message, "Impresión enviada a " + printer.destination());
  const QString copy = QDir::tempPath() + "/ticket_15.txt";
  EXPECT_EQ(result.renderedPath, copy);
  EXPECT_EQ(result.toMap(), Json({{"ok", true}, {"message", result.message.toStdString()},
                                  {"renderedPath", copy.toStdString()}}));
  ASSERT_TRUE(printer.waitForJobs(1));
  const QString text = readText(copy);
  EXPECT_TRUE(text.contains("[C]No. 001-002-000001015")) << text.toStdString();
  EXPECT_EQ(printer.jobs().at(0), EscPosTicket::fromTicket(text, PaperWidth::paper80));

  // Without the copy the map says so with a null path.
  const PrintResult again = printSale(15, printer.destination());
  EXPECT_TRUE(again.ok);
  EXPECT_TRUE(again.toMap().contains("renderedPath"));
  EXPECT_TRUE(again.toMap()["renderedPath"].is_null());
}

TEST_F(PrintJobs, FailuresAreResultsNeverExceptions) {
  const PrintResult missing = printSale(12, printer.destination(), true);
  EXPECT_EQ(missing.toMap(), Json({{"ok", false}, {"message", "Venta no encontrada: 12 / caja 001"}}));

  {
    printingtest::FakeChannel channel(WindowsPrinterService::kChannel, printingtest::windowsPrinters(true));
    const PrintResult offline = printSale(15, "printer://Caja", true);
    EXPECT_FALSE(offline.ok);
    EXPECT_TRUE(offline.message.startsWith("La impresora \"Caja\" está apagada o desconectada."));
    EXPECT_EQ(offline.renderedPath, QDir::tempPath() + "/ticket_15.txt");
  }
  // A failure without a transport text: the job's own text.
  const PrintResult noHandler = printSale(15, "printer://Caja");
  EXPECT_EQ(noHandler.message, "Error imprimiendo en printer://Caja");

  // A copy that cannot be written stops the job before anything is sent.
  const QString copy = QDir::tempPath() + "/ticket_15.txt";
  QFile::remove(copy);
  ASSERT_TRUE(QDir().mkpath(copy));  // a folder in the copy's place
  const PrintResult unwritable = printSale(15, printer.destination(), true);
  EXPECT_FALSE(unwritable.ok);
  EXPECT_TRUE(unwritable.message.startsWith("Excepción al imprimir: ")) << unwritable.message.toStdString();
  EXPECT_FALSE(unwritable.toMap().contains("renderedPath"));
  EXPECT_EQ(printer.connections(), 0);

  // A template line that cannot be laid out.
  QTemporaryDir dir;
  const QString bad = dir.filePath("bad.txt");
  writeFile(bad, QString("[L]x").repeated(13).toUtf8());
  const PrintResult layout = printSale(15, printer.destination(), false, false, bad);
  EXPECT_FALSE(layout.ok);
  EXPECT_TRUE(layout.message.startsWith("Excepción al imprimir: ")) << layout.message.toStdString();
}

TEST_F(PrintJobs, TemplateFileFallsBackToTheInvoiceAsset) {
  QTemporaryDir dir;
  const QString own = dir.filePath("mine.txt");
  writeFile(own, "\xEF\xBB\xBF[C]MINE #documento\r\n#notas");
  const QString invalidUtf8 = dir.filePath("latin1.txt");
  writeFile(invalidUtf8, "[C]Caf\xE9");

  const struct {
    QString path;
    bool mine;
  } cases[] = {{own, true}, {dir.filePath("missing.txt"), false}, {invalidUtf8, false}, {dir.path(), false},
               {"/dev/zero", false}};
  for (const auto& c : cases) {
    const PrintResult result = printSale(15, printer.destination(), true, false, c.path, PaperWidth::paper58);
    ASSERT_TRUE(result.ok) << c.path.toStdString() << result.message.toStdString();
    const QString text = readText(*result.renderedPath);
    if (c.mine) {
      EXPECT_EQ(text, "[C]MINE 001-002-000001015\n");  // a sale never prints notes
    } else {
      EXPECT_TRUE(text.startsWith("[C]<b>Tienda Andina</b>")) << c.path.toStdString();
      EXPECT_FALSE(text.contains("#total"));
    }
  }
}

TEST_F(PrintJobs, QuoteJob) {
  addUser("cajero1", "001");
  addQuoteLine(kCompany, 7, 1, "P1", 2, 4.5, "Entrega el lunes");
  const auto quote = [&](const QString& templatePath) {
    return runTask(service.printProformaById(7, database, printer.destination(), PaperWidth::paper80, 9100, true,
                                             templatePath));
  };
  const PrintResult configured = quote("assets/print_templates/invoice.txt");
  EXPECT_TRUE(configured.ok);
  EXPECT_EQ(configured.message, "Proforma enviada a " + printer.destination());
  EXPECT_EQ(configured.renderedPath, QDir::tempPath() + "/proforma_7.txt");
  EXPECT_TRUE(readText(*configured.renderedPath).contains("[L]<b>Forma de pago</b>"));  // the invoice template

  for (const QString& path : {QString("C:/plantillas/t.txt"), QString("  ")}) {
    const PrintResult fallback = quote(path);
    const QString text = readText(*fallback.renderedPath);
    EXPECT_TRUE(text.contains("[C]<b>PROFORMA</b>")) << path.toStdString();
    EXPECT_TRUE(text.contains("[L]Notas: Entrega el lunes"));
  }

  const PrintResult missing = runTask(
      service.printProformaById(8, database, printer.destination(), PaperWidth::paper80, 9100, true, ""));
  EXPECT_EQ(missing.toMap(), Json({{"ok", false}, {"message", "Proforma no encontrada: 8"}}));

  const PrintResult unreachable = runTask(service.printProformaById(
      7, database, "tcp://127.0.0.1:1", PaperWidth::paper80, 9100, false, "proforma.txt"));
  EXPECT_FALSE(unreachable.ok);
  EXPECT_TRUE(unreachable.message.startsWith("No se pudo conectar con la impresora de red \"tcp://127.0.0.1:1\""));
}

TEST_F(PrintJobs, RawTextJob) {
  const QString copy = RenderedCopy::pathFor("cierre_ticket.txt");
  const PrintResult result = runTask(
      service.printRawTicketText(printer.destination(), PaperWidth::paper80, 9100, copy, " \n", true));
  EXPECT_EQ(result.toMap(), Json({{"ok", true}, {"message", ("Impresión enviada a " + printer.destination()).toStdString()}}));
  EXPECT_TRUE(readText(copy).startsWith("[C]<b>Vextora Ticket POS</b>\n[L]\n[L]<b>Documento sin contenido</b>"));

  const PrintResult failed = runTask(
      service.printRawTicketText("printer://Caja", PaperWidth::paper80, 9100, std::nullopt, "[L]x", true));
  EXPECT_EQ(failed.toMap(), Json({{"ok", false}, {"message", "Error imprimiendo en printer://Caja"}}));

  const PrintResult layout = runTask(service.printRawTicketText(printer.destination(), PaperWidth::paper80, 9100,
                                                                std::nullopt, QString("[L]x").repeated(13), false));
  EXPECT_FALSE(layout.ok);
  EXPECT_TRUE(layout.message.startsWith("Error: "));
}

TEST_F(PrintJobs, CopyReplacesAPlantedLinkInsteadOfWritingThroughIt) {
  QTemporaryDir elsewhere;
  const QString victim = elsewhere.filePath("victim.txt");
  writeFile(victim, "keep me");
  const QString copy = RenderedCopy::pathFor("ticket_15.txt");
  ASSERT_TRUE(QFile::link(victim, copy));

  EXPECT_EQ(RenderedCopy::save("nuevo", copy), copy);
  EXPECT_EQ(readText(victim), "keep me");
  EXPECT_FALSE(QFileInfo(copy).isSymLink());
  EXPECT_EQ(readText(copy), "nuevo");

  EXPECT_EQ(RenderedCopy::save("otra vez ñ", copy), copy);  // replaced on every print
  EXPECT_EQ(readText(copy), "otra vez ñ");
}

}  // namespace
