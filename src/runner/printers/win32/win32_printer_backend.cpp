/*
 * Answers what printers the user has and runs two kinds of job: bytes handed to the spooler
 * unchanged, and text drawn onto pages with GDI. A raw job writes through a printer handle; a text
 * job is split into lines, measured for a font that fits and drawn page by page on a device
 * context. In both, ending the document is what releases it for printing, so a failure while
 * writing or drawing is logged and the document aborted instead.
 */
#include "runner/printers/win32/win32_printer_backend.h"

#include "runner/log_line.h"
#include "runner/printers/text_page_layout.h"
#include "runner/win32/text_conversion.h"

#include <windows.h>
#include <winspool.h>

#include <algorithm>
#include <string>

namespace runner::printers {

namespace {

using runner::win32::InvalidText;
using runner::win32::utf8ToWide;
using runner::win32::wideToUtf8;

// An open spooler printer, closed when it goes.
class SpoolerPrinter {
 public:
  explicit SpoolerPrinter(const std::string& name) {
    std::wstring wide = utf8ToWide(name);
    // An empty name is not passed to the spooler. After a failed open the handle is null, so the
    // destructor closes nothing and `operator bool` says false.
    if (!wide.empty() && !OpenPrinterW(wide.data(), &_handle, nullptr)) _handle = nullptr;
  }
  ~SpoolerPrinter() {
    if (_handle) ClosePrinter(_handle);
  }
  // A copy would close the same handle a second time.
  SpoolerPrinter(const SpoolerPrinter&) = delete;
  SpoolerPrinter& operator=(const SpoolerPrinter&) = delete;

  explicit operator bool() const { return _handle != nullptr; }
  HANDLE handle() const { return _handle; }

