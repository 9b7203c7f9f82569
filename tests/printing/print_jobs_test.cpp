// The print jobs of a sale, a quote and a ready-made ticket text, and their result maps.
#include "fake_channels.h"
#include "printing_fixture.h"

#include "printing/escpos_ticket.h"
#include "printing/network_printer.h"
#include "printing/rendered_copy.h"
#include "printing/ticket_service.h"

#include "support/environment_text.h"
#include "support/fake_printer.h"
#include "support/full_disk.h"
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

// The owner's, group's and others' bits of a file mode (Qt's "user" bits
// repeat the owner's).
constexpr QFile::Permissions kModeBits(0x7077);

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
  }
  void TearDown() override { NetworkPrinter::setTimeouts({}); }

  PrintResult printSale(qint64 id, const QString& destination, bool keep = false, bool isAsset = true,
                        const QString& templatePath = "assets/print_templates/invoice.txt",
                        PaperWidth paper = PaperWidth::paper80) {
    return runTask(service.printVentaById("001", database, destination, paper, 9100, keep, isAsset, templatePath, id));
  }

  TicketService service;
  testsupport::FakePrinter printer;
};

TEST_F(PrintJobs, SalePrintsOnTheNetworkPrinterAndKeepsItsCopy) {
  const PrintResult result = printSale(15, printer.destination(), true);
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.message, "Impresión enviada a " + printer.destination());
  const QString copy = RenderedCopy::pathFor("ticket_15.txt");
  EXPECT_EQ(copy, home.appSupport() + "/tickets/ticket_15.txt");  // the user's own folder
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
    EXPECT_EQ(offline.renderedPath, RenderedCopy::pathFor("ticket_15.txt"));
  }
  // A failure without a transport text: the job's own text.
  const PrintResult noHandler = printSale(15, "printer://Caja");
  EXPECT_EQ(noHandler.message, "Error imprimiendo en printer://Caja");

}

TEST_F(PrintJobs, ACopyThatCannotBeWrittenIsLoggedAndTheTicketStillPrints) {
  QTemporaryDir dir;
  writeFile(dir.filePath("file"), "x");
  // A folder in the copy's place; a copy folder that cannot be made (under a file).
  const QString blocked = RenderedCopy::pathFor("ticket_15.txt");
  ASSERT_TRUE(QDir().mkpath(blocked));
  const struct {
    const char* what;
    QString folderSetting;
  } cases[] = {{"a folder at the copy's name", QString()}, {"no copy folder", dir.filePath("file/copias")}};
  int printed = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.folderSetting.isEmpty()) testsupport::setEnvironmentText("VEXTORA_TICKET_COPY_DIR", c.folderSetting);
    home.clearLog();
    const PrintResult result = printSale(15, printer.destination(), true);
    qunsetenv("VEXTORA_TICKET_COPY_DIR");
    EXPECT_TRUE(result.ok) << result.message.toStdString();
    EXPECT_EQ(result.message, "Impresión enviada a " + printer.destination());
    EXPECT_TRUE(result.toMap().contains("renderedPath"));
    EXPECT_TRUE(result.toMap()["renderedPath"].is_null());
    EXPECT_TRUE(home.logged("Copia del ticket no guardada")) << home.logLines().join('\n').toStdString();
    ASSERT_TRUE(printer.waitForJobs(++printed));
  }
}

