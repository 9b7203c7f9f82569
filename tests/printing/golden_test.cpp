// The ticket of one sale, byte for byte: its rendered text for both paper
// widths, its ESC/POS bytes and its Windows text. Run with VX_UPDATE_GOLDEN=1
// to rewrite the files under tests/printing/golden/ after an intended change.
#include "printing_fixture.h"

#include "printing/escpos_ticket.h"
#include "printing/template_loader.h"
#include "printing/ticket_data.h"
#include "printing/ticket_renderer.h"
#include "printing/windows_text.h"

#include "support/golden_file.h"

#include <gtest/gtest.h>

using namespace printing;
using testsupport::hexDump;

namespace {

void expectGolden(const QString& name, const QByteArray& actual) {
  testsupport::expectGolden(QStringLiteral(VX_PRINTING_GOLDEN_DIR "/") + name, actual);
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
