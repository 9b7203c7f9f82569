/*
 * Drives a till through random steps (adding lines, committing, parking, taking back, rewriting
 * the catalogue) and later judges from the stored rows alone whether a killed process left them
 * consistent. The steps leave marks in the data for this: a batch number in `descripcion`, a token
 * and line count in `notas`, a minute per download in `updated_at`. `brokenInvariants` reads those
 * marks back, so a change to how one is written needs the same change there. `seedCatalogue` has
 * to run first, since the stock check measures from the quantity it stores. With downloads, a
 * second thread stores products over its own connection while the calling thread sells and records
 * finished downloads.
 */
#include "crash_workload.h"

#include "backend/sync/catalogue_download.h"
#include "backend/sync/entity_store.h"
#include "db/app_database.h"
#include "db/company_parameters.h"
#include "db/errors.h"
#include "db/sync_schedule.h"
#include "pos/cart_controller.h"
#include "pos/checkout/sale_commit.h"
#include "pos/open_sale.h"
#include "pos/saved_carts.h"
#include "pos/till_products.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

#include <cmath>
#include <condition_variable>
#include <exception>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

namespace reliability {
namespace {

using Json = nlohmann::ordered_json;

// One company, till and login serve the seed, the work and the checks alike; the stock and
// saved-cart checks group rows without the company, which holds only while there is just one.
const QString kEmpresa = QStringLiteral("001");
const QString kCaja = QStringLiteral("001");
const QString kLogin = QStringLiteral("ana");
const QString kLista = QStringLiteral("01");
const QString kBodega = QStringLiteral("01");
// The zero point of the download stamps as well as the seed's time: download n is stamped n
// minutes later, and the checks divide by 60 to get n back.
const QDateTime kWhen = QDateTime(QDate(2024, 5, 1), QTime(9, 0));

struct Item {
  const char* code;
  double factor;
  double precio;
  bool taxed;
};
// Sold in boxes and in fractions of a box.
constexpr Item kItems[] = {
    {"P01", 1, 2.5, true}, {"P02", 12, 24, false}, {"P03", 6, 9, true},   {"P04", 1, 0.99, false},
    {"P05", 24, 48, true}, {"P06", 3, 7.5, false}, {"P07", 10, 15, true}, {"P08", 1, 120, false},
};
// Catalogue rows without a price: they only make the batches longer.
constexpr int kFillers = 40;

// The text that tells batches apart. Number 0 belongs to the seed, and `brokenInvariants` takes
// any other single text as proof that a batch was stored since.
QString lote(quint64 number) { return QStringLiteral("lote %1").arg(number); }

// One catalogue answer's records: every product, all with the same description.
Json catalogueRecords(quint64 number) {
  // 8 sold items and 40 fillers make 48 records. The codes start with P or F, never D, which keeps
  // them apart from the worker's downloads in the queries that filter on 'D%'.
  Json records = Json::array();
  auto add = [&](const QString& code, double factor, bool taxed) {
    records.push_back(db::Producto{.empresaId = kEmpresa, .producto = code, .descripcion = lote(number), .clase = "C",
                                   .marca = "M", .medida = "UNIDAD", .impuesto = taxed ? "S" : "N", .factor = factor,
                                   .estado = "A", .updatedAt = kWhen}
                          .toJson());
  };
  for (const Item& item : kItems) add(QString::fromLatin1(item.code), item.factor, item.taxed);
  for (int i = 0; i < kFillers; ++i) add(QStringLiteral("F%1").arg(i, 3, 10, QLatin1Char('0')), 1, false);
  return records;
}

// Stored as the download stores an answer: streamed, staged, written in chunks.
void storeCatalogue(db::AppDatabase& database, quint64 number) {
  const backend::TablaSyncConfig& config = backend::obtenerConfigTabla(QStringLiteral("Producto"));
  backend::EntityStore store(database, *config.declaration, config.aliases, config.endpoint);
  store.feed(Json{{"registros", catalogueRecords(number)}}.dump());
  store.finish();
}

// The downloads of the synchronisation's worker: products "D00000" ... of
// their own, all stamped with the download's time, a minute after the one
// before.
constexpr int kDownloadRows = 300;
// Download 3 is stamped 09:03. `newestDownloadStarted` and `brokenInvariants` invert this step of
// 60 seconds, so the three must change together.
QDateTime downloadStamp(int number) { return kWhen.addSecs(60LL * number); }

// The number of the newest download of which a row is stored (0: none).
int newestDownloadStarted(db::AppDatabase& database) {
  // MAX over no rows yields NULL; COALESCE turns it into 0, which stands for "no download yet"
  // below.
  const qint64 newest = database.rawSelectSingle(QStringLiteral("SELECT COALESCE(MAX(updated_at), 0) AS t FROM productos "
                                                                "WHERE producto LIKE 'D%'"))
                            .read<qint64>(QStringLiteral("t"));
  // A newest stamp of 09:03 is 180 seconds after `kWhen`, so download 3. One row is enough: a
  // download cut short by a kill counts as started.
  return newest == 0 ? 0 : int((newest - kWhen.toSecsSinceEpoch()) / 60);
}

// Each download uses the same 300 codes, D00000 to D00299, with a later stamp, so it replaces the
// rows of the one before instead of adding to them. The last-sync check relies on this when it
// expects exactly `kDownloadRows` rows.
void storeDownload(db::AppDatabase& database, int number, const std::function<void()>& afterChunk) {
  Json records = Json::array();
  for (int i = 0; i < kDownloadRows; ++i) {
    records.push_back(db::Producto{.empresaId = kEmpresa, .producto = QStringLiteral("D%1").arg(i, 5, 10, QLatin1Char('0')),
                                   .descripcion = QStringLiteral("descarga %1").arg(number), .clase = "D", .marca = "M",
                                   .medida = "UNIDAD", .impuesto = "N", .factor = 1, .estado = "A",
                                   .updatedAt = downloadStamp(number)}
                          .toJson());
  }
  const backend::TablaSyncConfig& config = backend::obtenerConfigTabla(QStringLiteral("Producto"));
  backend::EntityStore store(database, *config.declaration, config.aliases, config.endpoint);
  store.feed(Json{{"registros", records}}.dump());
  store.finish([&](qint64) { afterChunk(); });
}

// The work of one process, step by step.
class Work {
 public:
  // `catalogueBatches` false leaves the catalogue to others and turns that share of the steps into
  // added lines. `saleCommitted` may be left empty; it is tested before each call.
  Work(db::AppDatabase& database, std::uint32_t seed, bool catalogueBatches = true,
       std::function<void(qint64, int)> saleCommitted = {})
      : _db(database), _cart(database), _rng(seed), _seed(seed), _catalogueBatches(catalogueBatches),
        _saleCommitted(std::move(saleCommitted)) {
    _cart.fetchData();
  }

