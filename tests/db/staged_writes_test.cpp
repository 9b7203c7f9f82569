// A worker's connection writing a large batch beside the UI thread's: the
// rows are gathered without a lock on the file, and the chunks written from
// them give way to a sale of the UI thread.
#include "db_test_support.h"

#include "db/staged_upsert.h"

#include "support/flush_watch.h"

#include <QDir>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// What happened on either thread, in order.
class Events {
 public:
  void add(const QString& event) {
    {
      std::lock_guard lock(_mutex);
      _events << event;
    }
    _changed.notify_all();
  }
  // Waits until `event` happened; a step that broke gives up after a minute
  // rather than hang the test (the order of the events then shows it).
  void waitFor(const QString& event) {
    std::unique_lock lock(_mutex);
    _changed.wait_for(lock, 60s, [&] { return _events.contains(event); });
  }
  QStringList all() {
    std::lock_guard lock(_mutex);
    return _events;
  }

 private:
  std::mutex _mutex;
  std::condition_variable _changed;
  QStringList _events;
};

// A sale as the checkout commits it: header, line and payment in one transaction.
void commitSale(db::AppDatabase& database, qint64 id) {
  const QDateTime now = QDateTime::currentDateTime();
  database.transaction([&] {
    database.upsert(database.ventasp(),
                    db::VentaspData{.empresaId = "001", .id = id, .fecha = now, .caja = "001", .tipotrx = "01",
                                    .cliente = "", .npersonas = 0, .idLogin = "cajero", .status = "C", .neto = 12.5,
                                    .estado = "P", .updatedAt = now}
                        .toCompanion());
    database.upsert(database.ventasp1(), db::Ventasp1Data{.empresaId = "001", .id = id, .linea = 1, .producto = "V1",
                                                          .cantidad = 5, .precio = 2.5, .total = 12.5, .updatedAt = now}
                                             .toCompanion());
    database.upsert(database.ventasp2(), db::Ventasp2Data{.empresaId = "001", .id = id, .linea = 1, .formaspago = "EF",
                                                          .monto = 12.5, .updatedAt = now}
                                             .toCompanion());
  });
}

// Gathers `rows` products "P0", "P1", ... of company "001".
void addProducts(db::StagedUpsert& stage, int rows) {
  const db::TableSpec& products = stage.table();
  std::vector<std::string> texts(products.columns.size());
  std::vector<db::StageValue> values(products.columns.size());
  for (int i = 0; i < rows; ++i) {
    for (size_t c = 0; c < products.columns.size(); ++c) {
      const db::ColumnSpec& column = products.columns[c];
      if (column.type == db::ColType::Text) {
        texts[c] = column.fieldName == QLatin1String("producto") ? "P" + std::to_string(i) : "001";
        values[c] = db::StageValue::text(texts[c]);
      } else {
        values[c] = column.type == db::ColType::Real ? db::StageValue::of(1.0) : db::StageValue::of(qint64(0));
      }
    }
    stage.add(values.data());
  }
}

qint64 productCount(db::Database& database) {
  return database.rawSelectSingle(QStringLiteral("SELECT COUNT(*) AS n FROM productos")).read<qint64>("n");
}

class StagedWrites : public testsupport::HomeTest {
 protected:
  QString path() const { return QDir(home.documents()).filePath("staged.db"); }

