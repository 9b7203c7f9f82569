#pragma once

// The Windows print spooler: printers of the user (local and network
// connections), raw jobs through the spooler and text jobs drawn with GDI.
#include "runner/printers/printer_backend.h"
#include "runner/printers/text_page_layout.h"

#include <windows.h>

namespace runner::printers {

class Win32PrinterBackend : public PrinterBackend {
 public:
  std::vector<std::string> installedPrinters() override;
  std::optional<std::string> defaultPrinter() override;
  // Offline when the printer cannot be opened, its status shows an error or
  // offline, or it is set to work offline. A paused or busy printer is not.
  bool queryPrinterOffline(const std::string& name) override;
  bool canOpenPrinter(const std::string& name) override;
  // One RAW document; every byte is written.
  bool runRawPrintJob(const std::string& name, const std::vector<std::uint8_t>& bytes) override;
  // The text in Consolas (10 points, or smaller until the longest line fits
  // the page's width), inside margins within the printable area (see
  // text_page_layout.h); lines broken only at the text's own line breaks, as
  // many pages as the lines need.
  bool runTextPrintJob(const std::string& name, const std::string& text) override;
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
