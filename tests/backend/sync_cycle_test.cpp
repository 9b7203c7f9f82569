// One synchronisation cycle over real HTTP against the fake back end.
#include "sync_fixture.h"

#include "backend/http_client_provider.h"
#include "backend/sync/catalogue_download.h"
#include "backend/sync/date_text.h"
#include "backend/sync/record_stream.h"
#include "backend/sync/sync_events.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace synctest {
namespace {

using fakebackend::Reply;

// Built from the fake back end's own list and kept in its order. The tests compare whole request
// lists with it, so they check the order of the downloads too; kEndpoints.mid(0, i + 1) is what a
// cycle that stops at entity i should have asked for.
const QStringList kEndpoints = [] {
  QStringList list;
  for (const char* e : fakebackend::kCatalogueEndpoints) list << QString::fromUtf8(e);
  return list;
}();

// Cuts the prefix off by its length, 18 characters, so "/CatalogosService/precios" gives
// "precios". The path must start with that prefix: the text is not compared, and a shorter path
// makes substr throw std::out_of_range. Repeated requests stay in the list as repeated names,
// which the tests on repeats count on.
QStringList endpointsOf(const std::vector<fakebackend::LoggedRequest>& requests) {
  QStringList names;
  for (const auto& r : requests) names << QString::fromStdString(r.path.substr(std::string("/CatalogosService/").size()));
  return names;
}

class SyncCycle : public SyncFixture {};

TEST_F(SyncCycle, FirstCycleDownloadsEverythingThenTheNextSendsTheStamp) {
  serveSmallCatalogue("001");
  // The image number "7" matches the product's archivoImagen below. The length is given because
  // these are raw bytes, not text.
  routes->setImage("7", std::string("\x89PNG", 4));
  auto product = fakebackend::Json::array({db::Producto{.empresaId = "001", .producto = "P1", .archivoImagen = 7,
                                                        .updatedAt = QDateTime::currentDateTime()}
                                               .toJson()});
  routes->setRecords("productos", product);

  // Cut to the whole second, so that a stamp kept in whole seconds still passes before <= *last: a
  // cycle begun at 10:00:00.700 may read back as 10:00:00.
  const QDateTime before = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch());
  runCycle();
  const QDateTime after = QDateTime::currentDateTime();
  auto requests = catalogueRequests();
  EXPECT_EQ(endpointsOf(requests), kEndpoints);
  // A request without time_stamp asks for the whole entity. Here that follows from the empty local
  // catalogue, as the log line below says.
  for (const auto& r : requests) EXPECT_FALSE(r.query.count("time_stamp")) << r.path;
  EXPECT_TRUE(home.logged("Catálogo local incompleto/vacío. Se forzará sync completa."));
  EXPECT_TRUE(home.logged("[SYNC SERVICE] Sincronización COMPLETA y fecha actualizada"));
  // Stored rows, and the product image under its number.
  EXPECT_EQ(database->select(database->productos()).get().size(), 1u);
  EXPECT_EQ(database->select(database->clientes()).get().size(), 1u);
  const auto images = database->select(database->archivo()).get();
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].id, "7");
  EXPECT_EQ(images[0].imagenBlob, QByteArray("\x89PNG", 4));

  const std::optional<QDateTime> last = service->getLastSyncTime();
  ASSERT_TRUE(last);
  EXPECT_TRUE(before <= *last && *last <= after) << last->toString(Qt::ISODate).toStdString();  // the cycle's own start

  // Without this, catalogueRequests() would still hold the first cycle's requests and the count
  // below would take in both cycles.
  fake.clearLog();
  runCycle();
  requests = catalogueRequests();
  ASSERT_EQ(requests.size(), 17u);
  for (const auto& r : requests) {
    // The second cycle must send the stamp the first one stored. It is compared with last, read
    // before runCycle(), because by now the stored value may already be the second cycle's.
    EXPECT_EQ(r.param("time_stamp"), backend::syncStampText(*last).toStdString()) << r.path;
  }
}

