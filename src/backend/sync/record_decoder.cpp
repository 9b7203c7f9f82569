/*
 * Turns one JSON record into one value per table column by two routes. decode() first tries
 * simdjson, which gives up without an error of its own as soon as a field is not plainly readable.
 * The whole record is then parsed again and read through db::valueFromJson, which decides whether
 * it is refused. Both routes fill the same _values, with _scratch keeping converted text and bytes
 * per column, so a result must be used before the next decode.
 */
#include "backend/sync/record_decoder.h"

#include "backend/sync/format_exception.h"
#include "backend/sync/record_stream.h"
#include "db/errors.h"
#include "db/field_ops.h"
#include "db/sql_value.h"
#include "platform/json_nesting.h"

#include <simdjson.h>

#include <unordered_map>

namespace backend {

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

// Whole seconds of whole milliseconds, rounded down, as a date-time is stored.
qint64 secondsOfMillis(qint64 ms) {
  // Division truncates towards zero, so a negative remainder needs one second less: -1500 gives -1
  // with remainder -500 and becomes -2, while -2000 stays -2.
  qint64 s = ms / 1000;
  if (ms % 1000 < 0) --s;
  return s;
}

// Milliseconds read directly: far inside what a date-time holds in any time zone.
constexpr qint64 kDirectMillis = qint64(1) << 62;

}  // namespace

// Working memory reused from record to record. `found` and `present` are indexed by column, the
// alias vectors by alias. `found` keeps elements of earlier records, so an entry counts only where
// `present` is 1.
struct RecordDecoder::Parser {
  simdjson::dom::parser parser;
  std::unordered_map<std::string, size_t> columnOf;  // field name -> column
  std::vector<std::string> fields;
  std::vector<element> found;
  std::vector<char> present;
  std::vector<element> aliasValues;
  std::vector<char> aliasPresent;
};

RecordDecoder::RecordDecoder(const db::TableSpec& table, std::vector<KeyAlias> aliases)
    : _table(table), _aliases(std::move(aliases)), _parser(std::make_unique<Parser>()) {
  const size_t n = table.columns.size();
  for (size_t i = 0; i < n; ++i) {
    _parser->fields.push_back(table.columns[i].fieldName.toStdString());
    _parser->columnOf.emplace(_parser->fields.back(), i);
  }
  _parser->found.resize(n);
  _parser->present.resize(n);
  _parser->aliasValues.resize(_aliases.size());
  _parser->aliasPresent.resize(_aliases.size());
  _values.resize(n);
  _scratch.resize(n);
  // 64 KiB is only the starting capacity, which parse() enlarges for a longer record. The depth
  // limit stays: a record nested deeper fails the direct route.
  if (_parser->parser.allocate(64 * 1024, RecordStream::kMaxDepth) != simdjson::SUCCESS) {
    throw std::bad_alloc();
  }
}

RecordDecoder::~RecordDecoder() = default;

const std::vector<db::StageValue>& RecordDecoder::decode(std::string_view text) {
  if (!decodeDirectly(text)) decodeAsRowReader(text);
  return _values;
}

