// A large catalogue answer is read and written on the synchronisation's worker
// in chunks: the catalogue changes only once the whole answer is in, and a sale
// committed on the UI thread while the chunks are written goes in between two
// of them and is stored whole.
#include "sync_fixture.h"

#include "backend/sync/catalogue_download.h"
#include "backend/sync/entity_store.h"
#include "backend/sync/sync_store.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace synctest {
namespace {

using fakebackend::Reply;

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

}  // namespace
}  // namespace synctest
