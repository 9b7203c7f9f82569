#pragma once

#include "db/column_schema.h"
#include "db/staged_upsert.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace backend {

// A key that a record may carry under another name: when `key` is absent and
// `from` is present, `key` takes the value of `from`.
struct KeyAlias {
  std::string key;
  std::string from;
};

// One downloaded record made into the values its table's row is written
// with, by the rules of the row classes' JSON reader (a text from a string,
// an integer from a whole number that fits 64 bits, a real from any number, a
// date-time from whole milliseconds or an ISO-8601 text, stored as whole
// seconds), and a null or missing nullable field absent, as toCompanion
// leaves it. The result equals the values of Row::fromJson(record).toCompanion(),
// and a record that fromJson refuses is refused here with the same message.
//
// A record is read straight from its JSON text (simdjson) when every field
// is plainly of its column's kind; any other record (a field that does not
// read, a number beyond what that parser holds such as an integer past 64
// bits) is read as the row reader reads it, from the record parsed alone
// (db::valueFromJson). A record that is no JSON at all (NaN, 1e400) is
// refused alone.
class RecordDecoder {
 public:
  explicit RecordDecoder(const db::TableSpec& table, std::vector<KeyAlias> aliases = {});
  ~RecordDecoder();
  RecordDecoder(const RecordDecoder&) = delete;
  RecordDecoder& operator=(const RecordDecoder&) = delete;

  // One value per column, valid until the next call. Throws FormatException
  // for a record that is no JSON object and db::ReadError for a field that
  // does not read.
  const std::vector<db::StageValue>& decode(std::string_view element);

 private:
  // False when the record is not plainly readable: the row reader decides.
  bool decodeDirectly(std::string_view element);
  void decodeAsRowReader(std::string_view element);

  struct Parser;
  const db::TableSpec& _table;
  std::vector<KeyAlias> _aliases;
  std::unique_ptr<Parser> _parser;
  std::vector<db::StageValue> _values;
  std::vector<std::string> _scratch;  // per column: bytes or text made here
};

}  // namespace backend
