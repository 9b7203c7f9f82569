#include "runner/printers/cups/cups_library.h"

#include <dlfcn.h>

namespace runner::printers {

namespace {

template <typename Function>
bool resolve(void* handle, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(handle, name));
  return function != nullptr;
}

}  // namespace

std::unique_ptr<const CupsLibrary> CupsLibrary::open(const std::string& soname) {
  // Never closed: libcups keeps per-thread state and exit handlers of its own.
  void* handle = dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return nullptr;
  auto library = std::make_unique<CupsLibrary>();
  const bool complete = resolve(handle, "cupsCancelJob2", library->cancelJob2) &&
                        resolve(handle, "cupsCreateJob", library->createJob) &&
                        resolve(handle, "cupsEncryption", library->encryption) &&
                        resolve(handle, "cupsFinishDocument", library->finishDocument) &&
                        resolve(handle, "cupsFreeDests", library->freeDests) &&
                        resolve(handle, "cupsGetDests2", library->getDests2) &&
                        resolve(handle, "cupsGetNamedDest", library->getNamedDest) &&
                        resolve(handle, "cupsGetOption", library->getOption) &&
                        resolve(handle, "cupsStartDocument", library->startDocument) &&
                        resolve(handle, "cupsWriteRequestData", library->writeRequestData) &&
                        resolve(handle, "httpClose", library->httpClose) &&
                        resolve(handle, "httpConnect2", library->httpConnect2) &&
                        resolve(handle, "ippPort", library->ippPort);
  if (!complete) {
    dlclose(handle);
    return nullptr;
  }
  return library;
}

}  // namespace runner::printers