  // Out of 100 draws about 40 add lines, 20 commit, 12 park, 16 take back and 12 store a catalogue
  // batch. Without batches the draws from 88 up add lines too, making 52: a dice of 90 then sells
  // instead of rewriting products.
  void step() {
    const int dice = int(_rng() % 100);
    if (dice < 40 || (dice >= 88 && !_catalogueBatches)) {
      addLines();
    } else if (dice < 60) {
      commit();
    } else if (dice < 72) {
      park();
    } else if (dice < 88) {
      takeBack();
    } else {
      // Two 32-bit draws make a 64-bit number, so a batch hardly ever repeats an earlier text or
      // the seed's 0; a repeat would hide a half-written batch from the check.
      storeCatalogue(_db, (quint64(_rng()) << 32) | _rng());
    }
  }

 private:
  void addLines() {
    const int count = 1 + int(_rng() % 3);
    const db::ProductosTable& t = _db.productos();
    for (int i = 0; i < count; ++i) {
      const Item& item = kItems[_rng() % std::size(kItems)];
      // Read anew for each line, because a catalogue batch may have rewritten the product since
      // the last step.
      const auto row = _db.select(t).where(t.empresaId.eq(kEmpresa) && t.producto.eq(QString::fromLatin1(item.code)))
                           .getSingleOrNull();
      if (!row) continue;
      const pos::Product product = pos::TillProducts::build(_db, kEmpresa, *row, kLista, kBodega);
      const QString size = _rng() % 2 ? pos::Cart::fraccion() : pos::Cart::caja();
      _cart.agregarProductoAlCarrito(product, size, double(1 + _rng() % 3));
    }
    // The first line added may have opened a sale, so it gets its mark here, before a later step
    // can park it.
    stampOpenSale();
  }

