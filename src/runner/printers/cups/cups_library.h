#pragma once

// libcups, opened the first time a printer is asked for rather than linked:
// the library and what it pulls in (TLS, Kerberos, Avahi) cost every start of
// the program several milliseconds, and most starts never print.
#include <cups/cups.h>

#include <memory>
#include <string>

namespace runner::printers {

// The functions of libcups the CUPS backend calls.
struct CupsLibrary {
  decltype(&::cupsCancelJob2) cancelJob2 = nullptr;
  decltype(&::cupsCreateJob) createJob = nullptr;
  decltype(&::cupsEncryption) encryption = nullptr;
  decltype(&::cupsFinishDocument) finishDocument = nullptr;
  decltype(&::cupsFreeDests) freeDests = nullptr;
  decltype(&::cupsGetDests2) getDests2 = nullptr;
  decltype(&::cupsGetNamedDest) getNamedDest = nullptr;
  decltype(&::cupsGetOption) getOption = nullptr;
  decltype(&::cupsStartDocument) startDocument = nullptr;
  decltype(&::cupsWriteRequestData) writeRequestData = nullptr;
  decltype(&::httpClose) httpClose = nullptr;
  decltype(&::httpConnect2) httpConnect2 = nullptr;
  decltype(&::ippPort) ippPort = nullptr;

  // The library `soname` with every function above; nothing when it cannot be
  // opened or lacks one of them. The library stays loaded for the rest of the run.
  static std::unique_ptr<const CupsLibrary> open(const std::string& soname);
};

// The name the system's libcups is opened by.
inline constexpr const char* kCupsSoname = "libcups.so.2";

}  // namespace runner::printers
