#include "backend/sync/entity_store.h"

#include "backend/sync/format_exception.h"
#include "backend/sync/sync_log.h"
#include "db/errors.h"
#include "db/field_ops.h"
#include "platform/json_nesting.h"

namespace backend {

namespace {

// The longest part of a bad record that goes to the log (records hold
// customers' personal data).
constexpr size_t kLoggedRecordPrefix = 200;

}  // namespace

QString recordFailureText(std::exception_ptr failure, std::string_view record) {
  std::string shown(record.substr(0, kLoggedRecordPrefix));
  if (record.size() > kLoggedRecordPrefix) shown += "...";
  // The failure's message may quote the bad value itself: it is cut too.
  const QString message = db::shownText(failureText(failure));
  return QStringLiteral("%1\nStack: %2\nRegistro: %3\n")
      .arg(message, failureWithTrace(failure).section(u'\n', -1), QString::fromStdString(shown));
}

EntityStore::EntityStore(db::Database& database, const db::TableSpec& table, std::vector<KeyAlias> aliases,
                         QString endpoint)
    : _endpoint(std::move(endpoint)),
      _decoder(table, std::move(aliases)),
      _stage(database, table),
      _stream(_endpoint, [this](std::string_view text, int depth) { element(text, depth); }) {}

void EntityStore::element(std::string_view text, int depth) {
  try {
    // Reading, adapting and printing a record recurse once per level of it.
    if (depth > platform::kMaxJsonNesting) {
      throw FormatException(QStringLiteral("el registro anida más de %1 niveles").arg(platform::kMaxJsonNesting));
    }
    _stage.add(_decoder.decode(text).data());
    ++_outcome.stored;
  } catch (const db::SqliteError&) {
    throw;  // the worker's own table failed: nothing more can be gathered
  } catch (...) {
    _outcome.errors << recordFailureText(std::current_exception(), text);
  }
}

void EntityStore::feed(std::string_view bytes) {
  _stage.gather([&] { _stream.feed(bytes); });
}

RecordsOutcome EntityStore::finish(const std::function<void(qint64)>& afterChunk) {
  _stream.finish();
  _stage.apply(kChunkRows, afterChunk);
  return _outcome;
}

}  // namespace backend
