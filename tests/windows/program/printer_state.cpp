// printer_state offline|online|remove <printer>
// Changes a Windows printer as its owner does in Windows's printer settings:
// "Use printer offline" on or off (the attribute PRINTER_ATTRIBUTE_WORK_OFFLINE,
// through SetPrinterW at level 2, as the printer's queue window sets it), or
// the printer removed (DeletePrinter). Prints what the printer holds after the
// change. Exit status 0 when the change holds.
#include <windows.h>
#include <winspool.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

PRINTER_INFO_2W* read(HANDLE printer, std::vector<BYTE>& buffer) {
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  buffer.assign(needed, 0);
  if (!needed || !GetPrinterW(printer, 2, buffer.data(), needed, &needed)) return nullptr;
  return reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring change = argc == 3 ? argv[1] : L"";
  if (change != L"offline" && change != L"online" && change != L"remove") {
    std::fprintf(stderr, "usage: printer_state offline|online|remove <printer>\n");
    return 1;
  }
  PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE printer = nullptr;
  if (!OpenPrinterW(argv[2], &printer, &access)) {
    std::printf("printer_state: cannot open the printer (error %lu)\n", GetLastError());
    return 2;
  }
  if (change == L"remove") {
    const bool removed = DeletePrinter(printer);
    ClosePrinter(printer);
    HANDLE again = nullptr;
    const bool gone = !OpenPrinterW(argv[2], &again, nullptr);
    if (again) ClosePrinter(again);
    std::printf("printer_state: %s\n", removed && gone ? "removed" : "still there");
    return removed && gone ? 0 : 3;
  }
  const bool offline = change == L"offline";
  std::vector<BYTE> buffer;
  PRINTER_INFO_2W* info = read(printer, buffer);
  if (!info) {
    std::printf("printer_state: cannot read the printer (error %lu)\n", GetLastError());
    return 2;
  }
  info->Attributes = offline ? (info->Attributes | PRINTER_ATTRIBUTE_WORK_OFFLINE)
                             : (info->Attributes & ~DWORD(PRINTER_ATTRIBUTE_WORK_OFFLINE));
  info->pSecurityDescriptor = nullptr;  // unchanged
  if (!SetPrinterW(printer, 2, reinterpret_cast<BYTE*>(info), 0)) {
    std::printf("printer_state: cannot change the printer (error %lu)\n", GetLastError());
    return 2;
  }
  info = read(printer, buffer);
  const bool held = info && ((info->Attributes & PRINTER_ATTRIBUTE_WORK_OFFLINE) != 0) == offline;
  std::printf("printer_state: attributes 0x%lx, status 0x%lx\n", info ? info->Attributes : 0ul,
              info ? info->Status : 0ul);
  ClosePrinter(printer);
  return held ? 0 : 3;
}