TEST_F(SyncCycle, LastSyncTimeReadsSecondsMillisecondsAndDateTexts) {
  struct Case {
    const char* stored;  // an SQL literal
    std::optional<QDateTime> expected;
  };
  // 1714557600 is 2024-05-01 10:00:00 in UTC. The date texts in the table mean 10:00 in local
  // time, so they have an expected value of their own and equal this one only where local time is
  // UTC.
  const QDateTime may = QDateTime::fromSecsSinceEpoch(1714557600);
  const Case cases[] = {
      {"1714557600", may},
      {"1714557600000", may},
      {"'  1714557600  '", may},
      // A legacy date text is local time.
      {"'2024-05-01 10:00:00'", QDateTime(QDate(2024, 5, 1), QTime(10, 0))},
      {"'2024-05-01T10:00:00'", QDateTime(QDate(2024, 5, 1), QTime(10, 0))},
      {"''", std::nullopt},
      {"'ayer'", std::nullopt},
  };
  for (const Case& c : cases) {
    // The stored text goes into the statement as it stands, so the quotes written in the table
    // decide whether the database is given a number or a text.
    database->rawExecute(QStringLiteral("UPDATE parametros SET updated_sync = %1 WHERE empresa = '001'").arg(c.stored));
    EXPECT_EQ(service->getLastSyncTime(), c.expected) << c.stored;
  }
  // One line for the whole table: 'ayer' is reported, while the empty text counts as no stamp and
  // is not worth a line.
  EXPECT_EQ(home.logLines().filter("updated_sync en formato no soportado").size(), 1)
      << home.logLines().join('\n').toStdString();  // logged once, where it is read
  EXPECT_TRUE(home.logged("[SYNC SERVICE] updated_sync en formato no soportado: ayer"));

  // The year-2000 text becomes milliseconds below 10^12, read back as seconds
  // far ahead: the next cycle downloads everything.
  database->rawExecute(QStringLiteral("UPDATE parametros SET updated_sync = '2000-01-01 00:00:00'"));
  const std::optional<QDateTime> y2k = service->getLastSyncTime();
  ASSERT_TRUE(y2k);
  // Midnight of 2000-01-01 in UTC is 946684800 s, or 946684800000 ms. That is under 10^12, so it
  // is taken for seconds, about 30 000 years after 1970, which lands near the year 31 969. The
  // local time zone shifts this by hours at most.
  EXPECT_GT(y2k->date().year(), 30000);
  // The local catalogue has to be complete here. Otherwise the cycle would download everything for
  // that reason, and the test would not show that the stamp in the future is what forces it.
  addLocalCatalogue("001");
  // Written again after the catalogue is added, so that the cycle meets this value whatever that
  // call left in the row.
  database->rawExecute(QStringLiteral("UPDATE parametros SET updated_sync = '2000-01-01 00:00:00'"));
  runCycle();
  EXPECT_TRUE(home.logged("updatedSync inválido/futuro"));
  for (const auto& r : catalogueRequests()) EXPECT_FALSE(r.query.count("time_stamp"));
}

TEST_F(SyncCycle, MissingPeriodsAreSkippedAndTheStampAdvances) {
  addLocalCatalogue("001");
  routes->setCatalogueReply("periodos", Reply::json(fakebackend::Json{{"message", "no existe"}}, 404));
  runCycle();
  // The whole list, periodos and those after it included: a 404 for this optional table does not
  // end the downloads, unlike the 500 for precios in the next test.
  EXPECT_EQ(endpointsOf(catalogueRequests()), kEndpoints);
  EXPECT_TRUE(home.logged("[SYNC SERVICE] Tabla opcional Periodo no disponible (404). Se continúa con la siguiente."));
  EXPECT_TRUE(home.logged("Sincronización COMPLETA"));
  EXPECT_NE(storedUpdatedSync("001"), QString::number(QDateTime(QDate(2000, 1, 1), QTime(0, 0)).toSecsSinceEpoch()));
}