bool RecordDecoder::decodeDirectly(std::string_view text) {
  Parser& p = *_parser;
  element record;
  // The last argument lets simdjson copy the text into a padded buffer, because the view promises
  // no readable bytes past its end.
  if (p.parser.parse(text.data(), text.size(), true).get(record) != simdjson::SUCCESS) return false;
  if (!record.is_object()) return false;

  std::fill(p.present.begin(), p.present.end(), 0);
  std::fill(p.aliasPresent.begin(), p.aliasPresent.end(), 0);
  std::string key;
  for (const simdjson::dom::key_value_pair field : simdjson::dom::object(record)) {
    key.assign(field.key);
    // A key can be both a column and the source of an alias, so both lookups run. When a key is
    // repeated, the later value replaces the earlier one.
    if (const auto it = p.columnOf.find(key); it != p.columnOf.end()) {
      p.found[it->second] = field.value;
      p.present[it->second] = 1;
    }
    for (size_t a = 0; a < _aliases.size(); ++a) {
      if (_aliases[a].from == key) {
        p.aliasValues[a] = field.value;
        p.aliasPresent[a] = 1;
      }
    }
  }
  // Aliases wait until all fields are seen, because `key` may follow `from` in the text. A `key`
  // that is present but null still counts as present and is not replaced.
  for (size_t a = 0; a < _aliases.size(); ++a) {
    const auto it = p.columnOf.find(_aliases[a].key);
    if (it != p.columnOf.end() && !p.present[it->second] && p.aliasPresent[a]) {
      p.found[it->second] = p.aliasValues[a];
      p.present[it->second] = 1;
    }
  }

  for (size_t i = 0; i < _table.columns.size(); ++i) {
    const db::ColumnSpec& column = _table.columns[i];
    const element& v = p.found[i];
    if (!p.present[i] || v.is_null()) {
      if (!column.nullable) return false;
      _values[i] = db::StageValue::null();
      continue;
    }
    const element_type type = v.type();
    switch (column.type) {
      case db::ColType::Text:
        if (type != element_type::STRING) return false;
        _values[i] = db::StageValue::text(std::string_view(v));
        break;
      case db::ColType::Integer:
        // A whole number past 2^63 - 1 (UINT64) does not fit the column.
        if (type != element_type::INT64) return false;
        _values[i] = db::StageValue::of(qint64(int64_t(v)));
        break;
      case db::ColType::Real:
        if (type == element_type::INT64) {
          _values[i] = db::StageValue::of(double(int64_t(v)));
        } else if (type == element_type::UINT64) {
          _values[i] = db::StageValue::of(double(uint64_t(v)));
        } else if (type == element_type::DOUBLE) {
          _values[i] = db::StageValue::of(double(v));
        } else {
          return false;
        }
        break;
      case db::ColType::Boolean:
        if (type != element_type::BOOL) return false;
        _values[i] = db::StageValue::of(qint64(bool(v) ? 1 : 0));
        break;
      case db::ColType::DateTime: {
        if (type == element_type::INT64) {
          const qint64 ms = int64_t(v);
          if (ms < -kDirectMillis || ms > kDirectMillis) return false;
          _values[i] = db::StageValue::of(secondsOfMillis(ms));
          break;
        }
        if (type != element_type::STRING) return false;
        // The read error is dropped here because the row reader meets the same text again and
        // raises it itself.
        try {
          _values[i] = db::StageValue::of(
              db::toUnixSeconds(db::dateTimeFromText(QString::fromUtf8(std::string_view(v)), column.fieldName)));
        } catch (const db::ReadError&) {
          return false;
        }
        break;
      }
      case db::ColType::Bytes: {
        if (type != element_type::ARRAY) return false;
        std::string& bytes = _scratch[i];
        bytes.clear();
        // Bytes come as a list of whole numbers: [72, 105] becomes the two bytes 0x48 0x69, while
        // -1, 256 or 1.0 sends the record to the row reader.
        for (const element byte : simdjson::dom::array(v)) {
          if (byte.type() != element_type::INT64) return false;
          const qint64 b = int64_t(byte);
          if (b < 0 || b > 255) return false;
          bytes.push_back(static_cast<char>(b));
        }
        _values[i] = db::StageValue::blob(bytes);
        break;
      }
    }
  }
  return true;
}

void RecordDecoder::decodeAsRowReader(std::string_view text) {
  // Starts again from the text, so whatever a broken-off direct attempt left in _values is
  // overwritten column by column.
  db::Json record = platform::parseJson(text);
  if (record.is_discarded()) throw FormatException(QStringLiteral("el registro no es JSON válido"));
  if (!record.is_object()) throw FormatException(QStringLiteral("el registro no es un objeto JSON"));
  for (const KeyAlias& alias : _aliases) {
    if (!record.contains(alias.key) && record.contains(alias.from)) record[alias.key] = record[alias.from];
  }
  for (size_t i = 0; i < _table.columns.size(); ++i) {
    const db::SqlValue value = db::valueFromJson(record, _table.columns[i]);
    std::string& scratch = _scratch[i];
    // The cases follow the order of the storage's alternatives: null, integer, real, text, then
    // bytes. Reordering them there would break this mapping.
    switch (value.storage().index()) {
      case 0: _values[i] = db::StageValue::null(); break;
      case 1: _values[i] = db::StageValue::of(value.integer()); break;
      case 2: _values[i] = db::StageValue::of(value.real()); break;
      case 3:
        // toStdString() returns a temporary, so the column's scratch string keeps the text for as
        // long as the result is valid.
        scratch = value.text().toStdString();
        _values[i] = db::StageValue::text(scratch);
        break;
      default:
        scratch.assign(value.blob().constData(), size_t(value.blob().size()));
        _values[i] = db::StageValue::blob(scratch);
        break;
    }
  }
}

}  // namespace backend
