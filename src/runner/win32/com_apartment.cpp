#include "com_apartment.h"

#include <objbase.h>

namespace runner::win32 {

ComApartment::ComApartment() {
  // S_FALSE (already initialised on this thread) still needs the matching
  // CoUninitialize; RPC_E_CHANGED_MODE does not.
  _initialized = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
}

ComApartment::~ComApartment() {
  if (_initialized) CoUninitialize();
}

}  // namespace runner::win32
