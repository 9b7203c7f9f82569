// A sale ticket of 200 lines: template filling (placeholders, items and
// payments blocks) plus the ESC/POS conversion, against the physical limit of
// appending the same printed lines to one std::string. The time per ticket
// and the ratio of the best times are printed at the end.
#include "printing/escpos_ticket.h"
#include "printing/template_loader.h"
#include "printing/ticket_markup.h"
#include "printing/ticket_renderer.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace {

using printing::Json;

// Counts the items sold, not the lines on paper: the rendered ticket's own line count is taken
// from printedLines() and reported next to it.
constexpr int kLines = 200;

printing::TicketInputs saleInputs() {
  printing::TicketInputs in;
  in.header = {{"id", 4711},         {"secuencial", "1000"}, {"serie", "001-002"},  {"tipotrx", "FACTURA"},
               {"fecha", 1736073000000LL}, {"cliente", "0912345678"}, {"nombre_razonsocial", "Juan Pérez"},
               {"direccion", "Calle 10"}, {"email", "cliente@example.com"}, {"idLogin", "cajero1"},
               {"mensaje", "Vuelva pronto"}, {"neto", 2500.0}, {"cambio", 0.5}};
  double subtotal = 0;
  for (int i = 0; i < kLines; ++i) {
    // Both values cycle with i, so every run gets the same ticket: quantity goes from 1 to 5,
    // price from 1.25 to 20.75. For i = 7 that is 3 x 4.75 = 14.25, with discount 10.0, "F" and
    // factor 1.0.
    const double quantity = 1 + i % 5;
    const double price = 1.25 + (i % 40) * 0.5;
    in.items.push_back({{"descripcion", "Producto de prueba número " + std::to_string(i)},
                        {"cantidad", quantity},
                        {"precio", price},
                        {"subtotal", quantity * price},
                        {"descuento", i % 7 == 0 ? 10.0 : 0.0},
                        {"fraccion", i % 3 ? "F" : "C"},
                        {"factor", i % 3 ? 1.0 : 12.0}});
    subtotal += quantity * price;
  }
  in.header["subtotal"] = subtotal;
  in.header["total"] = subtotal * 1.12;
  in.header["impuestos"] = subtotal * 0.12;
  // The two payments add up to the header's "neto" of 2500.0; neither follows from the item
  // subtotals.
  in.payments = Json::array({{{"descripcion", "Efectivo"}, {"monto", 2000.0}}, {{"descripcion", "Tarjeta"}, {"monto", 500.0}}});
  in.parameters = {{"nombrecomercial", "Tienda Andina"}, {"nombre", "Comercial Andina S.A."}, {"ruc", "0990000000001"},
                   {"direccion", "Av. Principal 123"}};
  in.warehouse = {{"direccion", "Sucursal Norte"}};
  return in;
}

const QString& invoiceTemplate() {
  // Loaded on the first call and kept, so a caller that asks before its timed loop keeps the
  // loading out of the measurement.
  static const QString text = printing::TemplateLoader::loadForPaper("invoice.txt", printing::PaperWidth::paper80);
  return text;
}

const printing::TicketInputs& inputs() {
  static const printing::TicketInputs in = saleInputs();
  return in;
}

// The printed text of each line of the rendered ticket, in Latin-1.
const std::vector<std::string>& printedLines() {
  static const std::vector<std::string> lines = [] {
    std::vector<std::string> out;
    const QString ticket = printing::TicketRenderer::render(invoiceTemplate(), inputs());
    for (const QString& line : ticket.split(QLatin1Char('\n'))) {
      // Latin-1 holds one byte per character, so "é" adds one byte to the concatenated text where
      // UTF-8 would add two. A line with nothing but layout tokens or spaces stays in the list as
      // an empty string.
      out.push_back(printing::stripLayoutTokens(line).trimmed().toLatin1().toStdString());
    }
    return out;
  }();
  return lines;
}

// The maximum marks a benchmark that has not run. Google Benchmark may call a function several
// times to settle the iteration count, and these globals keep the minimum over all those calls.
double bestRender = std::numeric_limits<double>::max();
double bestConcat = std::numeric_limits<double>::max();

double seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

void BM_RenderSaleTicketToEscPos(benchmark::State& state) {
  const QString& tpl = invoiceTemplate();
  const printing::TicketInputs& in = inputs();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const QString ticket = printing::TicketRenderer::render(tpl, in);
    const QByteArray bytes = printing::EscPosTicket::fromTicket(ticket, printing::PaperWidth::paper80);
    benchmark::DoNotOptimize(bytes.constData());
    // Read while ticket and bytes are still alive, so freeing them is not part of the measured
    // time.
    const double s = seconds(start);
    state.SetIterationTime(s);
    bestRender = std::min(bestRender, s);
  }
}

void BM_ConcatenatePrintedLines(benchmark::State& state) {
  const std::vector<std::string>& lines = printedLines();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    // A fresh string without reserve() in each iteration: its reallocations while growing count
    // towards the time.
    std::string out;
    for (const std::string& line : lines) {
      out += line;
      out += '\n';
    }
    benchmark::DoNotOptimize(out.data());
    const double s = seconds(start);
    state.SetIterationTime(s);
    bestConcat = std::min(bestConcat, s);
  }
}

// Manual time makes the library use the value given to SetIterationTime, so each iteration of the
// loop must set it.
BENCHMARK(BM_RenderSaleTicketToEscPos)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConcatenatePrintedLines)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // With a --benchmark_filter that leaves one of the two out, its best time is still the maximum
  // and no ratio is printed.
  if (bestRender < std::numeric_limits<double>::max() && bestConcat < std::numeric_limits<double>::max()) {
    std::printf("ticket_render: %d-line sale ticket (%zu printed lines); render + ESC/POS %.1f us per ticket, "
                "plain concatenation %.2f us, ratio %.1f\n",
                kLines, printedLines().size(), bestRender * 1e6, bestConcat * 1e6, bestRender / bestConcat);
  }
  return 0;
}
