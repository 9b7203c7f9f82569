// The ticket of one sale, byte for byte: its rendered text for both paper
// widths, its ESC/POS bytes and its Windows text. Run with VX_UPDATE_GOLDEN=1
// to rewrite the files under tests/printing/golden/ after an intended change.
#include "printing_fixture.h"

#include "printing/escpos_ticket.h"
#include "printing/template_loader.h"
#include "printing/ticket_data.h"
#include "printing/ticket_renderer.h"
#include "printing/windows_text.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace printing;

namespace {

QString goldenPath(const QString& name) { return QStringLiteral(VX_PRINTING_GOLDEN_DIR "/") + name; }

// 16 bytes a line in hexadecimal, so that a difference shows where it is.
QByteArray hexDump(const QByteArray& bytes) {
  QByteArray out;
  for (qsizetype i = 0; i < bytes.size(); i += 16) out += bytes.mid(i, 16).toHex(' ') + '\n';
  return out;
}

void expectGolden(const QString& name, const QByteArray& actual) {
  if (qEnvironmentVariableIsSet("VX_UPDATE_GOLDEN")) {
    QFile out(goldenPath(name));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(actual);
  }
  QFile file(goldenPath(name));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
  EXPECT_EQ(file.readAll(), actual) << name.toStdString();
}

class SaleTicketGolden : public printingtest::PrintingTest {
 protected:
  QString renderSale(PaperWidth paper) {
    seedSale();
    const auto data = TicketData::loadVenta(database, 15, "001");
    EXPECT_TRUE(data);
    const Json parameters = data->parametros->toJson();
    const Json warehouse = data->bodega->toJson();
    return TicketRenderer::render(TemplateLoader::loadForPaper("invoice.txt", paper),
                                  TicketInputs{data->venta, data->detalles, data->pagos, parameters, warehouse, {}},
                                  now());
  }
};

TEST_F(SaleTicketGolden, Paper80) {
  const QString ticket = renderSale(PaperWidth::paper80);
  expectGolden("sale_80.txt", ticket.toUtf8());
  expectGolden("sale_80.escpos.hex", hexDump(EscPosTicket::fromTicket(ticket, PaperWidth::paper80)));
  expectGolden("sale_80.windows.txt", WindowsText::fromTicket(ticket, PaperWidth::paper80).toUtf8());
}

TEST_F(SaleTicketGolden, Paper58) {
  const QString ticket = renderSale(PaperWidth::paper58);
  expectGolden("sale_58.txt", ticket.toUtf8());
  expectGolden("sale_58.escpos.hex", hexDump(EscPosTicket::fromTicket(ticket, PaperWidth::paper58)));
  expectGolden("sale_58.windows.txt", WindowsText::fromTicket(ticket, PaperWidth::paper58).toUtf8());
}

}  // namespace