TEST_F(SyncCycle, AFailedEntityStopsTheDownloadsButNotTheUploads) {
  addLocalCatalogue("001");
  // A known stamp, long past, so that the check on updated_sync below can tell an untouched value
  // from one the cycle wrote.
  const QDateTime before(QDate(2025, 1, 10), QTime(8, 0));
  addCompany("001", before);
  addClosedSale("001", 1);
  routes->setCatalogueReply("precios", Reply::json(fakebackend::Json{{"message", "boom"}}, 500));
  runCycle();
  // The list ends with precios itself: the failed entity was asked for once and nothing after it
  // was requested.
  EXPECT_EQ(endpointsOf(catalogueRequests()), kEndpoints.mid(0, kEndpoints.indexOf("precios") + 1));
  EXPECT_EQ(fake.requestsTo(fakebackend::kSaleUploadPath).size(), 1u);
  // The sale goes from "P" to "E", so it was uploaded although the downloads had stopped.
  EXPECT_EQ(sale("001", 1).estado, "E");
  EXPECT_TRUE(home.logged("Sincronización INCOMPLETA, fecha NO actualizada"));
  // The old stamp has to stay. If it moved on, the next cycle would ask only for later changes and
  // miss those of precios and of the entities after it.
  EXPECT_EQ(storedUpdatedSync("001"), QString::number(before.toSecsSinceEpoch()));
  // A 2xx answer other than 200 fails the entity too.
  fake.clearLog();
  // The body is well formed with an empty record list, so the status is the one thing that can
  // fail the entity. This reply takes the place of the 500 set above.
  routes->setCatalogueReply("precios", Reply::json(fakebackend::Json{{"registros", fakebackend::Json::array()}}, 203));
  runCycle();
  EXPECT_EQ(endpointsOf(catalogueRequests()).last(), "precios");
  EXPECT_TRUE(home.logged("Error status en precios: 203"));
}

// A back end that sends a catalogue a byte at a time, each well within the
// receive time-out, holds the cycle no longer than the slowest rate allows:
// the entity fails as a silent one does (repeated, then logged the same),
// and the sales still go up. The rate's window is as long as the receive
// time-out (a large entity's is minutes), so the trickled entity's is short.
TEST_F(SyncCycle, ACatalogueThatTricklesEndsLikeASilentOneAndTheSalesStillGoUp) {
  // Both tests in this file that expect a request to be repeated install these interceptors first;
  // the 500 for precios above, without them, is asked for once.
  backend::configureCommonInterceptors(*http, backend::SessionHeaderHook::Identity::KeepWhenMissing);
  // Goes in at the front, ahead of the interceptors just installed, and gives bodegas a receive
  // time-out of 1000 ms.
  http->interceptors().insert(http->interceptors().begin(),
                              std::make_shared<ReceiveTimeoutOf>(QStringLiteral("bodegas"), backend::Millis(1000)));
  // Every request of the cycle has it; the others end far sooner.
  http->options().minimumRate = {4096, backend::Millis(1000)};
  addLocalCatalogue("001");
  addClosedSale("001", 1);
  routes->setCatalogueReply(
      "bodegas", Reply{200, "{\"registros\":[", fakebackend::kJsonContentType}.trickled(std::chrono::milliseconds(20)));
  runCycle();
  // The slice already ends with bodegas, and the two names added make three requests: the first
  // and two repeats. No later entity follows.
  EXPECT_EQ(endpointsOf(catalogueRequests()), QStringList(kEndpoints.mid(0, kEndpoints.indexOf("bodegas") + 1))
                                                  << "bodegas" << "bodegas");
  // The slow answer is logged as a receiveTimeout, the same kind of failure as a back end that
  // falls silent.
  EXPECT_TRUE(home.logged("[SYNC SERVICE] Error HTTP en Bodega: HttpFailure [receiveTimeout]: Tiempo de recepción agotado"));
  EXPECT_EQ(sale("001", 1).estado, "E");
  EXPECT_TRUE(home.logged("Sincronización INCOMPLETA, fecha NO actualizada"));
}

