// A large catalogue answer is read and written on the synchronisation's worker
// in chunks: the catalogue changes only once the whole answer is in, and a sale
// committed on the UI thread while the chunks are written goes in between two
// of them and is stored whole. While the worker is busy, the answer waits on
// the line, not in the worker's queue.
#include "chunked_server.h"
#include "sync_fixture.h"

#include "backend/http_client_provider.h"
#include "backend/sync/catalogue_download.h"
#include "backend/sync/entity_store.h"
#include "backend/sync/worker_backlog.h"
#include "backend/sync/sync_store.h"
#include "support/run_task.h"
#include "support/worker_hold.h"

#include <gtest/gtest.h>

#include <thread>

namespace synctest {
namespace {

using fakebackend::Reply;

using testsupport::WorkerHold;

class CatalogueStreaming : public SyncFixture {
 protected:
  static fakebackend::Json products(int count, const QString& descripcion) {
    const QDateTime now = QDateTime::currentDateTime();
    fakebackend::Json all = fakebackend::Json::array();
    for (int i = 0; i < count; ++i) {
      all.push_back(db::Producto{.empresaId = "001", .producto = QStringLiteral("P%1").arg(i, 6, 10, QChar('0')),
                                 .descripcion = descripcion, .clase = "A", .estado = "A", .updatedAt = now}
                        .toJson());
    }
    return all;
  }
  QStringList descriptions() {
    QStringList out;
    for (const auto& row : database->rawSelect("SELECT DISTINCT descripcion FROM productos ORDER BY 1")) {
      out << row.read<QString>("descripcion");
    }
    return out;
  }
  qint64 productCount() { return database->rawSelectSingle("SELECT COUNT(*) AS n FROM productos").read<qint64>("n"); }