  // Closes the open sale with cash, or with card and cash. A total that is zero, negative or not a
  // number makes the step do nothing.
  void commit() {
    _cart.fetchData();
    const double total = _cart._calculateFromDbOrCart();
    if (!(total > 0)) return;
    std::vector<pos::PaymentEntry> pagos;
    double entries = 0;
    // About one in three sales of 2 or more is split. The lower bound keeps the card entry at 1 or
    // above, as floor(total / 2) would be 0 for a total under 2.
    if (_rng() % 3 == 0 && total >= 2) {
      entries = std::floor(total / 2);
      pagos.push_back({QStringLiteral("TC"), QStringLiteral("Tarjeta"), entries});
    }
    // Cash covers the rest plus 0 to 4 extra, so that some sales give change: for a total of 25
    // with 12 by card, cash is between 13 and 17.
    const double cash = total - entries + double(_rng() % 5);
    const auto outcome = pos::SaleCommit::commit(_cart, {.pagos = pagos, .cash = cash, .total = total});
    if (outcome.result == pos::SaleCommit::Result::committed) {
      if (_saleCommitted) {
        // Counts the lines as stored, after the commit has returned, and reports at once. A kill
        // between commit and report leaves a stored sale nobody was told of, which `missingSales`
        // does not object to; reporting earlier could announce a sale that was never stored.
        const db::Ventasp1Table& l = _db.ventasp1();
        const auto lines = _db.select(l).where(l.empresaId.eq(kEmpresa) && l.id.eq(outcome.ventaId)).get();
        _saleCommitted(outcome.ventaId, int(lines.size()));
      }
      _cart.clearCart();
      _cart.fetchData();
    }
  }

  // Parks the open sale under a note such as "venta-7-3 n=2": the sale's mark and the number of
  // lines it had. `brokenInvariants` splits the note at " n=" and compares both parts with what is
  // stored.
  void park() {
    _cart.loadIfAbsent();
    const qsizetype lines = _cart.carts() ? qsizetype(_cart.carts()->size()) : 0;
    // Stamped before saving, because the mark is what later shows whether the parked sale is still
    // in `ventasp`.
    const QString token = stampOpenSale();
    pos::SavedCarts::guardar(_cart, _rng() % 2 == 0, QStringLiteral("%1 n=%2").arg(token).arg(lines));
  }

  // Picks one of the saved carts at random, or does nothing when there are none. The sale that is
  // open afterwards gets a mark if it has no note yet.
  void takeBack() {
    const auto options = pos::SavedCarts::opciones(_db, kEmpresa);
    if (options.empty()) return;
    pos::SavedCarts::recuperar(_cart, options[_rng() % options.size()].id);
    stampOpenSale();
  }

  // Marks the open sale with a text of its own (in `notas`, which selling
  // never writes), so that a parked copy of it can be told from it. Returns
  // the mark, empty when there is no open sale.
  QString stampOpenSale() {
    const auto open = pos::OpenSale::find(_db, kEmpresa, kCaja, kLogin);
    if (!open) return {};
    // An existing mark is kept, so a sale goes by one token however many steps touch it.
    if (open->notas && !open->notas->isEmpty()) return *open->notas;
    // The seed tells processes apart, since the counter starts again in each: the second mark
    // under seed 7 is "venta-7-2". A token used twice would make a parked cart look as if it were
    // still open.
    const QString token = QStringLiteral("venta-%1-%2").arg(_seed).arg(++_tokens);
    db::VentaspCompanion mark;
    mark.notas = std::optional<QString>(token);
    const db::VentaspTable& v = _db.ventasp();
    _db.update(v, v.empresaId.eq(kEmpresa) && v.id.eq(open->id), mark);
    return token;
  }