// A record longer than any real one fails its entity as soon as that much
// of it has come, and no more of the answer is read: a back end that goes on
// sending it holds the cycle no longer (its whole time here is far off).
TEST_F(SyncCycle, ARecordLongerThanAnyRealOneStopsItsDownloadAtOnce) {
  addLocalCatalogue("001");
  addClosedSale("001", 1);
  // The string is never closed, so the record has no end to wait for. It is twice the limit long,
  // so the limit is passed with as much again still to come.
  const std::string start = "{\"registros\":[{\"producto\":\"" + std::string(2 * backend::RecordStream::kMaxValueBytes, 'x');
  routes->setCatalogueReply("productos", Reply{200, start, fakebackend::kJsonContentType}.trickled(std::chrono::milliseconds(20)));
  runCycle();
  // productos appears once, at the end: the oversized record fails the entity without a repeat and
  // without going on to the next one.
  EXPECT_EQ(endpointsOf(catalogueRequests()), kEndpoints.mid(0, kEndpoints.indexOf("productos") + 1));
  EXPECT_TRUE(home.logged(QStringLiteral("[SYNC SERVICE] Error en Producto: FormatException: La respuesta de productos trae un registro de más de %1 bytes")
                              .arg(backend::RecordStream::kMaxValueBytes)));
  EXPECT_EQ(sale("001", 1).estado, "E");
}

TEST_F(SyncCycle, BadRecordsAreSkippedAndSummarised) {
  addLocalCatalogue("001");
  const QDateTime now = QDateTime::currentDateTime();
  auto good = [&](const char* code) {
    return db::Producto{.empresaId = "001", .producto = code, .descripcion = "ok", .updatedAt = now}.toJson();
  };
  // A record that is sound but for one absent key. A missing descripcion is enough to refuse it.
  auto missingKey = good("P3");
  missingKey.erase("descripcion");
  // Valid JSON, but reading or printing this record would recurse 60 000 times.
  const std::string deep =
      R"({"empresaId": "001", "producto": "P9", "descripcion": )" + std::string(60000, '[') + std::string(60000, ']') + "}";
  Reply records;
  // Written as text because 42 and the deep record do not come from a Producto. The order is P1,
  // 42, P9, P2, P3: good records stand before and between the bad ones, so P2 is stored only if
  // reading goes on after a refusal. The bad ones are 42, P9 and P3, hence the 3 errors in the
  // summary below.
  records.body = R"({"registros": [)" + good("P1").dump() + ", 42, " + deep + ", " + good("P2").dump() + ", " +
                 missingKey.dump() + "]}";
  routes->setCatalogueReply("productos", records);
  // A body without "registros" stores nothing and counts as done.
  routes->setCatalogueReply("bodegas", Reply::json(fakebackend::Json{{"success", true}}));
  runCycle();
  auto& t = database->productos();
  EXPECT_EQ(database->select(t).where(t.producto.eq("P1") || t.producto.eq("P2")).get().size(), 2u);
  EXPECT_TRUE(database->select(t).where(t.producto.eq("P3") || t.producto.eq("P9")).get().empty());
  EXPECT_TRUE(home.logged("[SYNC SERVICE][RESUMEN] 3 errores al insertar/actualizar en productos."));
  EXPECT_TRUE(home.logged("[SYNC SERVICE][ERROR] Fallo insertando en productos: "));
  EXPECT_TRUE(home.logged("el registro anida más de 256 niveles"));
  // Refused records do not fail their entity, so the cycle still counts as complete.
  EXPECT_TRUE(home.logged("Sincronización COMPLETA"));
}

