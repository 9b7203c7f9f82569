/*
 * Runs the real cash-close controller against canned back-end answers and an in-memory database,
 * so that a test can check what is posted, stored and printed. SetUp writes the session, the
 * user's till and the good answers. The controller is built on first use, and its tickets go into
 * a vector instead of to a printer. A test usually stores sales, loads and closes through close(),
 * and reads the rows back with stored().
 */
#pragma once

// A cash-close fixture: the fake back end answering the three close calls, an
// in-memory database, a session of company "001" and login "ana" on till
// "002", and helpers that store sales.
#include "backend/backend_fixture.h"

#include "backend/api_service.h"
#include "backend/auth_storage.h"
#include "db/app_database.h"
#include "pos/cash_close/cierre_controller.h"
#include "platform/provider_container.h"

#include <memory>
#include <stdexcept>
#include <vector>

namespace cashclosetest {

using backendtest::Reply;
using backendtest::runTask;
using pos::CierreController;
using pos::Json;

inline const QDateTime kWhen(QDate(2026, 3, 7), QTime(9, 0));

class CashCloseTest : public backendtest::BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    backend::AuthStorage::setUserData(Json{{"ciadefault", "001"}, {"usr_id", "ana"}});
    user("ana", "002");
    goodAnswers();
  }

  // Tests that replace one of these answers call this again to bring the good ones back.
  void goodAnswers() {
    fake.answer("GET", "/Cxcp25/getDatosCierre",
                Reply::json({{"totalcmptes", 3}, {"desdecmptes", "F-10"}, {"hastacmptes", "F-12"}, {"periodo", "2026-03"}}));
    fake.answer("GET", "/Cxcp25/CargaGridCierre",
                Reply::json({{"registros", {{{"codigo", "EF"}, {"descripcion", "Efectivo"}, {"cantidad", 3}, {"monto", 40.3}}}}}));
    fake.answer("POST", "/Cxcp25/Cierre", Reply::json(report));
  }

  // The controller is built once and then kept, so typed amounts and loaded values carry over from
  // one close to the next within a test.
  CierreController& controller() {
    if (!_controller) {
      _controller = std::make_unique<CierreController>(platform::ProviderContainer::root().read(backend::apiServiceProvider),
                                                       *database);
      _controller->setTicketPrinter([this](db::AppDatabase&, Json counts, Json summary) -> QCoro::Task<void> {
        // The ticket is recorded before the failure is thrown, so a test can still count it when
        // the printer fails.
        tickets.push_back({counts, summary});
        if (ticketFails) throw std::runtime_error("printer on fire");
        co_return;
      });
    }
    return *_controller;
  }

  void user(const char* login, const char* caja) {
    db::UsuariosCompanion c;
    c.login = QString::fromLatin1(login);
    c.nombres = c.apellidos = c.pin = c.telefono = c.vendedor = c.supervisor = QStringLiteral("x");
    c.caja = QString::fromLatin1(caja);
    c.empresaId = QStringLiteral("001");
    c.archivoImagen = qint64(0);
    c.updatedAt = kWhen;
    database->upsert(database->usuarios(), c);
  }

  // The defaults describe a closed sale of value 10 that is still to be sent, which blocks a
  // close. A test names only the fields in which its sale differs.
  struct Sale {
    qint64 id;
    const char* caja = "002";
    const char* status = "C";
    const char* estado = "P";
    double neto = 10.0;
    double cambio = 0.0;
    qint64 nocierre = 0;
    const char* login = "ana";
  };
  void sale(const Sale& s) {
    auto c = db::VentaspCompanion::insert({.empresaId = "001", .id = s.id, .fecha = kWhen, .caja = s.caja,
                                           .tipotrx = "FA", .idLogin = s.login, .updatedAt = kWhen});
    c.status = s.status;
    c.estado = s.estado;
    c.neto = s.neto;
    c.cambio = s.cambio;
    c.nocierre = s.nocierre;
    database->insert(database->ventasp(), c);
  }
  void line(qint64 id, double precio, double total) {
    database->insert(database->ventasp1(),
                     db::Ventasp1Companion::insert({.empresaId = "001", .id = id, .linea = 1, .producto = "P1",
                                                    .precio = precio, .total = total, .updatedAt = kWhen}));
  }
  void payment(qint64 id, double monto) {
    database->insert(database->ventasp2(),
                     db::Ventasp2Companion::insert({.empresaId = "001", .id = id, .linea = 1, .formaspago = "EF",
                                                    .monto = monto, .updatedAt = kWhen}));
  }
  db::VentaspData stored(qint64 id) {
    const auto& t = database->ventasp();
    // The id must be one the test has stored under company "001", as an absent row leaves nothing
    // to dereference.
    return *database->select(t).where(t.empresaId.eq("001") && t.id.eq(id)).getSingleOrNull();
  }

  Json close() {
    // The load comes first because procesarCierre refuses to run without a count of documents to
    // close.
    runTask(controller().loadAll());
    return runTask(controller().procesarCierre());
  }

  // The number 57 in jsonrpt is what a successful close stamps on its sales.
  Json report{{"jsonrpt", {{"num_cierre", 57}, {"cajero", "Ana"}}}, {"jsonrpt1", {{"facturas", 3}}}};
  std::shared_ptr<db::AppDatabase> database = std::make_shared<db::AppDatabase>(db::Connection::memory());
  std::vector<std::pair<Json, Json>> tickets;
  bool ticketFails = false;

 private:
  // Members are destroyed in reverse order. Declared last, the controller goes before the database
  // it was given by reference and the tickets its callback writes to.
  std::unique_ptr<CierreController> _controller;
};

}  // namespace cashclosetest