  // Returns once another connection holds the file's write lock (a probe
  // connection that does not wait finds it taken), or once `stop` is true.
  void waitForAWriter(const std::function<bool()>& stop) {
    sqlite3* probe = nullptr;
    ASSERT_EQ(sqlite3_open(path().toUtf8().constData(), &probe), SQLITE_OK);
    while (!stop()) {
      if (sqlite3_exec(probe, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_BUSY) break;
      sqlite3_exec(probe, "ROLLBACK", nullptr, nullptr, nullptr);
      std::this_thread::yield();
    }
    sqlite3_close(probe);
  }
};

TEST_F(StagedWrites, ASaleCommittedWhileAWorkerGathersAndWritesAProductBatchIsStoredWhole) {
  constexpr int kRows = 10000;
  constexpr int kChunkRows = 500;
  // The UI thread's connection, which gives up on another connection's lock after 300 ms.
  db::AppDatabase ui(db::Connection::file(path()).withBusyTimeout(300ms));
  ui.ensureOpen();
  Events events;
  std::thread worker([&] {
    try {
      db::AppDatabase database(ui.connection().secondary());
      const db::TableSpec& products = db::ProductosColumns::decl();
      db::StagedUpsert stage(database, products);
      stage.gather([&] {
        addProducts(stage, kRows);
        // Held open until the UI thread's sale is done.
        events.add("gathering");
        events.waitFor("sale 1 done");
      });
      events.add("gathered");
      bool first = true;
      stage.apply(kChunkRows, [&](qint64 stored) {
        events.add(QStringLiteral("stored %1").arg(stored));
        if (first) {
          first = false;
          events.add("first chunk stored");  // and the worker goes on with the next ones
        }
      });
    } catch (const std::exception& e) {
      events.add(QStringLiteral("worker failed: ") + QString::fromUtf8(e.what()));
    }
    events.add("worker done");
  });
  const auto sale = [&](qint64 id) {
    try {
      commitSale(ui, id);
      events.add(QStringLiteral("sale %1 committed").arg(id));
    } catch (const std::exception& e) {
      events.add(QStringLiteral("sale %1 failed: %2").arg(id).arg(QString::fromUtf8(e.what())));
    }
    events.add(QStringLiteral("sale %1 done").arg(id));
  };
  events.waitFor("gathering");
  sale(1);
  events.waitFor("first chunk stored");
  waitForAWriter([&] { return events.all().contains("worker done"); });  // the worker writes its next chunk
  sale(2);
  worker.join();

  // The first sale went in while the worker's gathering transaction was
  // open; the second before the worker had written its last chunk.
  const QStringList all = events.all();
  SCOPED_TRACE(all.join(QStringLiteral(", ")).toStdString());
  ASSERT_TRUE(all.contains("sale 1 committed"));
  ASSERT_TRUE(all.contains("sale 2 committed"));
  EXPECT_LT(all.indexOf("gathering"), all.indexOf("sale 1 committed"));
  EXPECT_LT(all.indexOf("sale 1 committed"), all.indexOf("gathered"));
  EXPECT_LT(all.indexOf("sale 2 committed"), all.indexOf(QStringLiteral("stored %1").arg(kRows)));
  EXPECT_EQ(all.filter(QStringLiteral("failed")), QStringList());

  // Both sales whole, and every product.
  EXPECT_EQ(ui.select(ui.ventasp()).get().size(), 2u);
  EXPECT_EQ(ui.select(ui.ventasp1()).get().size(), 2u);
  EXPECT_EQ(ui.select(ui.ventasp2()).get().size(), 2u);
  EXPECT_EQ(productCount(ui), kRows);
}

// The worker's chunks are flushed by the worker, after its turn: a sale
// committed between two chunks flushes its own pages alone, not the log the
// worker filled before it (which made a sale's flush wait for megabytes).
TEST_F(StagedWrites, ASaleCommittedBetweenTwoChunksFlushesNoneOfTheWorkersLog) {
  testsupport::FlushWatch watch;
  db::AppDatabase ui(db::Connection::file(path()));
  ui.ensureOpen();
  Events events;
  std::thread worker([&] {
    try {
      db::AppDatabase database(ui.connection().secondary());
      db::StagedUpsert stage(database, db::ProductosColumns::decl());
      stage.gather([&] { addProducts(stage, 2000); });
      bool first = true;
      stage.apply(500, [&](qint64) {
        if (!std::exchange(first, false)) return;
        events.add("first chunk stored");
        events.waitFor("sale done");
      });
    } catch (const std::exception& e) {
      events.add(QStringLiteral("worker failed: ") + QString::fromUtf8(e.what()));
    }
  });
  events.waitFor("first chunk stored");
  watch.clear();
  commitSale(ui, 1);
  const std::vector<testsupport::FlushWatch::Sync> syncs = watch.syncs();
  events.add("sale done");
  worker.join();
  EXPECT_EQ(events.all().filter(QStringLiteral("failed")), QStringList());

  int saleFlushes = 0;
  for (const auto& sync : syncs) {
    if (sync.thread != std::this_thread::get_id() || !QByteArray::fromStdString(sync.file).endsWith("-wal")) continue;
    ++saleFlushes;
    EXPECT_GT(sync.ownBytes, 0);
    EXPECT_EQ(sync.othersBytes, 0) << "the sale's commit flushed pages the worker wrote";
  }
  EXPECT_EQ(saleFlushes, 1);
  EXPECT_EQ(productCount(ui), 2000);
}

// A flush of the worker's log that fails is told in the log: its commits
// are not on the disk until a later flush or checkpoint.
TEST_F(StagedWrites, AFailedFlushOfTheWorkersLogIsLogged) {
  testsupport::FlushWatch watch;
  db::AppDatabase ui(db::Connection::file(path()));
  ui.ensureOpen();
  db::AppDatabase worker(ui.connection().secondary());
  commitSale(worker, 1);
  EXPECT_FALSE(home.logged("registro de escritura"));
  watch.failSyncsOf("-wal");
  commitSale(worker, 2);
  watch.failSyncsOf("");
  EXPECT_TRUE(home.logged("[DB] No se pudo llevar al disco el registro de escritura"));
  EXPECT_EQ(ui.select(ui.ventasp()).get().size(), 2u);
}

// A step of a chunk that the test holds until the UI thread waits for its
// turn (a function of every connection opened meanwhile, called by a
// trigger of the worker's connection).
class HeldStep {
 public:
  explicit HeldStep(std::function<void()> hold) {
    holder() = std::move(hold);
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(&registerFunction));
  }
  ~HeldStep() {
    sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&registerFunction));
    holder() = nullptr;
  }

 private:
  static std::function<void()>& holder() {
    static std::function<void()> hold;
    return hold;
  }
  static int registerFunction(sqlite3* handle, const char**, const void*) {
    return sqlite3_create_function(
        handle, "vx_held_step", 0, SQLITE_UTF8, nullptr,
        [](sqlite3_context* context, int, sqlite3_value**) {
          if (holder()) holder()();
          sqlite3_result_null(context);
        },
        nullptr, nullptr);
  }
};