// A number the streamed reader cannot hold (a whole number past 64 bits, or
// none of JSON at all) is one record's matter: that record is read as the
// row reader reads it, or refused alone, and the rest of the answer, the
// later entities and the cycle's time stamp go on as usual.
TEST_F(SyncCycle, ARecordWithAnOutsizedNumberIsReadOrRefusedAlone) {
  addLocalCatalogue("001");
  struct Case {
    const char* field;
    // Kept as text: most of these would be changed or refused if they passed through a C++ number
    // on the way into the answer.
    const char* value;  // as the answer holds it
    // The value stored (archivoImagen or factor), none when the record is refused.
    std::optional<double> stored;
  };
  const Case cases[] = {
      {"archivoImagen", "9223372036854775808", std::nullopt},   // 2^63
      {"archivoImagen", "18446744073709551615", std::nullopt},  // 2^64 - 1
      {"archivoImagen", "98765432109876543210", std::nullopt},  // 20 digits
      {"archivoImagen", "-0", 0},
      {"updatedAt", "18446744073709551615", std::nullopt},
      {"factor", "18446744073709551615", 18446744073709551615.0},
      {"factor", "98765432109876543210", 98765432109876543210.0},
      {"factor", "1e400", std::nullopt},
      {"factor", "-0", 0},
      {"factor", "NaN", std::nullopt},
      {"updatedAt", "NaN", std::nullopt},
  };
  const QDateTime now = QDateTime::currentDateTime();
  // Gives a sound record as JSON text, with the value of one field replaced when field is not
  // null. The field must be a key of that text, since the result of find is used without a check.
  auto record = [&](const char* code, const char* field, const char* value) {
    std::string text = db::Producto{.empresaId = "001", .producto = code, .descripcion = "ok", .factor = 1,
                                    .archivoImagen = 0, .updatedAt = now}
                           .toJson()
                           .dump();
    if (field) {
      const std::string key = std::string("\"") + field + "\":";
      const size_t at = text.find(key) + key.size();
      // Replaces what stands between the colon and the next comma or brace: with factor and 1e400,
      // "factor":1.0, becomes "factor":1e400,. This suits values that hold neither of those
      // characters, such as numbers.
      text.replace(at, text.find_first_of(",}", at) - at, value);
    }
    return text;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.value);
    // Rows from the case before would hide a failure: a Q2 stored then would pass for one stored
    // now, and old Q1 and Q3 rows would stand in for new ones.
    database->rawExecute("DELETE FROM productos WHERE producto LIKE 'Q%'");
    const QDateTime before(QDate(2025, 1, 10), QTime(8, 0));
    // Puts the old stamp back for each case, so that the check at the end of the loop sees whether
    // this very cycle moved it.
    addCompany("001", before);
    fake.clearLog();
    Reply answer;
    answer.body = R"({"registros": [)" + record("Q1", nullptr, nullptr) + "," + record("Q2", c.field, c.value) + "," +
                  record("Q3", nullptr, nullptr) + "]}";
    routes->setCatalogueReply("productos", answer);
    runCycle();
    auto& t = database->productos();
    // Q1 comes before the odd record and Q3 after it, so both stored means that the reading went
    // on past Q2.
    EXPECT_EQ(database->select(t).where(t.producto.eq("Q1") || t.producto.eq("Q3")).get().size(), 2u);
    const auto odd = database->select(t).where(t.producto.eq("Q2")).getSingleOrNull();
    EXPECT_EQ(odd.has_value(), c.stored.has_value());
    if (odd && c.stored) {
      // Both fields are compared as double. For factor, 18446744073709551615 has no exact double
      // and becomes 2^64 on both sides, so the two agree. A stored -0 also equals the expected 0.
      EXPECT_EQ(QLatin1String(c.field) == QLatin1String("factor") ? odd->factor : double(odd->archivoImagen), *c.stored);
    }
    EXPECT_EQ(endpointsOf(catalogueRequests()), kEndpoints);
    EXPECT_NE(storedUpdatedSync("001"), QString::number(before.toSecsSinceEpoch()));
  }
  // Looks at the log of all the cases together: even a record with NaN, which is no JSON, is not
  // reported as something other than an object.
  EXPECT_FALSE(home.logged("no es un objeto JSON"));
}

