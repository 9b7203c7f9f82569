#pragma once

// What the benchmarks share: a bare prepared sqlite3 statement (the floor a
// figure is measured against), a notice sink that shows nothing, and a
// temporary home with a session of the company "001".
#include "backend/auth_storage.h"
#include "db/sql_value.h"
#include "platform/key_value_store.h"
#include "platform/notices.h"
#include "platform/paths.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

// The row count in the environment variable `name` (a quicker run), else `fallback`.
inline int rowCount(const char* name, int fallback) {
  const int rows = qEnvironmentVariableIntValue(name);
  return rows > 0 ? rows : fallback;
}

// The console report, keeping each benchmark's mean real and CPU time (in
// its own unit) for the figures printed at the end.
class Figures : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      real[r.benchmark_name()] = r.GetAdjustedRealTime();
      cpu[r.benchmark_name()] = r.GetAdjustedCPUTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> real;
  std::map<std::string, double> cpu;  // of the benchmark's thread (the UI thread here)
};

// A bare statement: prepared once, bound and stepped to its end on each run.
class Bare {
 public:
  Bare(sqlite3* handle, const std::string& sql) { sqlite3_prepare_v2(handle, sql.c_str(), -1, &_stmt, nullptr); }
  ~Bare() { sqlite3_finalize(_stmt); }
  // Binds the values and reads every column of every row; yields the row count.
  int run(const std::vector<db::SqlValue>& args) {
    sqlite3_reset(_stmt);
    std::vector<std::string> texts;
    texts.reserve(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
      const db::SqlValue& a = args[i];
      if (a.isText()) {
        texts.push_back(a.text().toStdString());
        sqlite3_bind_text(_stmt, int(i + 1), texts.back().c_str(), int(texts.back().size()), SQLITE_STATIC);
      } else if (a.isReal()) {
        sqlite3_bind_double(_stmt, int(i + 1), a.real());
      } else if (a.isInteger()) {
        sqlite3_bind_int64(_stmt, int(i + 1), a.integer());
      }
    }
    int rows = 0;
    while (sqlite3_step(_stmt) == SQLITE_ROW) {
      for (int c = 0; c < sqlite3_column_count(_stmt); ++c) benchmark::DoNotOptimize(sqlite3_column_text(_stmt, c));
      ++rows;
    }
    return rows;
  }

 private:
  sqlite3_stmt* _stmt = nullptr;
};

// Notices that show nothing.
class QuietNotices : public platform::Notices {
 public:
  void show(const platform::Notice&) override {}
};

// The program's folders in `dir` and a session of the company "001".
inline void useHome(const QTemporaryDir& dir) {
  platform::Paths::setDocumentsDir(dir.filePath(QStringLiteral("documents")));
  platform::Paths::setAppSupportDir(dir.filePath(QStringLiteral("support")));
  platform::Paths::setConfigDir(dir.filePath(QStringLiteral("config")));
  platform::KeyValueStore::start();
  backend::AuthStorage::setUserData(nlohmann::ordered_json{{"ciadefault", "001"}, {"usr_id", "bench"}});
}

}  // namespace bench
