#pragma once

// The Windows print spooler: printers of the user (local and network
// connections), raw jobs through the spooler and text jobs drawn with GDI.
#include "runner/printers/printer_backend.h"
#include "runner/printers/text_page_layout.h"

#include <windows.h>
#include <winspool.h>

namespace runner::printers {

// The spooler's and GDI's calls by which a job ends, or fails half way: the
// system's own, or a test's that fail where a real spooler fails only by
// chance (a printer unplugged, a network connection lost mid-job).
struct SpoolerCalls {
  decltype(&::WritePrinter) writePrinter = ::WritePrinter;
  decltype(&::EndDocPrinter) endDocPrinter = ::EndDocPrinter;
  decltype(&::AbortPrinter) abortPrinter = ::AbortPrinter;
  decltype(&::StartPage) startPage = ::StartPage;
  decltype(&::EndDoc) endDoc = ::EndDoc;
  decltype(&::AbortDoc) abortDoc = ::AbortDoc;
};

class Win32PrinterBackend : public PrinterBackend {
 public:
  explicit Win32PrinterBackend(SpoolerCalls calls = {}) : _calls(calls) {}

  std::vector<std::string> installedPrinters() override;
  std::optional<std::string> defaultPrinter() override;
  // Offline when the printer cannot be opened, its status shows an error or
  // offline, or it is set to work offline. A paused or busy printer is not.
  bool queryPrinterOffline(const std::string& name) override;
  bool canOpenPrinter(const std::string& name) override;
  // One RAW document; every byte is written. A write that fails aborts the
  // document, so that no part of the ticket prints, and the program's log
  // says so ("[Runner] ...").
  bool runRawPrintJob(const std::string& name, const std::vector<std::uint8_t>& bytes) override;
  // The text in Consolas (10 points, or smaller until the longest line fits
  // the page's width), inside margins within the printable area (see
  // text_page_layout.h); lines broken only at the text's own line breaks, as
  // many pages as the lines need. A page that cannot be started or drawn
  // aborts the document, as a failed write does.
  bool runTextPrintJob(const std::string& name, const std::string& text) override;

 private:
  SpoolerCalls _calls;
};

// The font and the rectangle of a text job on the printer `dc`, for a text of
// `columns` columns. The caller deletes the font.
struct TextJobLayout {
  TextArea area;
  HFONT font = nullptr;  // none when no font could be made: the device's own is used
  int height = 0;        // the font's character height in device pixels
  int advance = 0;       // one character's advance in device pixels (0: unknown)
  int columns = 0;
};
TextJobLayout layoutTextJob(HDC dc, int columns);

}  // namespace runner::printers
