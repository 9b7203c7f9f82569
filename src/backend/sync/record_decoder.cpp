#include "backend/sync/record_decoder.h"

#include "backend/sync/format_exception.h"
#include "backend/sync/record_stream.h"
#include "db/errors.h"
#include "db/field_ops.h"
#include "db/sql_value.h"

#include <simdjson.h>

#include <unordered_map>

namespace backend {

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

// The JSON text of a value as the row classes' reader writes it in its messages.
QString jsonTextOf(const element& v) { return QString::fromStdString(db::Json::parse(simdjson::minify(v)).dump()); }

// Whole seconds of whole milliseconds, rounded down, as a date-time is stored.
qint64 secondsOfMillis(qint64 ms) {
  qint64 s = ms / 1000;
  if (ms % 1000 < 0) --s;
  return s;
}

}  // namespace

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
  if (_parser->parser.allocate(64 * 1024, RecordStream::kMaxDepth) != simdjson::SUCCESS) {
    throw std::bad_alloc();
  }
}

RecordDecoder::~RecordDecoder() = default;

const std::vector<db::StageValue>& RecordDecoder::decode(std::string_view text) {
  Parser& p = *_parser;
  element record;
  if (p.parser.parse(text.data(), text.size(), true).get(record) != simdjson::SUCCESS) {
    throw MalformedJson("malformed JSON in a record");
  }
  if (!record.is_object()) throw FormatException(QStringLiteral("el registro no es un objeto JSON"));

  std::fill(p.present.begin(), p.present.end(), 0);
  std::fill(p.aliasPresent.begin(), p.aliasPresent.end(), 0);
  std::string key;
  for (const simdjson::dom::key_value_pair field : simdjson::dom::object(record)) {
    key.assign(field.key);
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
      if (!column.nullable) {
        throw db::ReadError(QStringLiteral("Field \"%1\" is required but missing or null").arg(column.fieldName));
      }
      _values[i] = db::StageValue::null();
      continue;
    }
    const auto wrongKind = [&] {
      return db::ReadError(QStringLiteral("Field \"%1\": unexpected JSON value %2").arg(column.fieldName, jsonTextOf(v)));
    };
    const element_type type = v.type();
    switch (column.type) {
      case db::ColType::Text:
        if (type != element_type::STRING) throw wrongKind();
        _values[i] = db::StageValue::text(std::string_view(v));
        break;
      case db::ColType::Integer:
        if (type == element_type::INT64) {
          _values[i] = db::StageValue::of(qint64(int64_t(v)));
        } else if (type == element_type::UINT64) {
          _values[i] = db::StageValue::of(static_cast<qint64>(uint64_t(v)));
        } else {
          throw wrongKind();
        }
        break;
      case db::ColType::Real:
        if (type == element_type::INT64) {
          _values[i] = db::StageValue::of(double(int64_t(v)));
        } else if (type == element_type::UINT64) {
          _values[i] = db::StageValue::of(double(uint64_t(v)));
        } else if (type == element_type::DOUBLE) {
          _values[i] = db::StageValue::of(double(v));
        } else {
          throw wrongKind();
        }
        break;
      case db::ColType::Boolean:
        if (type != element_type::BOOL) throw wrongKind();
        _values[i] = db::StageValue::of(qint64(bool(v) ? 1 : 0));
        break;
      case db::ColType::DateTime: {
        if (type == element_type::INT64 || type == element_type::UINT64) {
          const qint64 ms = type == element_type::INT64 ? qint64(int64_t(v)) : static_cast<qint64>(uint64_t(v));
          _values[i] = db::StageValue::of(secondsOfMillis(ms));
          break;
        }
        const QString text = type == element_type::STRING ? QString::fromUtf8(std::string_view(v)) : jsonTextOf(v);
        _values[i] = db::StageValue::of(db::toUnixSeconds(db::dateTimeFromText(text, column.fieldName)));
        break;
      }
      case db::ColType::Bytes: {
        if (type != element_type::ARRAY) {
          throw db::ReadError(QStringLiteral("Field \"%1\": unexpected JSON value for bytes").arg(column.fieldName));
        }
        std::string& bytes = _scratch[i];
        bytes.clear();
        for (const element byte : simdjson::dom::array(v)) {
          if (byte.type() != element_type::INT64 && byte.type() != element_type::UINT64) {
            throw db::ReadError(QStringLiteral("Field \"%1\": a byte list holds a non-integer").arg(column.fieldName));
          }
          const qint64 b = byte.type() == element_type::INT64 ? qint64(int64_t(byte)) : static_cast<qint64>(uint64_t(byte));
          bytes.push_back(static_cast<char>(b & 0xFF));
        }
        _values[i] = db::StageValue::blob(bytes);
        break;
      }
    }
  }
  return _values;
}

}  // namespace backend