 private:
  HANDLE _handle = nullptr;
};

// The lines of a text, without their line breaks ("\r\n" or "\n").
std::vector<std::wstring> textLines(const std::wstring& text) {
  std::vector<std::wstring> lines;
  std::size_t start = 0;
  // `<=` lets a text that ends in a line break yield a last empty line: "a\r\nb\n" (size 5) starts
  // lines at 0, 3 and 5 and gives "a", "b" and "". Without a final break, `end` becomes the size
  // and `start` passes it, which ends the loop.
  while (start <= text.size()) {
    std::size_t end = text.find(L'\n', start);
    if (end == std::wstring::npos) end = text.size();
    std::wstring line = text.substr(start, end - start);
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// The page as the printer's device context reports it.
PageMetrics pageMetrics(HDC dc) {
  PageMetrics page;
  page.dpiX = GetDeviceCaps(dc, LOGPIXELSX);
  page.dpiY = GetDeviceCaps(dc, LOGPIXELSY);
  page.printableWidth = GetDeviceCaps(dc, HORZRES);
  page.printableHeight = GetDeviceCaps(dc, VERTRES);
  page.paperWidth = GetDeviceCaps(dc, PHYSICALWIDTH);
  page.paperHeight = GetDeviceCaps(dc, PHYSICALHEIGHT);
  page.offsetX = GetDeviceCaps(dc, PHYSICALOFFSETX);
  page.offsetY = GetDeviceCaps(dc, PHYSICALOFFSETY);
  return page;
}

// The minus sign makes GDI take the height as that of the characters, without the cell's internal
// leading, which is how point sizes are meant. The caller owns the font.
HFONT monospacedFont(int height) {
  return CreateFontW(-height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, L"Consolas");
}

// How far one character of the font advances on the device; 0 when unknown.
int characterAdvance(HDC dc, HFONT font) {
  // The font is measured through "0" alone, since in a fixed-pitch font one digit stands for all.
  // It is deselected again because the caller may delete it next, and GDI does not delete a
  // selected font.
  HGDIOBJ previous = SelectObject(dc, font);
  SIZE size{};
  const bool measured = GetTextExtentPoint32W(dc, L"0", 1, &size) != 0;
  SelectObject(dc, previous);
  return measured ? static_cast<int>(size.cx) : 0;
}

}  // namespace

TextJobLayout layoutTextJob(HDC dc, int columns) {
  TextJobLayout layout;
  layout.area = textArea(pageMetrics(dc));
  layout.columns = columns;
  // A point is 1/72 inch, and MulDiv rounds to the nearest pixel: 10 points are 28 pixels at 203
  // dpi and 83 at 600 dpi.
  int height = MulDiv(kTextJobMaxPoints, GetDeviceCaps(dc, LOGPIXELSY), 72);
  HFONT font = monospacedFont(height);
  // Smaller until the columns fit: a receipt printer's 48 columns at 10 points
  // would be twice as wide as its paper.
  for (int tries = 0; font && tries < 32; ++tries) {
    const int advance = characterAdvance(dc, font);
    // An unknown advance keeps the height, which ends the search just as a fitting font does. A
    // smaller font is measured again in the next round, because advances are whole pixels and need
    // not shrink exactly in proportion.
    const int next = advance > 0 ? fittedFontHeight(height, advance, columns, layout.area.width()) : height;
    layout.advance = advance;
    if (next == height) break;
    DeleteObject(font);
    height = next;
    font = monospacedFont(height);
  }
  layout.font = font;
  layout.height = height;
  return layout;
}

namespace {

// A job that failed half way was aborted: the program's log says so.
void sayAborted(const std::string& printer, const std::string& where, DWORD error) {
  logLine("[Runner] the print job for \"" + printer + "\" failed " + where + " (error " + std::to_string(error) +
          "): it was aborted, not printed");
}

// Draws the lines onto pages of the open document. 0 when every page was
// drawn; else the number of the page that could not be started or drawn, and
// the system's error then in `error`.
int drawPages(HDC dc, const std::vector<std::wstring>& lines, const SpoolerCalls& calls, DWORD& error) {
  const TextJobLayout layout = layoutTextJob(dc, textColumns(lines));
  const RECT area{layout.area.left, layout.area.top, layout.area.right, layout.area.bottom};

  int failed = 0;
  int number = 0;
  std::size_t next = 0;
  do {
    ++number;
    if (calls.startPage(dc) <= 0) {
      failed = number;
      // Read at once: later calls may overwrite the thread's last error.
      error = GetLastError();
      break;
    }
    HGDIOBJ previous = layout.font ? SelectObject(dc, layout.font) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    TEXTMETRICW metrics{};
    // The fallback of 1 keeps the division below from dividing by zero.
    const int lineHeight = GetTextMetricsW(dc, &metrics) && metrics.tmHeight > 0 ? metrics.tmHeight : 1;
    // At least one line a page, or `next` would not advance and the loop would not end. An area
    // 3000 pixels high with 50-pixel lines holds 60, so 130 lines take pages of 60, 60 and 10.
    const std::size_t perPage = static_cast<std::size_t>(std::max(1, static_cast<int>((area.bottom - area.top) / lineHeight)));
    const std::size_t end = std::min(lines.size(), next + perPage);
    std::wstring page;
    for (std::size_t i = next; i < end; ++i) {
      if (i > next) page += L"\r\n";
      page += lines[i];
    }
    next = end;
    RECT box = area;
    // Without DT_NOPREFIX an "&" would vanish and underline the next character. DT_EXPANDTABS uses
    // stops of eight characters, as textColumns counts them, and with no word-break flag long
    // lines do not wrap and upset the count per page.
    if (DrawTextW(dc, page.c_str(), static_cast<int>(page.size()), &box, DT_NOPREFIX | DT_EXPANDTABS) <= 0) {
      failed = number;
      error = GetLastError();
    }
    // The font must be out of the device context before it is deleted after the loop.
    if (previous) SelectObject(dc, previous);
    EndPage(dc);
  } while (failed == 0 && next < lines.size());
  if (layout.font) DeleteObject(layout.font);
  return failed;
}

}  // namespace

std::vector<std::string> Win32PrinterBackend::installedPrinters() {
  std::vector<std::string> names;
  constexpr DWORD kFlags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
  DWORD needed = 0;
  DWORD count = 0;
  // This call has no buffer and only asks for the size; zero bytes needed means there is nothing
  // to list.
  EnumPrintersW(kFlags, nullptr, 2, nullptr, 0, &needed, &count);
  if (needed == 0) return names;
  std::vector<BYTE> buffer(needed);
  if (!EnumPrintersW(kFlags, nullptr, 2, buffer.data(), needed, &needed, &count)) return names;
  const auto* printers = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
  for (DWORD i = 0; i < count; ++i) {
    // The names lie in `buffer` behind the structures, so they are converted to strings of their
    // own before it goes.
    if (printers[i].pPrinterName) names.push_back(wideToUtf8(printers[i].pPrinterName, InvalidText::Replace));
  }
  return names;
}

std::optional<std::string> Win32PrinterBackend::defaultPrinter() {
  DWORD size = 0;
  GetDefaultPrinterW(nullptr, &size);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return std::nullopt;
  std::wstring name(size, L'\0');
  if (!GetDefaultPrinterW(name.data(), &size)) return std::nullopt;
  // `size` counts the terminating null, so `name` holds it too; c_str() stops before it. A
  // five-letter name has size 6.
  return wideToUtf8(name.c_str(), InvalidText::Replace);
}

bool Win32PrinterBackend::queryPrinterOffline(const std::string& name) {
  SpoolerPrinter printer(name);
  if (!printer) return true;
  DWORD needed = 0;
  GetPrinterW(printer.handle(), 2, nullptr, 0, &needed);
  // A printer that opens but whose details cannot be read counts as online.
  if (needed == 0) return false;
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterW(printer.handle(), 2, buffer.data(), needed, &needed)) return false;
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
  return (info->Status & (PRINTER_STATUS_ERROR | PRINTER_STATUS_OFFLINE)) != 0 ||
         (info->Attributes & PRINTER_ATTRIBUTE_WORK_OFFLINE) != 0;
}

bool Win32PrinterBackend::canOpenPrinter(const std::string& name) { return static_cast<bool>(SpoolerPrinter(name)); }

// True means that the spooler took the whole document, not that paper came out. With no bytes the
// loop is skipped and the document ends without data.
bool Win32PrinterBackend::runRawPrintJob(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  SpoolerPrinter printer(name);
  if (!printer) return false;
  std::wstring documentName = utf8ToWide(kJobDocumentName);
  wchar_t dataType[] = L"RAW";
  DOC_INFO_1W document{documentName.data(), nullptr, dataType};
  if (StartDocPrinterW(printer.handle(), 1, reinterpret_cast<LPBYTE>(&document)) == 0) return false;
  if (!StartPagePrinter(printer.handle())) {
    EndDocPrinter(printer.handle());
    return false;
  }
  // The spooler may take fewer bytes than offered: the rest follows.
  bool ok = true;
  std::size_t offset = 0;
  while (ok && offset < bytes.size()) {
    // The cap of 1 GiB keeps the cast to DWORD from cutting off a larger size.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - offset, 1u << 30));
    DWORD written = 0;
    // A write that succeeds with zero bytes counts as failed; otherwise the loop would repeat it
    // forever.
    ok = _calls.writePrinter(printer.handle(), const_cast<std::uint8_t*>(bytes.data() + offset), chunk, &written) &&
         written > 0;
    offset += written;
  }
  if (!ok) {
    // Ended, the part written would print: a ticket cut short.
    const DWORD error = GetLastError();
    sayAborted(name, "after " + std::to_string(offset) + " of " + std::to_string(bytes.size()) + " bytes", error);
    _calls.abortPrinter(printer.handle());
    return false;
  }
  EndPagePrinter(printer.handle());
  _calls.endDocPrinter(printer.handle());
  return true;
}

bool Win32PrinterBackend::runTextPrintJob(const std::string& name, const std::string& text) {
  const std::wstring device = utf8ToWide(name);
  const std::wstring body = utf8ToWide(text);
  if (device.empty() || body.empty()) return false;
  HDC dc = CreateDCW(L"WINSPOOL", device.c_str(), nullptr, nullptr);
  if (!dc) return false;
  const std::wstring documentName = utf8ToWide(kJobDocumentName);
  DOCINFOW document{};
  document.cbSize = sizeof(DOCINFOW);
  // The structure only points to the name, so `documentName` must outlive StartDocW.
  document.lpszDocName = documentName.c_str();
  if (StartDocW(dc, &document) <= 0) {
    DeleteDC(dc);
    return false;
  }
  DWORD error = 0;
  // drawPages has deleted its font when it returns, so only the document and the device context
  // are left to finish here.
  const int failed = drawPages(dc, textLines(body), _calls, error);
  if (failed == 0) {
    _calls.endDoc(dc);
  } else {
    // Ended, the pages before would print: a ticket cut short.
    sayAborted(name, "on page " + std::to_string(failed), error);
    _calls.abortDoc(dc);
  }
  DeleteDC(dc);
  return failed == 0;
}

}  // namespace runner::printers