TEST_F(PrintJobs, CopiesAreOpenToTheirOwnerAlone) {
  VX_SKIP_ON_WINDOWS(testsupport::kNoFileModes);
  // The default folder is made 0700; a configured one that is missing too.
  QTemporaryDir dir;
  const QString configured = dir.filePath("own/copias");
  for (const QString& setting : {QString(), configured}) {
    SCOPED_TRACE(setting.toStdString());
    if (!setting.isEmpty()) testsupport::setEnvironmentText("VEXTORA_TICKET_COPY_DIR", setting);
    const QString copy = RenderedCopy::pathFor("ticket_15.txt");
    // A copy left earlier with wider rights is replaced by an owner-only one.
    if (!setting.isEmpty()) {
      EXPECT_EQ(copy, configured + "/ticket_15.txt");
      ASSERT_TRUE(QDir().mkpath(configured));
      ASSERT_TRUE(QFile::setPermissions(configured, QFile::Permissions(0x7755)));
      writeFile(copy, "old");
      ASSERT_TRUE(QFile::setPermissions(copy, QFile::Permissions(0x6644)));
    }
    const PrintResult result = printSale(15, printer.destination(), true);
    qunsetenv("VEXTORA_TICKET_COPY_DIR");
    ASSERT_EQ(result.renderedPath, copy);
    EXPECT_EQ(QFileInfo(copy).permissions() & kModeBits, QFile::ReadOwner | QFile::WriteOwner);
    const QFile::Permissions folderMode = QFileInfo(QFileInfo(copy).absolutePath()).permissions() & kModeBits;
    if (setting.isEmpty()) {
      EXPECT_EQ(folderMode, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    } else {
      EXPECT_EQ(folderMode, QFile::Permissions(0x7055)) << "a folder that exists is left as it is";
    }
  }
  // A folder that the copies make: 0700, its missing parents made too.
  const QString fresh = dir.filePath("new/deep/copias");
  testsupport::setEnvironmentText("VEXTORA_TICKET_COPY_DIR", fresh);
  const PrintResult result = printSale(15, printer.destination(), true);
  qunsetenv("VEXTORA_TICKET_COPY_DIR");
  ASSERT_EQ(result.renderedPath, fresh + "/ticket_15.txt");
  EXPECT_EQ(QFileInfo(fresh).permissions() & kModeBits,
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(PrintJobs, ALineOfFourteenSegmentsPrints) {
  QTemporaryDir dir;
  const QString wide = dir.filePath("wide.txt");
  writeFile(wide, QString("[L]x").repeated(13).toUtf8() + "[R]fin");
  const PrintResult layout = printSale(15, printer.destination(), false, false, wide);
  EXPECT_TRUE(layout.ok) << layout.message.toStdString();
  ASSERT_TRUE(printer.waitForJobs(1));
  EXPECT_EQ(printer.jobs().at(0),
            EscPosTicket::fromTicket(QString("[L]x").repeated(11) + "[R]x x fin", PaperWidth::paper80));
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
  // The printer settings' default (the bundled invoice template, however it
  // is written), none, or a file that is not an asset: the quote template,
  // with the quote's title and notes and no payment lines.
  const QString defaults[] = {"assets/print_templates/invoice.txt", "invoice.txt", "  ", "C:/plantillas/t.txt"};
  for (std::size_t i = 0; i < std::size(defaults); ++i) {
    SCOPED_TRACE(defaults[i].toStdString());
    const PrintResult result = quote(defaults[i]);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.message, "Proforma enviada a " + printer.destination());
    EXPECT_EQ(result.renderedPath, RenderedCopy::pathFor("proforma_7.txt"));
    ASSERT_TRUE(printer.waitForJobs(i + 1));
    const QByteArray bytes = printer.jobs().at(i);
    EXPECT_TRUE(bytes.contains("PROFORMA"));
    EXPECT_TRUE(bytes.contains("Notas: Entrega el lunes"));
    EXPECT_FALSE(bytes.contains("Forma de pago"));
    EXPECT_FALSE(bytes.contains("Su pago"));
  }
  // Any other configured asset serves quotes as it serves sales.
  const PrintResult other = quote("ccj.txt");
  EXPECT_TRUE(readText(*other.renderedPath).startsWith("[C]<b>Cierre de caja</b>"));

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

}

TEST_F(PrintJobs, CopyReplacesAPlantedLinkInsteadOfWritingThroughIt) {
  VX_SKIP_ON_WINDOWS(testsupport::kNoLinks);
  QTemporaryDir elsewhere;
  const QString victim = elsewhere.filePath("victim.txt");
  writeFile(victim, "keep me");
  const QString copy = RenderedCopy::pathFor("ticket_15.txt");
  ASSERT_TRUE(QDir().mkpath(RenderedCopy::folder()));
  ASSERT_TRUE(QFile::link(victim, copy));

  EXPECT_EQ(RenderedCopy::save("nuevo", copy), copy);
  EXPECT_EQ(readText(victim), "keep me");
  EXPECT_FALSE(QFileInfo(copy).isSymLink());
  EXPECT_EQ(readText(copy), "nuevo");

  EXPECT_EQ(RenderedCopy::save("otra vez ñ", copy), copy);  // replaced on every print
  EXPECT_EQ(readText(copy), "otra vez ñ");
}

TEST_F(PrintJobs, ACopyThatDoesNotFitOnTheDiskFailsAndLeavesThePreviousCopy) {
  VX_NEEDS_FULL_DISK();
  const QString copy = RenderedCopy::pathFor("ticket_15.txt");
  ASSERT_EQ(RenderedCopy::save("copia anterior", copy), copy);
  {
    // Room for the start of the new text only.
    testsupport::FullDisk full(8);
    EXPECT_THROW(RenderedCopy::save(QString("línea del ticket\n").repeated(40), copy), std::runtime_error);
  }
  EXPECT_EQ(readText(copy), "copia anterior");
  EXPECT_EQ(QDir(RenderedCopy::folder()).entryList(QDir::Files | QDir::Hidden), QStringList{"ticket_15.txt"});
}

}  // namespace