  db::AppDatabase& _db;
  pos::CartController _cart;
  std::mt19937 _rng;
  std::uint32_t _seed;
  bool _catalogueBatches;
  std::function<void(qint64, int)> _saleCommitted;
  int _tokens = 0;
};

// The statement must name its result `c` and yield one row.
qint64 count(db::AppDatabase& database, const char* sql, const std::vector<db::SqlValue>& args = {}) {
  return database.rawSelectSingle(QString::fromUtf8(sql), args).read<qint64>(QStringLiteral("c"));
}

}  // namespace

// Writes the till, user, payment forms, prices, stock and parameters in one transaction, then the
// products through the same store a download uses. Only the sold items get a price and a stock
// row; fillers have neither.
void seedCatalogue(db::AppDatabase& database) {
  database.transaction([&] {
    db::Caja till{.empresaId = kEmpresa, .caja = kCaja, .tipotrx = "FA", .bodega = kBodega, .porcentajeIva = 15,
                  .recargo = "R1", .tipoPrecio = kLista, .updatedAt = kWhen};
    database.upsert(database.cajas(), till.toCompanion());
    db::UsuariosCompanion user;
    user.login = kLogin;
    user.nombres = user.apellidos = user.pin = user.telefono = user.vendedor = user.supervisor = QStringLiteral("x");
    user.caja = kCaja;
    user.empresaId = kEmpresa;
    user.archivoImagen = qint64(0);
    user.updatedAt = kWhen;
    database.upsert(database.usuarios(), user);
    // TC is the code `commit()` puts on its card entry, so the two must stay the same.
    for (const auto& [codigo, indicador] : {std::pair{"EF", "E"}, std::pair{"TC", "T"}}) {
      db::FormasPagoData form{.empresaId = kEmpresa, .codigo = codigo, .descripcion = codigo, .indicador = indicador,
                              .estado = "A", .updatedAt = kWhen};
      database.upsert(database.formasPago(), form.toCompanion());
    }
    for (const Item& item : kItems) {
      const QString code = QString::fromLatin1(item.code);
      database.upsert(database.precios(), db::Precio{kEmpresa, code, kLista, "P", item.precio, 0.0, kWhen}.toCompanion());
      database.upsert(database.stock(), db::StockData{.empresaId = kEmpresa, .producto = code, .bodega = kBodega,
                                                      .existencia = kInitialStock, .updatedAt = kWhen}
                                            .toCompanion());
    }
    database.upsert(database.parametros(),
                    db::CompanyParameters::defaultRow(kEmpresa, Json::object(), QString(), QByteArray(""), kWhen));
    return 0;
  });
  // Batch 0, the one `catalogueRewritten` compares with.
  storeCatalogue(database, 0);
}

// The same seed gives the same draws, but what a step does also depends on what the database
// already holds, so a run repeats only from the same file.
void runWork(db::AppDatabase& database, std::uint32_t seed, int maxSteps, const std::function<void()>& afterStep) {
  Work work(database, seed);
  for (int i = 0; i < maxSteps; ++i) {
    work.step();
    afterStep();
  }
}

// Has no normal end: it runs until the process is killed or an exception leaves it, from a selling
// step or from the worker. `reports.tick` is called from both threads, possibly at the same time,
// and must allow that.
void runWorkWithDownloads(db::AppDatabase& database, std::uint32_t seed, const WorkReports& reports) {
  // Shared with the worker, which outlives this frame when the work fails.
  struct Shared {
    std::mutex lock;
    std::condition_variable progressed;
    // Only ever grows; the selling loop compares it with the count it saw last, so a chunk stored
    // while the till was busy is not lost.
    int chunks = 0;
    int stored = 0;  // the last download stored whole
    std::exception_ptr failure;
  };
  auto shared = std::make_shared<Shared>();
  // Starts past a download that a kill left half stored: with some rows of number 4 present, the
  // worker goes on with 5, whose stamp is newer than any row there.
  const int first = newestDownloadStarted(database) + 1;
  // The second connection is made here, on the calling thread, before the worker starts. The
  // reports are copied, since the detached thread may outlive the caller's.
  std::thread([shared, first, reports, connection = database.connection().secondary()] {
    try {
      db::AppDatabase own(connection);
      for (int number = first;; ++number) {
        storeDownload(own, number, [&] {
          {
            // Held only for the count: the notification and the report come after the release, so
            // a slow report never keeps the till waiting for the lock.
            std::lock_guard lock(shared->lock);
            ++shared->chunks;
          }
          shared->progressed.notify_all();
          reports.tick();
        });
        std::lock_guard lock(shared->lock);
        // Set only once `finish` has returned, thus after the last chunk was counted. The till may
        // see that chunk first and learn a round later that the download is whole.
        shared->stored = number;
      }
    } catch (...) {
      {
        // An exception leaving a thread's function would end the process through std::terminate,
        // so it is kept for the selling loop to rethrow.
        std::lock_guard lock(shared->lock);
        shared->failure = std::current_exception();
      }
      shared->progressed.notify_all();
    }
  }).detach();

  // One selling step for each chunk the worker stores: the till writes all
  // the time, and the worker's chunks, which give way to its writes, still
  // go on (a till writes every few seconds, not without a break).
  Work work(database, seed, false, reports.saleCommitted);
  int recorded = 0;
  int chunksSeen = 0;
  for (;;) {
    work.step();
    int stored = 0;
    {
      std::unique_lock lock(shared->lock);
      // Returns at once when chunks arrived during the step. A failure also ends the wait,
      // otherwise a dead worker would leave the till waiting for good.
      shared->progressed.wait(lock, [&] { return shared->failure || shared->chunks > chunksSeen; });
      if (shared->failure) std::rethrow_exception(shared->failure);
      // Chunks that piled up count as one: after seeing 4 and then 7, the next wait needs an 8th,
      // and the till does not make up the steps between.
      chunksSeen = shared->chunks;
      stored = shared->stored;
    }
    // A download stored whole: the cycle's time recorded on the UI thread.
    if (stored > recorded) {
      // Recorded after the rows are stored, never before: a kill in between leaves an older time
      // beside newer rows, which the check accepts, while the other order could name rows that do
      // not exist. If several downloads finished meanwhile, only the newest is recorded.
      db::SyncSchedule::recordSync(database, kEmpresa, downloadStamp(stored));
      recorded = stored;
    }
    reports.tick();
  }
}

// Looks up each reported sale: it must exist, be closed (status C) and have as many lines as
// reported. Stored sales that were not reported are left alone.
QStringList missingSales(db::AppDatabase& database, const std::map<qint64, int>& committed) {
  QStringList missing;
  const db::VentaspTable& v = database.ventasp();
  for (const auto& [id, lines] : committed) {
    const auto sale = database.select(v).where(v.empresaId.eq(kEmpresa) && v.id.eq(id)).getSingleOrNull();
    const qint64 stored = count(database, "SELECT COUNT(*) AS c FROM ventasp1 WHERE empresa_id = ? AND id = ?", {kEmpresa, id});
    if (!sale || sale->status != QLatin1String("C") || stored != lines) {
      missing << QStringLiteral("sale %1 reported committed with %2 lines: %3, %4 lines stored")
                     .arg(id).arg(lines).arg(sale ? "status " + sale->status : QStringLiteral("not stored")).arg(stored);
    }
  }
  return missing;
}

// Gathers every broken rule as a text rather than stopping at the first; an empty list means they
// all hold. `done` may be null, and is filled even when something is broken.
QStringList brokenInvariants(db::AppDatabase& database, WorkDone* done) {
  QStringList broken;
  QStringList integrity;
  // SQLite answers with the single row "ok" when the file is whole, and otherwise with one row per
  // problem, so the whole list is compared.
  for (const db::ResultRow& row : database.rawSelect(QStringLiteral("PRAGMA integrity_check"))) {
    integrity << row.read<QString>(QStringLiteral("integrity_check"));
  }
  if (integrity != QStringList{QStringLiteral("ok")}) broken << QStringLiteral("integrity_check: ") + integrity.join(u' ');
  // Skipped when the search table does not exist. The check command returns no row for a mismatch
  // but fails, so the caught error is itself the finding.
  if (count(database, "SELECT COUNT(*) AS c FROM sqlite_master WHERE name = 'productos_busqueda'") != 0) {
    try {
      // Its index against itself and against the texts of `productos`.
      database.rawExecute(QStringLiteral("INSERT INTO productos_busqueda(productos_busqueda, rank) VALUES('integrity-check', 1)"));
    } catch (const db::DbError& e) {
      broken << QStringLiteral("search table: ") + QString::fromUtf8(e.what());
    }
  }

  // Sales: open or closed; lines and payments only under their sale, payments only once it is closed.
  if (count(database, "SELECT COUNT(*) AS c FROM ventasp WHERE status NOT IN ('A', 'C')") != 0) {
    broken << QStringLiteral("a sale neither open nor closed");
  }
  // One open sale is normal, left by a kill between adding lines and closing; the single login
  // must never have a second.
  if (count(database, "SELECT COUNT(*) AS c FROM ventasp WHERE status = 'A'") > 1) broken << QStringLiteral("two open sales");
  if (count(database, "SELECT COUNT(*) AS c FROM ventasp1 l WHERE NOT EXISTS (SELECT 1 FROM ventasp v WHERE "
                      "v.empresa_id = l.empresa_id AND v.id = l.id)") != 0) {
    broken << QStringLiteral("sale lines without their sale");
  }
  if (count(database, "SELECT COUNT(*) AS c FROM ventasp2 p WHERE NOT EXISTS (SELECT 1 FROM ventasp v WHERE "
                      "v.empresa_id = p.empresa_id AND v.id = p.id AND v.status = 'C')") != 0) {
    broken << QStringLiteral("payments of a sale that is not closed");
  }

  // Closed sales: paid in full, and their stock moved once.
  const db::VentaspTable& v = database.ventasp();
  const db::Ventasp1Table& l = database.ventasp1();
  const db::Ventasp2Table& p = database.ventasp2();
  // Keyed by product alone, which is enough because the seed stocks a single warehouse.
  std::map<QString, double> sold;
  const auto closed = database.select(v).where(v.status.eq(QStringLiteral("C"))).getAllOrFail();
  for (const db::VentaspData& sale : closed) {
    const auto payments = database.select(p).where(p.empresaId.eq(sale.empresaId) && p.id.eq(sale.id)).getAllOrFail();
    double paid = 0;
    for (const db::Ventasp2Data& payment : payments) paid += payment.monto;
    // With net 25, 12 by card and 16 in cash, the change is 3 and 28 - 3 - 25 gives 0. Half a cent
    // is allowed for rounding in doubles. A closed sale without payments is broken whatever its
    // net.
    if (payments.empty() || std::fabs(paid - sale.cambio - sale.neto) > 0.005) {
      broken << QStringLiteral("sale %1: paid %2, change %3, net %4").arg(sale.id).arg(paid).arg(sale.cambio).arg(sale.neto);
    }
    for (const db::Ventasp1Data& line : database.select(l).where(l.empresaId.eq(sale.empresaId) && l.id.eq(sale.id)).getAllOrFail()) {
      sold[line.producto] += pos::SaleCommit::stockQuantity(database, sale.empresaId, line);
    }
  }
  for (const db::StockData& stock : database.select(database.stock()).getAllOrFail()) {
    const double moved = kInitialStock - stock.existencia;
    // A product never sold gets 0 from the map, so its stock must not have moved at all. Stock
    // moved twice, or moved for a sale that was not closed, shows up as a difference.
    if (std::fabs(moved - sold[stock.producto]) > 1e-6) {
      broken << QStringLiteral("stock of %1 moved %2 for %3 sold").arg(stock.producto).arg(moved).arg(sold[stock.producto]);
    }
  }

  // Saved carts: every line there, one state, and the sale they were parked from gone.
  struct Saved {
    int lines = 0;
    QSet<QString> states;
    QString notas;
  };
  std::map<qint64, Saved> saved;
  for (const db::CarttempData& row : database.select(database.carttemp()).getAllOrFail()) {
    // `carttemp` holds one row per line, repeating status and note; rows with the same id make up
    // one cart.
    Saved& cart = saved[row.id];
    ++cart.lines;
    cart.states << row.status.value_or(QString());
    cart.notas = row.notas.value_or(QString());
  }
  int takenBack = 0;
  for (const auto& [id, cart] : saved) {
    // "venta-7-3 n=2" gives the token "venta-7-3" and 2 lines. A note without a count reads as 0
    // lines and is reported, since a cart found here has at least one row.
    const QString token = cart.notas.section(QStringLiteral(" n="), 0, 0);
    const int lines = cart.notas.section(QStringLiteral(" n="), 1).toInt();
    if (cart.lines != lines || cart.states.size() != 1) {
      broken << QStringLiteral("saved cart %1: %2 of %3 lines, states %4")
                    .arg(id).arg(cart.lines).arg(lines).arg(QStringList(cart.states.values()).join(u','));
    }
    // Parking must store the cart and remove the sale together; the mark found in both places
    // means only half of it was done. A cart without a token has nothing to look for.
    if (!token.isEmpty() && count(database, "SELECT COUNT(*) AS c FROM ventasp WHERE notas = ?", {token}) != 0) {
      broken << QStringLiteral("saved cart %1 still open as a sale").arg(id);
    }
    if (cart.states.contains(QString::fromLatin1(pos::SavedCarts::kTakenBack))) ++takenBack;
  }

  // Catalogue batches: all of one or none of it.
  const auto lotes = database.rawSelect(QStringLiteral("SELECT DISTINCT descripcion FROM productos WHERE producto NOT LIKE 'D%'"));
  // A batch stored in part leaves two texts, and an empty catalogue none; both are reported.
  if (lotes.size() != 1) broken << QStringLiteral("products of %1 different batches").arg(lotes.size());

  // Downloads: the last-sync time names only a download whose rows are all
  // stored (by it or by a later one, which a kill may have left partly stored).
  int recorded = 0;
  // No time, or one earlier than the first download's, counts as nothing recorded.
  if (const auto last = db::SyncSchedule::readLastSync(database, kEmpresa); last && *last >= downloadStamp(1)) {
    recorded = int(kWhen.secsTo(*last) / 60);
    // "At or after" lets a later download be half stored: with 5 recorded and 100 rows of 6
    // written, 200 rows still carry 5 and the sum is 300. Counting only stamp 5 would report a
    // fault that is none.
    const qint64 stored = count(database, "SELECT COUNT(*) AS c FROM productos WHERE producto LIKE 'D%' AND updated_at >= ?",
                                {last->toSecsSinceEpoch()});
    if (stored != kDownloadRows) {
      broken << QStringLiteral("the last-sync time names download %1, of which %2 of %3 rows are stored")
                    .arg(recorded).arg(stored).arg(kDownloadRows);
    }
  }

  if (done) {
    done->closedSales = int(closed.size());
    done->savedCarts = int(saved.size());
    done->cartsTakenBack = takenBack;
    done->downloadsRecorded = recorded;
    // The size is tested first because `front()` needs a row, and with mixed batches no single
    // text could answer the question.
    done->catalogueRewritten =
        lotes.size() == 1 && lotes.front().read<QString>(QStringLiteral("descripcion")) != lote(0);
  }
  return broken;
}

}  // namespace reliability
