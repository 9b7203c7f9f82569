// Ticket templates and their data: a template and a sale header (split at the
// first NUL byte) rendered, its lines split into segments; or a close report
// made into the cash-close ticket.
#include "fuzz_input.h"

#include "printing/cierre_print_helper.h"
#include "printing/ticket_markup.h"
#include "printing/ticket_renderer.h"

#include <stdexcept>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::Input input{data, size};
  const QDateTime now(QDate(2024, 5, 1), QTime(9, 30));
  QString ticket;
  if (input.pick() % 4 == 0) {
    const fuzz::Json report = input.rest().json();
    const fuzz::Json counts = report.is_object() && report.contains("jsonrpt1") ? report.at("jsonrpt1") : fuzz::Json();
    const fuzz::Json summary = report.is_object() && report.contains("jsonrpt") ? report.at("jsonrpt") : report;
    ticket = printing::CierrePrintHelper::generateTicket(counts, summary, printing::CierrePrintHelper::kBuiltInTemplate);
  } else {
    const std::string_view bytes = input.rest().bytes();
    const size_t split = bytes.find('\0');
    const std::string_view templateText = bytes.substr(0, split);
    const std::string_view dataText = split == std::string_view::npos ? std::string_view() : bytes.substr(split + 1);
    printing::TicketInputs inputs;
    const fuzz::Json sale = fuzz::Input{reinterpret_cast<const std::uint8_t*>(dataText.data()), dataText.size()}.json();
    inputs.header = sale.is_object() && sale.contains("header") ? sale.at("header") : sale;
    if (sale.is_object() && sale.contains("items")) inputs.items = sale.at("items");
    if (sale.is_object() && sale.contains("payments")) inputs.payments = sale.at("payments");
    if (sale.is_object() && sale.contains("parametros")) inputs.parameters = sale.at("parametros");
    if (sale.is_object() && sale.contains("bodega")) inputs.warehouse = sale.at("bodega");
    if (!inputs.items.is_array()) inputs.items = fuzz::Json::array({inputs.items});
    if (!inputs.payments.is_array()) inputs.payments = fuzz::Json::array();
    try {
      ticket = printing::TicketRenderer::render(
          QString::fromUtf8(templateText.data(), qsizetype(templateText.size())), inputs, now);
    } catch (const std::invalid_argument&) {
      return 0;  // a payment that is not a map: the job reports it
    }
  }
  for (const QString& line : printing::ensurePrintableContent(ticket, now).split(QLatin1Char('\n'))) {
    (void)printing::splitLineIntoSegments(line);
  }
  return 0;
}
