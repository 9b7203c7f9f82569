// A small Windows program over the Windows-only helpers, with a stub in place
// of the UI: it keeps the helpers compiling and, where it can run (Windows or
// wine), checks the conversions that need no desktop.
#include "platform/win32/dpapi.h"
#include "runner/printers/printers_channel.h"
#include "runner/printers/win32/win32_printer_backend.h"
#include "runner/win32/com_apartment.h"
#include "runner/win32/command_line.h"
#include "runner/win32/console.h"
#include "runner/win32/system_theme.h"

#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

int failures = 0;

void check(bool ok, const char* what) {
  std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
  if (!ok) ++failures;
}

}  // namespace

int main() {
  using namespace runner::win32;
  attachConsole();
  ComApartment com;
  check(com.initialized(), "COM in the single-threaded apartment");

  check(wideToUtf8(L"caf\u00e9") == "caf\xc3\xa9", "UTF-16 to UTF-8");
  check(wideToUtf8(L"").empty(), "empty argument");
  check(wideToUtf8(nullptr).empty(), "missing argument");
  const wchar_t unpaired[] = {L'a', static_cast<wchar_t>(0xD800), L'b', 0};
  check(wideToUtf8(unpaired).empty(), "unpaired surrogate gives an empty text");

  const std::vector<std::string> split = splitCommandLine(L"prog.exe --dev \"two words\" \u00f1");
  check(split == std::vector<std::string>{"--dev", "two words", "\xc3\xb1"}, "arguments after the program name");
  check(splitCommandLine(L"prog.exe").empty(), "no arguments");
  (void)collectCommandLineArguments();

  check(utf8ToWide("caf\xc3\xa9") == L"caf\u00e9", "UTF-8 to UTF-16");
  check(utf8ToWide("").empty(), "empty text");
  check(wideToUtf8(unpaired, InvalidText::Replace) == "a\xef\xbf\xbd" "b", "unpaired surrogate replaced");

  using runner::printers::PrintersChannel;
  PrintersChannel printers(std::make_shared<runner::printers::Win32PrinterBackend>());
  const auto list = printers.handlePrintersCall({"getInstalledPrinters", nullptr});
  check(list.kind == platform::MethodReply::Kind::Success && list.value.is_array(), "printers listed");
  const auto fallback = printers.handlePrintersCall({"getDefaultPrinter", nullptr});
  check(fallback.value.is_null() || fallback.value.is_string(), "default printer or none");
  check(printers.handlePrintersCall({"isPrinterOffline", {{"printerName", ""}}}).value == true, "empty name is offline");
  check(printers.handlePrintersCall({"isPrinterOffline", {{"printerName", "No Such Printer 7f3a"}}}).value == true,
        "unknown printer is offline");
  check(printers.handlePrintersCall({"printTextToPrinter", {{"printerName", "No Such Printer 7f3a"}, {"text", "x"}}})
                .value == false,
        "unknown printer starts no job");

  (void)appsUseLightTheme();
  applySystemTheme(nullptr);

  const std::string secret = "token-123";
  const auto sealed = platform::win32::dpapiProtect(secret);
  check(sealed && sealed->find(secret) == std::string::npos, "protected value holds no clear text");
  check(sealed && platform::win32::dpapiUnprotect(*sealed) == secret, "protected value round trip");
  check(!platform::win32::dpapiUnprotect("not a blob"), "damaged value reads as absent");

  std::printf("%d failed\n", failures);
  return failures == 0 ? 0 : 1;
}