// A refused record's bad value can be megabytes of a customer's data: its
// log lines hold the start of it only.
TEST_F(SyncCycle, ARefusedRecordsLogLinesHoldOnlyTheStartOfItsBadValue) {
  addLocalCatalogue("001");
  // 47 characters repeated 20000 times make 940 000, followed by an end marker. The marker tells a
  // shortened value from a whole one: if it turns up in the log, the value was written out in
  // full.
  const QString personal = QStringLiteral("Persona Privada, calle 5, telefono 0999999999. ").repeated(20000) +
                           QStringLiteral("FIN DEL VALOR");
  fakebackend::Json customer = db::Cliente{.empresaId = "001", .idt = "0911111111", .cliente = "C",
                                           .nombreRazonsocial = "Cliente", .estado = "A",
                                           .updatedAt = QDateTime::currentDateTime()}
                                   .toJson();
  customer["updatedAt"] = personal.toStdString();  // no date-time: the record is refused
  routes->setRecords("clientes", fakebackend::Json::array({customer}));
  runCycle();
  EXPECT_TRUE(home.logged("[SYNC SERVICE][RESUMEN] 1 errores al insertar/actualizar en clientes."));
  EXPECT_TRUE(home.logged("Persona Privada"));
  EXPECT_FALSE(home.logged("FIN DEL VALOR"));
  // Bounds the whole line, not just the value, so a long text that reached the log by another way,
  // such as an error message quoting it, would show here too.
  for (const QString& line : home.logLines()) EXPECT_LT(line.size(), 2000) << line.left(300).toStdString();
}

TEST_F(SyncCycle, SecondaryAddressesTakeTheAlternativeKeyNames) {
  addLocalCatalogue("001");
  // Here cliente holds what is stored as idt, and coordenadasgps, all in lower case, what is
  // stored as coordenadasGps. There is no telefono.
  routes->setRecords("clientes2", fakebackend::Json::array({fakebackend::Json{
                                      {"empresaId", "001"}, {"cliente", "0911111111"}, {"linea", 1},
                                      {"ubicacion", "Norte"}, {"direccion", "Calle 5"},
                                      {"coordenadasgps", "-2.1,-79.9"}, {"estado", "A"},
                                      {"updatedAt", QDateTime::currentMSecsSinceEpoch()}}}));
  runCycle();
  const auto rows = database->select(database->clientes2()).get();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].idt, "0911111111");
  EXPECT_EQ(rows[0].coordenadasGps, QString("-2.1,-79.9"));
  // An absent optional key is stored as no value; it does not get the record refused, as the
  // missing descripcion of a product does.
  EXPECT_FALSE(rows[0].telefono.has_value());
}

TEST_F(SyncCycle, OfflineCycleShowsTheNoticeAndSendsNothing) {
  // Something has to be waiting to go up, or an empty request log would prove nothing about the
  // uploads.
  addClosedSale("001", 1);
  setOnline(false);
  runCycle();
  EXPECT_TRUE(fake.requests().empty());
  EXPECT_TRUE(notices->any("Offline Mode"));
  EXPECT_TRUE(notices->any("No se puede sincronizar"));
  EXPECT_EQ(sale("001", 1).estado, "P");
  // The early way out has to end the running state as well, not just the work.
  EXPECT_FALSE(service->isSyncing());
}

TEST_F(SyncCycle, NoCompanyOrNoTokenSkipsTheCycle) {
  addClosedSale("001", 1);
  // Two separate reasons to skip: first company "000", then a real company without a token. Each
  // cycle leaves its own "Ciclo omitido" line, which makes the 2 below.
  setSession("000");
  runCycle();
  setSession("001", false);
  runCycle();
  EXPECT_TRUE(fake.requests().empty());
  EXPECT_EQ(home.logLines().filter("Ciclo omitido").size(), 2);
  EXPECT_EQ(sale("001", 1).estado, "P");
}

TEST_F(SyncCycle, ACompanySwitchTakesTheNewCompanysStampAndDocuments) {
  const QDateTime stamp1(QDate(2025, 2, 1), QTime(9, 30));
  const QDateTime stamp2(QDate(2025, 2, 2), QTime(11, 45, 10));
  addCompany("001", stamp1);
  addCompany("002", stamp2);
  addLocalCatalogue("001");
  addLocalCatalogue("002");
  // Both companies get a sale with the same number, so the company alone tells them apart: an
  // upload that looked at the number only would post or mark the wrong one.
  addClosedSale("001", 1);
  addClosedSale("002", 1);
  runCycle();
  auto requests = catalogueRequests();
  ASSERT_FALSE(requests.empty());
  // The stamp of company 001 in local time, to the second. The stamps of the two companies differ
  // in day and time, so one cannot pass for the other.
  EXPECT_EQ(requests[0].param("time_stamp"), "2025-02-01 09:30:00");
  auto posted = fake.requestsTo(fakebackend::kSaleUploadPath);
  // One upload although two sales are pending: the sale of the company that is not in session
  // stays at "P" until its own cycle.
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].json()["txtptovta"], "001");
  EXPECT_EQ(sale("001", 1).estado, "E");
  EXPECT_EQ(sale("002", 1).estado, "P");

  // Starts the second half with an empty log, so that requests[0] and the single upload below
  // belong to company 002.
  fake.clearLog();
  setSession("002");
  runCycle();
  requests = catalogueRequests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests[0].param("time_stamp"), "2025-02-02 11:45:10");
  posted = fake.requestsTo(fakebackend::kSaleUploadPath);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(sale("002", 1).estado, "E");
  EXPECT_EQ(service->company(), "002");
}

