// A rendered ticket (markup kept) turned into ESC/POS bytes and into the
// fixed-width text of a Windows printer, for each paper width.
#include "fuzz_input.h"

#include "printing/escpos_ticket.h"
#include "printing/windows_text.h"

#include <stdexcept>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::Input input{data, size};
  const printing::PaperWidth papers[] = {printing::PaperWidth::paper58, printing::PaperWidth::paper72,
                                         printing::PaperWidth::paper80};
  const printing::PaperWidth paper = papers[input.pick() % 3];
  const QString ticket = input.rest().text();
  try {
    (void)printing::EscPosTicket::fromTicket(ticket, paper);
  } catch (const std::invalid_argument&) {
    // More than twelve columns on a line: the job reports it.
  }
  (void)printing::WindowsText::fromTicket(ticket, paper);
  return 0;
}