// A chunk as large as the whole batch still ends at its next step when a
// sale waits: the sale is stored before the batch's last row, not after it.
TEST_F(StagedWrites, AChunkAsLargeAsTheBatchGivesWayToASaleAtItsNextStep) {
  constexpr int kRows = 3000;
  // Waits as long as the chunk may take on a slow machine, so that a chunk
  // that does not give way shows in the order, not as a lock.
  db::AppDatabase ui(db::Connection::file(path()).withBusyTimeout(std::chrono::minutes(2)));
  ui.ensureOpen();
  Events events;
  std::atomic<db::Database*> writer{nullptr};
  bool held = false;
  HeldStep step([&] {
    // The first row written: the chunk's first step runs. Held until the
    // UI thread waits for its turn.
    if (std::exchange(held, true)) return;
    events.add("chunk begun");
    while (!writer.load()->foregroundWriterWaiting()) std::this_thread::yield();
  });
  std::vector<qint64> chunks;
  std::thread worker([&] {
    try {
      db::AppDatabase database(ui.connection().secondary());
      database.rawExecute(QStringLiteral("CREATE TEMP TRIGGER vx_held AFTER INSERT ON productos BEGIN SELECT vx_held_step(); END"));
      writer = &database;
      db::StagedUpsert stage(database, db::ProductosColumns::decl());
      stage.gather([&] { addProducts(stage, kRows); });
      stage.apply(kRows, [&](qint64 stored) { chunks.push_back(stored); });
    } catch (const std::exception& e) {
      events.add(QStringLiteral("worker failed: ") + QString::fromUtf8(e.what()));
    }
    events.add("worker done");
  });
  events.waitFor("chunk begun");
  qint64 storedAtSale = -1;
  ui.transaction([&] {
    commitSale(ui, 1);
    storedAtSale = productCount(ui);
  });
  worker.join();
  EXPECT_EQ(events.all().filter(QStringLiteral("failed")), QStringList());

  EXPECT_GT(storedAtSale, 0);  // the chunk's steps before the sale's wait
  EXPECT_LT(storedAtSale, kRows) << "the sale waited for the whole batch";
  ASSERT_FALSE(chunks.empty());
  EXPECT_EQ(chunks.front(), storedAtSale);
  EXPECT_EQ(chunks.back(), kRows);
  EXPECT_EQ(productCount(ui), kRows);
}

}  // namespace