TEST_F(SyncCycle, ACustomerAcceptedInTheCycleGivesItsCodeToItsSale) {
  addLocalCatalogue("001");
  // The customer is pending and has no code yet, and the sale refers to it by 0922222222. The code
  // can reach the sale only if the customer is accepted before the sale is posted within the same
  // cycle.
  addLocalCustomer("001", "0922222222", "", "P");
  addClosedSale("001", 5, "P", "C", "0922222222");
  runCycle();
  EXPECT_EQ(customer("001", "0922222222").estado, "A");
  const auto posted = fake.requestsTo(fakebackend::kSaleUploadPath);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].json()["txtcliente"], customer("001", "0922222222").cliente.toStdString());
  // The check above compares the upload with the stored row, which would also hold if both were
  // empty; this one pins the actual code.
  EXPECT_EQ(posted[0].json()["txtcliente"], "C0001");
}

TEST_F(SyncCycle, EveryCycleEndsWithANoticeThatTellsWhatItStored) {
  struct Ended {
    QString company;
    bool customers;
    bool catalogue;
    // Lets EXPECT_EQ compare the two vectors element by element, so the number and order of the
    // notices count as well as their content.
    bool operator==(const Ended&) const = default;
  };
  std::vector<Ended> ended;
  // The service is the context object, so the connection goes when the service does, although the
  // sender is a shared instance that other tests use too.
  QObject::connect(&backend::SyncEvents::instance(), &backend::SyncEvents::cycleEnded, service.get(),
                   [&](const QString& company, bool customers, bool catalogue) {
                     ended.push_back({company, customers, catalogue});
                   });
  serveSmallCatalogue("001");  // a customer, a product and its price
  runCycle();
  routes->setRecords("clientes", Json::array());  // the next cycle brings no customer
  runCycle();
  routes->setRecords("productos", Json::array());
  routes->setRecords("precios", Json::array());
  runCycle();
  // Each entity whose rows the till's product screens show counts alone.
  const QDateTime now = QDateTime::currentDateTime();
  const std::pair<const char*, Json> shown[] = {
      {"productos", db::Producto{.empresaId = "001", .producto = "P2", .estado = "A", .updatedAt = now}.toJson()},
      {"precios", db::Precio{.empresaId = "001", .producto = "P2", .codigo = "PVP", .precio = 3, .updatedAt = now}.toJson()},
      {"existencias", db::StockData{.empresaId = "001", .producto = "P2", .bodega = "01", .existencia = 4, .updatedAt = now}.toJson()},
      {"cajas", db::Caja{.empresaId = "001", .caja = "001", .bodega = "01", .tipoPrecio = "PVP", .updatedAt = now}.toJson()},
  };
  for (const auto& [endpoint, record] : shown) {
    routes->setRecords(endpoint, Json::array({record}));
    runCycle();
    // Emptied again before the next round, so that in each cycle one entity alone brings rows and
    // can account for the flag.
    routes->setRecords(endpoint, Json::array());
  }
  // Rows stored before a later entity fails stay stored, and are told.
  serveSmallCatalogue("001");
  routes->setCatalogueReply("clientes2", Reply::empty(500));
  runCycle();
  setOnline(false);
  runCycle();
  // Nine cycles in order: customer and products; no customer; nothing at all; then productos,
  // precios, existencias and cajas one at a time; the cycle that fails at clientes2; and the
  // offline one. Even the last gives a notice, with both flags false.
  const std::vector<Ended> expected{{"001", true, true},  {"001", false, true}, {"001", false, false},
                                    {"001", false, true}, {"001", false, true}, {"001", false, true},
                                    {"001", false, true}, {"001", true, true},  {"001", false, false}};
  EXPECT_EQ(ended, expected);
}

