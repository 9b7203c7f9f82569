// The configuration file (.env): reading it and the back-end addresses built
// from its values, as the start-up does.
#include "fuzz_input.h"

#include "backend/app_config.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  backend::AppConfig::loadFile(fuzz::inputFile(QStringLiteral(".env.prod"), {data, size}));
  // Whatever the file held, both addresses are usable.
  if (backend::AppConfig::baseUrlApi().isEmpty() || backend::AppConfig::baseUrlRpt().isEmpty()) __builtin_trap();
  return 0;
}
