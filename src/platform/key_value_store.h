#pragma once

#include "json_file_store.h"

namespace platform {

// The key-value store: one JSON file in the documents folder. `start` reads it;
// until then reads see an empty store and writes stay in memory.
class KeyValueStore {
 public:
  static JsonFileStore& instance();
  static void start();  // (re)reads the file from the current documents folder
  static QString filePath();
};

// The preferences store: one JSON file in the application-support folder,
// read on first use.
class PreferencesStore {
 public:
  static JsonFileStore& instance();
  static void reload();  // re-reads the file from the current support folder (tests)
  static QString filePath();
};

}  // namespace platform