TEST_F(SyncCycle, LargeEntitiesGetLongTimeoutsOnTheirOwnRequests) {
  addLocalCatalogue("001");
  runCycle();
  EXPECT_TRUE(home.logged("[SYNC SERVICE] Timeouts aumentados para productos"));
  EXPECT_TRUE(home.logged("[SYNC SERVICE] Timeouts restaurados después de productos"));
  EXPECT_FALSE(home.logged("Timeouts aumentados para cajas"));
  // The shared client keeps its own time-outs.
  EXPECT_EQ(http->options().receiveTimeout, backend::kServiceTimeout);
  EXPECT_TRUE(backend::isLargeEndpoint("Precios2"));
  // Containing "Precio" is not enough to count as large.
  EXPECT_FALSE(backend::isLargeEndpoint("tipoPrecio"));
}

TEST_F(SyncCycle, ARepeatedLargeDownloadKeepsItsLongTimeouts) {
  backend::configureCommonInterceptors(*http, backend::SessionHeaderHook::Identity::KeepWhenMissing);
  // 300 ms is shorter than the 900 ms the second answer takes, so the repeat succeeds only if it
  // carries the long time-out of the first request and does not fall back to the client's own.
  http->options().receiveTimeout = backend::Millis(300);  // the back end answers the products later than this
  addLocalCatalogue("001");
  const auto product = fakebackend::Json::array(
      {db::Producto{.empresaId = "001", .producto = "P9", .updatedAt = QDateTime::currentDateTime()}.toJson()});
  Reply cut = Reply::json(fakebackend::Json{{"success", true}, {"registros", product}});
  cut.closeMidway = true;  // the first connection drops halfway through the answer
  // The scripted answers are used in turn: the cut one for the first request, the late but whole
  // one for the repeat.
  fake.script("GET", std::string(fakebackend::kCataloguePrefix) + "productos",
              {cut, Reply::json(fakebackend::Json{{"success", true}, {"registros", product}}).after(
                        std::chrono::milliseconds(900))});
  runCycle();
  // Two requests show that the first answer really broke off and that one repeat was enough.
  EXPECT_EQ(fake.requestsTo(std::string(fakebackend::kCataloguePrefix) + "productos").size(), 2u);
  auto& t = database->productos();
  EXPECT_EQ(database->select(t).where(t.producto.eq(QStringLiteral("P9"))).get().size(), 1u);
  EXPECT_TRUE(home.logged("[SYNC SERVICE] Sincronización COMPLETA y fecha actualizada"));
}

TEST_F(SyncCycle, DownloadLogsNeverHoldTheWholeBody) {
  const QDateTime now = QDateTime::currentDateTime();
  fakebackend::Json many = fakebackend::Json::array();
  for (int i = 0; i < 50; ++i) {
    // The codes are "09" and the index padded to eight digits, so index 7 gives 0900000007; the 50
    // are distinct and none overwrites another.
    many.push_back(db::Cliente{.empresaId = "001", .idt = QString("09%1").arg(i, 8, 10, QChar('0')),
                               .cliente = "C", .nombreRazonsocial = "Persona Privada " + QString::number(i),
                               .estado = "A", .updatedAt = now}
                       .toJson());
  }
  routes->setRecords("clientes", many);
  runCycle();
  EXPECT_TRUE(home.logged("Persona Privada 0"));
  // The first record may show in the log and the last may not, so a log of the whole body fails
  // here.
  EXPECT_FALSE(home.logged("Persona Privada 49"));
  // All 50 are stored: the shortening touches the log, not the data.
  EXPECT_EQ(database->select(database->clientes()).get().size(), 50u);
}

}  // namespace
}  // namespace synctest
