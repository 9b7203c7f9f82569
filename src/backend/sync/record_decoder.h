#pragma once

#include "db/column_schema.h"
#include "db/staged_upsert.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace backend {

// An element of "registros" that is no well-formed JSON: the answer is broken.
class MalformedJson : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A key that a record may carry under another name: when `key` is absent and
// `from` is present, `key` takes the value of `from`.
struct KeyAlias {
  std::string key;
  std::string from;
};

// One downloaded record made into the values its table's row is written
// with, straight from the JSON text: each field read under its field name by
// the rules of the row classes' JSON reader (a text from a string, an
// integer from a whole number, a real from any number, a date-time from
// whole milliseconds or an ISO-8601 text, stored as whole seconds), and a
// null or missing nullable field absent, as toCompanion leaves it. The
// result equals the values of Row::fromJson(record).toCompanion(), and a
// record that fromJson refuses is refused here with the same message.
class RecordDecoder {
 public:
  explicit RecordDecoder(const db::TableSpec& table, std::vector<KeyAlias> aliases = {});
  ~RecordDecoder();
  RecordDecoder(const RecordDecoder&) = delete;
  RecordDecoder& operator=(const RecordDecoder&) = delete;

  // One value per column, valid until the next call. Throws MalformedJson for
  // text that is no JSON, FormatException for a record that is no object and
  // db::ReadError for a field that does not read.
  const std::vector<db::StageValue>& decode(std::string_view element);

 private:
  struct Parser;
  const db::TableSpec& _table;
  std::vector<KeyAlias> _aliases;
  std::unique_ptr<Parser> _parser;
  std::vector<db::StageValue> _values;
  std::vector<std::string> _scratch;  // per column: bytes or text made here
};

}  // namespace backend
