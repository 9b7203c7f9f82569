#pragma once

// The two JSON store files, for tests that hold both to the same rule.
#include "platform/key_value_store.h"

namespace platformtest {

struct StoreFile {
  const char* label;  // as the store names itself in log lines
  QString (*path)();
  void (*reload)();  // a restart: the file read again
  platform::JsonFileStore& (*instance)();
};

inline const StoreFile kStoreFiles[] = {
    {"KeyValueStore", &platform::KeyValueStore::filePath, &platform::KeyValueStore::start,
     &platform::KeyValueStore::instance},
    {"PreferencesStore", &platform::PreferencesStore::filePath, &platform::PreferencesStore::reload,
     &platform::PreferencesStore::instance},
};

}  // namespace platformtest
