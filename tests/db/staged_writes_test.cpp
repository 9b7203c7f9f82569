// A worker's connection writing a large batch beside the UI thread's: the
// rows are gathered without a lock on the file, and the chunks written from
// them give way to a sale of the UI thread.
#include "db_test_support.h"

#include "db/staged_upsert.h"

#include <QDir>

#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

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
        std::vector<std::string> texts(products.columns.size());
        std::vector<db::StageValue> values(products.columns.size());
        for (int i = 0; i < kRows; ++i) {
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
  EXPECT_EQ(ui.rawSelectSingle(QStringLiteral("SELECT COUNT(*) AS n FROM productos")).read<qint64>("n"), kRows);
}

}  // namespace