  // Downloads the products alone, as the cycle does.
  void downloadProducts(backend::CatalogueDownload& download) {
    testsupport::runTask(download.syncTabla(std::nullopt, backend::obtenerConfigTabla("Producto")), 60000);
  }
};

TEST_F(CatalogueStreaming, ADownloadThatBreaksOffLeavesTheCatalogueAsItWas) {
  // Stored before: 50 products of an earlier download.
  routes->setRecords("productos", products(50, "antes"));
  backend::SyncStore store(*database);
  backend::CatalogueDownload download(*http, store, [] {});
  downloadProducts(download);
  ASSERT_EQ(productCount(), 50);

  // Far more than a chunk, broken off half-way: by the connection, or by the JSON.
  const std::string body = fakebackend::Json{{"success", true}, {"registros", products(3 * backend::EntityStore::kChunkRows, "después")}}.dump();
  Reply cut;
  cut.body = body;
  cut.closeMidway = true;
  Reply broken;
  const size_t between = body.find("},{", body.size() / 2) + 1;  // between two records
  broken.body = body.substr(0, between) + "garbage" + body.substr(between);
  for (const Reply& reply : {cut, broken}) {
    routes->setCatalogueReply("productos", reply);
    EXPECT_ANY_THROW(downloadProducts(download));
    EXPECT_EQ(productCount(), 50);
    EXPECT_EQ(descriptions(), QStringList{"antes"});
  }
  // The next whole answer goes in.
  routes->setRecords("productos", products(3 * backend::EntityStore::kChunkRows, "después"));
  downloadProducts(download);
  EXPECT_EQ(productCount(), 3 * backend::EntityStore::kChunkRows);
  EXPECT_EQ(descriptions(), QStringList{"después"});
}

TEST_F(CatalogueStreaming, ASaleCommittedWhileTheDownloadWritesIsStoredWhole) {
  const int count = 4 * backend::EntityStore::kChunkRows;
  routes->setRecords("productos", products(count, "nuevo"));
  db::StockData stock{.empresaId = "001", .producto = "P000001", .bodega = "01", .existencia = 10,
                      .updatedAt = QDateTime::currentDateTime()};
  database->upsert(database->stock(), stock.toCompanion());

  backend::SyncStore store(*database);
  backend::CatalogueDownload download(*http, store, [] {});
  std::vector<qint64> chunks;
  bool saleStored = false;
  qint64 productsWhenSold = -1;
  download.setChunkStored([&](const QString&, qint64 rows) {
    chunks.push_back(rows);
    if (saleStored) return;
    // A sale as the checkout commits it, on the UI thread's own connection,
    // while the worker goes on writing the next chunks.
    database->transaction([&] {
      addClosedSale("001", 1);
      database->rawExecute("UPDATE stock SET existencia = existencia - 2 WHERE empresa_id = '001' AND producto = 'P000001'");
      productsWhenSold = productCount();
    });
    saleStored = true;
  });
  downloadProducts(download);

  ASSERT_TRUE(saleStored);
  // The sale went in between two chunks: the worker gave way to it rather
  // than write its next chunks first.
  EXPECT_GE(productsWhenSold, chunks.front());
  EXPECT_LT(productsWhenSold, count);
  EXPECT_GT(chunks.size(), 1u);
  EXPECT_EQ(chunks.back(), count);
  EXPECT_EQ(productCount(), count);
  EXPECT_EQ(sale("001", 1).neto, 12.5);
  EXPECT_EQ(database->select(database->ventasp1()).get().size(), 1u);
  EXPECT_EQ(database->select(database->ventasp2()).get().size(), 1u);
  EXPECT_EQ(database->rawSelectSingle("SELECT existencia FROM stock WHERE producto = 'P000001'").read<double>("existencia"),
            8.0);
}

// With the worker busy, a few pieces of the answer wait for it and the rest
// waits on the line: the server cannot send much of a large answer. Once the
// worker is free, the whole answer is stored.
TEST_F(CatalogueStreaming, ABusyWorkerHoldsTheReadingAndTheWholeAnswerIsStoredOnceItIsFree) {
  const int count = 2000;
  const Json records = products(count, "nuevo");
  // A large answer that is cheap to read: blanks between two records.
  std::string body = R"({"success":true,"registros":[)";
  for (int i = 0; i < count; ++i) {
    if (i > 0) body += ',';
    if (i == count / 2) body += std::string(64 * 1024 * 1024, ' ');
    body += records[size_t(i)].dump();
  }
  body += "]}";
  backendtest::ChunkedServer server(std::move(body));
  backend::HttpClient client(backend::createBaseOptions(server.origin(), backend::Millis(20000)));
  backend::SyncStore store(*database);
  backend::CatalogueDownload download(client, store, [] {});
  WorkerHold hold(store.worker());

  bool finished = false;
  std::exception_ptr failure;
  const auto run = [](QCoro::Task<void> task, bool& done, std::exception_ptr& error) -> QCoro::Task<void> {
    try {
      co_await std::move(task);
    } catch (...) {
      error = std::current_exception();
    }
    done = true;
  };
  const std::optional<QDateTime> full;
  auto running = run(download.syncTabla(full, backend::obtenerConfigTabla("Producto")), finished, failure);

  backendtest::waitForStall(server, 1500);
  EXPECT_FALSE(finished);
  EXPECT_LT(server.sent(), server.size() / 2) << "the answer piled up for the worker";
  EXPECT_EQ(productCount(), 0);

  hold.release();
  ASSERT_TRUE(testsupport::waitUntil([&] { return finished; }, 120000));
  if (failure) std::rethrow_exception(failure);
  EXPECT_EQ(productCount(), count);
}

// A full backlog gets room again whether the worker takes its pieces up or
// drops them (it ends with them waiting): the reader hears it once, on its
// own thread, and not at all once it no longer listens.
TEST_F(CatalogueStreaming, AFullBacklogGetsRoomWhenItsPiecesAreTakenUpOrDropped) {
  for (const bool dropped : {false, true}) {
    SCOPED_TRACE(dropped ? "dropped" : "taken up");
    auto worker = std::make_unique<db::DatabaseWorker>(*database);
    auto hold = std::make_unique<WorkerHold>(*worker);
    backend::WorkerBacklog backlog;
    int resumed = 0;
    const auto uiThread = std::this_thread::get_id();
    backlog.whenReady([&] {
      EXPECT_EQ(std::this_thread::get_id(), uiThread);
      ++resumed;
    });
    for (int i = 0; i < backend::WorkerBacklog::kMaxWaiting; ++i) {
      worker->run([place = backlog.take()](db::AppDatabase&) { return true; });
    }
    EXPECT_TRUE(backlog.full());
    if (dropped) {
      // The worker ends while held: its waiting jobs are dropped.
      std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        hold->release();
      });
      worker.reset();
      opener.join();
    } else {
      hold->release();
    }
    EXPECT_TRUE(testsupport::waitUntil([&] { return resumed > 0; }));
    testsupport::waitUntil([] { return false; }, 50);
    EXPECT_EQ(resumed, 1);
    EXPECT_EQ(backlog.pending(), 0);

    backlog.whenReady({});
    std::vector<backend::WorkerBacklog::Place> places;
    for (int i = 0; i < backend::WorkerBacklog::kMaxWaiting; ++i) places.push_back(backlog.take());
    places.clear();
    testsupport::waitUntil([] { return false; }, 50);
    EXPECT_EQ(resumed, 1);
    worker.reset();
  }
}

// What a waiting job holds (a download's store, whose statements belong to
// the worker's connection) goes on the worker's thread when the worker ends,
// before that connection closes, never on the thread that ends the worker.
TEST_F(CatalogueStreaming, WhatAWaitingJobHoldsGoesOnTheWorkerBeforeItsConnectionWhenTheWorkerEnds) {
  auto worker = std::make_unique<db::DatabaseWorker>(*database);
  auto ran = worker->run([](db::AppDatabase&) { return std::this_thread::get_id(); });
  ran.waitForFinished();
  const std::thread::id workerThread = *ran.result();

  struct Held {
    std::thread::id* goneOn = nullptr;
    ~Held() { *goneOn = std::this_thread::get_id(); }
  };
  std::thread::id goneOn;
  auto hold = std::make_unique<WorkerHold>(*worker);
  {
    auto held = std::make_shared<Held>();
    held->goneOn = &goneOn;
    worker->run([held](db::AppDatabase&) { return true; });
  }
  // The worker ends while held (whichever comes first, the end or the
  // release, the job is dropped or run on the worker).
  std::thread opener([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    hold->release();
  });
  worker.reset();
  opener.join();
  EXPECT_EQ(goneOn, workerThread);
}

}  // namespace
}  // namespace synctest
