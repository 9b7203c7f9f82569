// The key-value and preferences store files: whatever a file holds, loading
// it, the start-up's first write and reading values back never crash.
#include "fuzz_input.h"

#include "platform/json_file_store.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::JsonFileStore store(QStringLiteral("FuzzStore"));
  store.load(fuzz::inputFile(QStringLiteral("store.json"), {data, size}));
  for (const auto& [key, value] : store.all().items()) {
    (void)store.readString(key);
    (void)store.readSecret(key);
  }
  store.write("lang_code", "es");
  (void)store.readSecret("auth_token");
  store.remove("lang_code");
  return 0;
}
