// The cash close against the fake back end and an in-memory database.
#include "cash_close_fixture.h"

#include "printing/fake_channels.h"
#include "support/fake_printer.h"
#include "support/kept_states_scope.h"

#include <gtest/gtest.h>

namespace cashclosetest {
namespace {

using CashCloseController = CashCloseTest;

// The session holds only the company and the login, so till "002" must come from the user's row.
// Both requests have to carry it, and each is made exactly once per load.
TEST_F(CashCloseController, LoadsTheCloseOfTheUsersTill) {
  runTask(controller().loadAll());
  EXPECT_EQ(controller().cajaId(), "002");
  EXPECT_FALSE(controller().isLoading());
  EXPECT_FALSE(controller().errorMessage());
  // The back end sends the count as the number 3, and the controller holds it as text.
  EXPECT_EQ(controller().totalCmptes(), "3");
  EXPECT_EQ(controller().desde(), "F-10");
  EXPECT_EQ(controller().hasta(), "F-12");
  EXPECT_EQ(controller().periodo(), "2026-03");
  EXPECT_EQ(controller().formasPago(),
            Json::array({{{"codigo", "EF"}, {"descripcion", "Efectivo"}, {"cantidad", 3}, {"monto", 40.3}}}));
  for (const char* path : {"/Cxcp25/getDatosCierre", "/Cxcp25/CargaGridCierre"}) {
    ASSERT_EQ(fake.requestsTo(path).size(), 1u) << path;
    EXPECT_EQ(fake.requestsTo(path)[0].param("caja"), "002") << path;
  }
}

TEST_F(CashCloseController, TillIs001WithoutAUserRowOrSession) {
  // Three ways to have no till: a login without a row, a login that is a number with no company
  // beside it, and an empty session.
  for (const Json& session : {Json{{"ciadefault", "001"}, {"usr_id", "nobody"}}, Json{{"usr_id", 7}}, Json::object()}) {
    backend::AuthStorage::setUserData(session);
    // The fixture keeps a single controller, so each session gets a new one that has not yet
    // settled on a till.
    CierreController fresh(platform::ProviderContainer::root().read(backend::apiServiceProvider), *database);
    runTask(fresh.loadAll());
    EXPECT_EQ(fresh.cajaId(), "001") << session.dump();
    // Requests pile up over the loop, so the last one is the one this session made.
    EXPECT_EQ(fake.requestsTo("/Cxcp25/getDatosCierre").back().param("caja"), "001");
  }
}

TEST_F(CashCloseController, LoadFailuresEndInTheErrorMessageAndKeepEarlierValues) {
  // A good load comes first, so there are values that the failed loads could wrongly wipe out.
  runTask(controller().loadAll());
  struct Case {
    const char* what;
    const char* path;
    Reply reply;
    QString message;
  };
  // A message from the back end is shown as it came. An answer without one falls back to "Error"
  // and the name of the call that failed.
  const std::vector<Case> cases = {
      {"close data refused", "/Cxcp25/getDatosCierre", Reply::json({{"message", "Caja sin movimientos"}}, 500),
       "Caja sin movimientos"},
      {"close data without a message", "/Cxcp25/getDatosCierre", Reply::empty(204), "Error getDatosCierre"},
      {"payment forms refused", "/Cxcp25/CargaGridCierre", Reply::empty(204), "Error getFormasPagoCierre"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The good answers are restored first, so that only the path of this case fails and not that
    // of the case before.
    goodAnswers();
    fake.answer("GET", c.path, c.reply);
    runTask(controller().loadAll());
    EXPECT_EQ(controller().errorMessage(), c.message);
    EXPECT_FALSE(controller().isLoading());
    EXPECT_EQ(controller().totalCmptes(), "3");
    EXPECT_EQ(controller().formasPago().size(), 1u);
  }

  // With the back end gone there is no reply to take a message from, so the text of the exception
  // is shown after a fixed prefix.
  fake.stop();
  runTask(controller().loadAll());
  EXPECT_EQ(controller().errorMessage(),
            "Error al obtener datos de cierre: NetworkException(code: connectionError, message: Error de conexión)");
}

TEST_F(CashCloseController, NothingToCloseRefusesWithoutTouchingSalesOrTheBackEnd) {
  sale({.id = 1, .estado = "#", .neto = 0.0});  // would be discarded by a close
  // A count of nothing may arrive as a number, as text or as null, and all three must refuse
  // alike.
  for (Json total : {Json(0), Json("0"), Json(nullptr)}) {
    fake.answer("GET", "/Cxcp25/getDatosCierre", Reply::json({{"totalcmptes", total}, {"desde", 1}}));
    const Json result = close();
    EXPECT_EQ(result, (Json{{"ok", false},
                            {"message", "No se han cargado los datos de cierre o no tiene comprobantes para cerrar, "
                                        "favor verifique!"}}));
    EXPECT_FALSE(controller().isProcessing());
  }
  EXPECT_TRUE(fake.requestsTo("/Cxcp25/Cierre").empty());
  // The refusal comes before the step that discards sales without value, so this one keeps its
  // "#".
  EXPECT_EQ(stored(1).estado, "#");
}

TEST_F(CashCloseController, ClosedSalesWaitingForUploadBlockTheClose) {
  struct Case {
    const char* what;
    std::vector<Sale> sales;
    bool blocks;
  };
  // A sale blocks when it is closed, on this till, not yet sent and of some value. The login does
  // not matter, since the sale of "luis" on till "002" blocks too. With a net of 0, change of 1.0
  // is still value.
  const std::vector<Case> cases = {
      {"failed upload", {{.id = 1, .estado = "#"}}, true},
      {"another login on the same till", {{.id = 1, .login = "luis"}}, true},
      {"another till", {{.id = 1, .caja = "003"}}, false},
      {"open sale", {{.id = 1, .status = "A"}}, false},
      {"sent", {{.id = 1, .estado = "E"}}, false},
      {"without value: discarded", {{.id = 1, .estado = "#", .neto = 0.0}}, false},
      {"change given", {{.id = 1, .neto = 0.0, .cambio = 1.0}}, true},
  };
  const QString refusal = QStringLiteral(
      "Existen comprobantes/ventas cerradas que no fueron enviadas o corregidas. Verifique antes de procesar el cierre.");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case stores its sale under id 1, so the one before has to be cleared away first.
    database->deleteWhere(database->ventasp(), database->ventasp().empresaId.eq("001"));
    for (const Sale& s : c.sales) sale(s);
    const Json result = close();
    // The sale without value does not block because the close discards it before it looks for
    // sales still waiting.
    EXPECT_EQ(result["ok"], !c.blocks);
    if (c.blocks) {
      EXPECT_EQ(result["message"], refusal.toStdString());
    }
  }
}

TEST_F(CashCloseController, OnlySalesWithoutAnyValueAreDiscarded) {
  sale({.id = 1, .estado = "#", .neto = 0.0});  // a line of no price, no payment
  line(1, 0.0, 0.0);
  // The net and the line's total are both 0, but the price of 1.5 alone is enough to keep the
  // sale.
  sale({.id = 2, .neto = 0.0});  // a priced line
  line(2, 1.5, 0.0);
  // This sale has no line at all; the payment of 5 is what keeps it.
  sale({.id = 3, .neto = 0.0});  // a payment of 5
  payment(3, 5.0);
  // Sales 2 and 3 are still waiting, so the close is refused. Sale 1 is marked "B" all the same:
  // discarding happens before the check and is not undone by the refusal.
  EXPECT_FALSE(close()["ok"]);
  EXPECT_EQ(stored(1).estado, "B");
  EXPECT_EQ(stored(1).errormsg, "Venta descartada en el cierre: sin precio ni formas de pago.");
  EXPECT_EQ(stored(2).estado, "P");
  EXPECT_EQ(stored(3).estado, "P");
  EXPECT_TRUE(fake.requestsTo("/Cxcp25/Cierre").empty());

  // The same controller now reads company "000" from the session. Sales 2 and 3, which blocked a
  // moment ago, no longer do, and they are left as they were.
  backend::AuthStorage::setUserData(Json{{"ciadefault", "000"}, {"usr_id", "ana"}});
  EXPECT_TRUE(close()["ok"]) << "no company: nothing is checked";
  EXPECT_EQ(stored(2).estado, "P");
}

TEST_F(CashCloseController, ASuccessfulClosePostsStampsAndPrints) {
  // Only sale 1 qualifies for the new number. Sale 2 already belongs to close 3, sale 3 is on
  // another till, sale 4 was discarded and sale 5 is still open.
  sale({.id = 1, .estado = "E"});
  sale({.id = 2, .estado = "E", .nocierre = 3});
  sale({.id = 3, .caja = "003", .estado = "E"});
  sale({.id = 4, .estado = "B", .neto = 0.0});
  sale({.id = 5, .status = "A"});
  runTask(controller().loadAll());
  controller().setEfectivoText("1,250.50");
  controller().setTxtProveedor(20.0);
  // An amount of zero that was entered must be posted as 0.0 and not left out of the body.
  controller().setTxtCajaChica(0.0);
  controller().setVlrCxc(7.25);

  const Json result = runTask(controller().procesarCierre());
  EXPECT_EQ(result, (Json{{"ok", true}, {"message", "Cierre procesado correctamente"}, {"data", report}}));
  EXPECT_FALSE(controller().isProcessing());

  const auto posted = fake.requestsTo("/Cxcp25/Cierre");
  ASSERT_EQ(posted.size(), 1u);
  // The whole body is compared, so an extra or missing field fails too. The count goes out as the
  // text "3", and the typed "1,250.50" as the number 1250.5.
  EXPECT_EQ(posted[0].json(), (Json{{"txtcaja", "002"},
                                    {"txtfecha", QDate::currentDate().toString("yyyy-MM-dd").toStdString()},
                                    {"deposito", "N"},
                                    {"totalCmptes", "3"},
                                    {"desde", "F-10"},
                                    {"hasta", "F-12"},
                                    {"periodo", "2026-03"},
                                    {"valor", 1250.5},
                                    {"txtproveedor", 20.0},
                                    {"txtcajachica", 0.0},
                                    {"vlrcxc", 7.25}}));

  // Pairs of sale id and the close number expected on it; 0 means that the sale belongs to no
  // close.
  const std::vector<std::pair<qint64, qint64>> stamps = {{1, 57}, {2, 3}, {3, 0}, {4, 0}, {5, 0}};
  for (const auto& [id, nocierre] : stamps) EXPECT_EQ(stored(id).nocierre, nocierre) << "sale " << id;

  ASSERT_EQ(tickets.size(), 1u);
  // The printer takes the counts first and the summary second, the reverse of the order in which
  // the report names them.
  EXPECT_EQ(tickets[0].first, report["jsonrpt1"]);
  EXPECT_EQ(tickets[0].second, report["jsonrpt"]);
}

// Sales the back end accepted while the disk had no room for their new state
// are sent: they neither block the close nor are discarded, and the close
// stamps them.
TEST_F(CashCloseController, SalesAcceptedWhileTheirStateWaitsForRoomAreSent) {
  testsupport::KeptStatesScope kept;
  // By their rows alone, sale 1 would block the close as a failed upload and sale 2 would be
  // discarded for having no value.
  sale({.id = 1, .estado = "#"});
  sale({.id = 2, .neto = 0.0});  // no value
  line(2, 0.0, 0.0);
  for (qint64 id : {1, 2}) {
    db::VentaspCompanion accepted;
    accepted.estado = QStringLiteral("E");
    accepted.errormsg = std::optional<QString>(QStringLiteral("Venta registrada"));
    accepted.updatedAt = QDateTime::currentDateTime();
    // Only the kept state says "E"; the rows were stored with "#" and "P". The close must go by
    // the kept state to let both sales through.
    db::KeptStates::keepSale(*database, QStringLiteral("001"), id, accepted);
  }
  runTask(controller().loadAll());
  controller().setEfectivoText("1,250.50");
  const Json result = runTask(controller().procesarCierre());
  EXPECT_EQ(result["ok"], true) << result.dump();
  for (qint64 id : {1, 2}) {
    EXPECT_EQ(stored(id).nocierre, 57) << "sale " << id;
    // Stamping the number must not lose the kept state, so the sale still shows as sent
    // afterwards.
    EXPECT_EQ(db::KeptStates::shown(*database, stored(id)).estado, "E") << "sale " << id;
  }
}

TEST_F(CashCloseController, WithoutAReplacementTheTicketReachesTheCompanysPrinter) {
  testsupport::FakePrinter printer;
  // The ticket finds its printer through the company's parameters, so these point at the fake
  // printer's address and port.
  db::ParametrosCompanion params = db::Parametro{.empresa = "001", .destination = printer.destination(),
                                                 .port = printer.port(), .paper = "mm80", .templateIsAsset = true,
                                                 .updatedSync = kWhen, .updatedAt = kWhen}
                                       .toCompanion();
  database->insert(database->parametros(), params);
  sale({.id = 1, .estado = "E"});
  // This controller is built without setTicketPrinter, so the ticket takes the default way to the
  // printer instead of landing in the fixture's vector.
  CierreController plain(platform::ProviderContainer::root().read(backend::apiServiceProvider), *database);
  runTask(plain.loadAll());
  EXPECT_EQ(runTask(plain.procesarCierre())["ok"], true);
  // The job is waited for, since it may reach the printer after the close has returned its result.
  ASSERT_TRUE(printer.waitForJobs(1));
  EXPECT_TRUE(printer.jobs().at(0).contains("Cierre de caja")) << printer.jobs().at(0).toStdString();
}

TEST_F(CashCloseController, ATicketPrinterThatNeverAnswersDoesNotHoldTheClose) {
  // The channel takes calls and never replies, so a close that waited without limit for the
  // printer would never return.
  printingtest::SilentChannel printers(printing::WindowsPrinterService::kChannel);
  database->insert(database->parametros(),
                   db::Parametro{.empresa = "001", .destination = "printer://Caja", .paper = "mm80",
                                 .templateIsAsset = true, .updatedSync = kWhen, .updatedAt = kWhen}
                       .toCompanion());
  sale({.id = 1, .estado = "E"});
  CierreController plain(platform::ProviderContainer::root().read(backend::apiServiceProvider), *database);
  runTask(plain.loadAll());
  EXPECT_EQ(runTask(plain.procesarCierre())["ok"], true);
  EXPECT_FALSE(plain.isProcessing());
  // The question whether the printer is offline is the only call made. Without an answer to it,
  // nothing is sent to print.
  EXPECT_EQ(printers.methods(), std::vector<std::string>{"isPrinterOffline"});
}

// Each refusal names the rule the typed text broke, and only that one.
TEST_F(CashCloseController, AnAmountThatIsNotOneIsRefusedWithTheRuleItBrokeAndNothingIsPosted) {
  sale({.id = 1, .estado = "#", .neto = 0.0});  // would be discarded by a close
  runTask(controller().loadAll());
  const std::string comma = "Escriba los decimales con punto y use la coma solo para los miles (1,250.50).";
  const std::string number = "El valor debe ser un número (1,250.50).";
  const std::string bound = "El valor debe ser un número no mayor a $999,999,999.99.";
  // In "12,5" the comma is not followed by three digits, and in "1,250.5,0" one comes after the
  // point. "1,2a" has a misplaced comma too, but the letter decides. "1e400" is too large for a
  // double and still falls under the bound, as does "inf", while "nan" is no number. "-1e15" shows
  // that the bound applies to the size of the amount, whatever its sign.
  const std::pair<const char*, std::string> cases[] = {
      {"12,5", comma},      {"1250,50", comma},    {",250", comma},      {"1,250.5,0", comma}, {"abc", number},
      {"12.5.1", number},   {"nan", number},       {"1,2a", number},     {"1e308", bound},     {"1e400", bound},
      {"inf", bound},       {"-1e15", bound},      {"1,000,000,000", bound},
      {"12345678901234567890", bound},
  };
  for (const auto& [typed, rule] : cases) {
    controller().setEfectivoText(typed);
    // The whole answer is compared, so a second rule added to the message would fail the case.
    EXPECT_EQ(runTask(controller().procesarCierre()),
              (Json{{"ok", false}, {"message", "Valor no válido en \"Total efectivo en caja\". " + rule}}))
        << typed;
  }
  // Fields that broke different rules: each rule once, after its fields.
  controller().setAmountFault(QStringLiteral("Total pagado a proveedores"), pos::AmountFault::misplacedComma);
  controller().setAmountFault(QStringLiteral("Total cobros registrados"), pos::AmountFault::beyondBound);
  controller().setEfectivoText("12,5");
  // Fields are grouped by rule, not by the order in which they were set. The cash was set last but
  // joins the suppliers' field under the comma rule, ahead of the field that is beyond the bound.
  EXPECT_EQ(runTask(controller().procesarCierre())["message"],
            "Valor no válido en \"Total pagado a proveedores\", \"Total efectivo en caja\". " + comma +
                " Valor no válido en \"Total cobros registrados\". " + bound);
  // Passing none takes back the fault of that one field and leaves the others standing.
  controller().setAmountFault(QStringLiteral("Total pagado a proveedores"), pos::AmountFault::none);
  controller().setAmountFault(QStringLiteral("Total cobros registrados"), pos::AmountFault::none);
  EXPECT_FALSE(runTask(controller().procesarCierre())["ok"]);  // the cash is still "12,5"
  EXPECT_TRUE(fake.requestsTo("/Cxcp25/Cierre").empty());
  // The amounts are checked before any sale is touched, so the refusals above have not discarded
  // this one.
  EXPECT_EQ(stored(1).estado, "#");

  // A valid text clears the fault of the one before it, and the close then posts the parsed
  // number.
  controller().setEfectivoText("12.5");
  EXPECT_EQ(runTask(controller().procesarCierre())["ok"], true);
  EXPECT_EQ(fake.requestsTo("/Cxcp25/Cierre").at(0).json()["valor"], 12.5);
}

TEST_F(CashCloseController, SalesThatCannotBeReadRefuseTheClose) {
  sale({.id = 1, .estado = "E"});
  runTask(controller().loadAll());
  // The table is renamed only after the load, so it is the check for unsent sales inside
  // procesarCierre that fails.
  database->rawExecute(QStringLiteral("ALTER TABLE ventasp RENAME TO ventasp_moved"));
  const Json result = runTask(controller().procesarCierre());
  EXPECT_EQ(result["ok"], false);
  // Only the prefix is compared, because the rest of the message is the database's own text.
  EXPECT_TRUE(QString::fromStdString(result["message"].get<std::string>())
                  .startsWith(QStringLiteral("No se pudo comprobar si quedan ventas sin enviar: ")))
      << result.dump();
  // The flag must be cleared on this path too, or each later close would be refused as already
  // running.
  EXPECT_FALSE(controller().isProcessing());
  EXPECT_TRUE(fake.requestsTo("/Cxcp25/Cierre").empty());
}

TEST_F(CashCloseController, TheCloseSucceedsWhateverTheTicketDoes) {
  struct Case {
    const char* what;
    Json report;
    bool printFails;
    std::size_t tickets;
  };
  // The summary may come as an object or as JSON text, and either gives one ticket. Without a
  // summary there is none. When the printer throws, the ticket still counts as one, since the
  // fixture records it first.
  const std::vector<Case> cases = {
      {"summary as JSON text", {{"jsonrpt", R"({"num_cierre":"58"})"}}, false, 1},
      {"no summary: no ticket", {{"jsonrpt1", {{"facturas", 1}}}}, false, 0},
      {"printer fails", {{"jsonrpt", {{"num_cierre", 59}}}}, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tickets.clear();
    ticketFails = c.printFails;
    fake.answer("POST", "/Cxcp25/Cierre", Reply::json(c.report));
    const Json result = close();
    EXPECT_EQ(result["ok"], true);
    // The result carries the report just as the back end sent it, so a summary that came as text
    // stays text.
    EXPECT_EQ(result["data"], c.report);
    EXPECT_EQ(tickets.size(), c.tickets);
  }
}

TEST_F(CashCloseController, AFailedPostIsReportedAndNothingIsStamped) {
  sale({.id = 1, .estado = "E"});
  // A refusal with a message passes that message on unchanged. The empty 204 below has none, so
  // the text falls back to the name of the call.
  fake.answer("POST", "/Cxcp25/Cierre", Reply::json({{"message", "Periodo cerrado"}}, 409));
  EXPECT_EQ(close(), (Json{{"ok", false}, {"message", "Periodo cerrado"}}));
  EXPECT_FALSE(controller().isProcessing());

  fake.answer("POST", "/Cxcp25/Cierre", Reply::empty(204));
  EXPECT_EQ(close()["message"], "Error procesarCierre");

  // The load is done while the back end still runs, so that the failure tested here is that of the
  // post.
  runTask(controller().loadAll());
  fake.stop();
  EXPECT_EQ(runTask(controller().procesarCierre())["message"],
            "Error inesperado: NetworkException(code: connectionError, message: Error de conexión)");
  EXPECT_FALSE(controller().isProcessing());
  // The row is read after all three failed closes, so none of them may have left a number on it.
  EXPECT_EQ(stored(1).nocierre, 0);
  EXPECT_TRUE(tickets.empty());
}

TEST_F(CashCloseController, ASecondCloseWhileOneRunsIsRefused) {
  // The delay of 300 ms keeps the first close waiting for its answer while the second is tried.
  fake.answer("POST", "/Cxcp25/Cierre", Reply::json(report).after(std::chrono::milliseconds(300)));
  runTask(controller().loadAll());
  // A QCoro task starts running when it is called, so the first close is already marked as running
  // when the second begins, although nothing has awaited it yet.
  auto first = controller().procesarCierre();
  const Json second = runTask(controller().procesarCierre());
  EXPECT_EQ(second, (Json{{"ok", false}, {"message", "El cierre ya se está procesando."}}));
  // The refused second call must not disturb the first, which still ends well and makes the only
  // post.
  EXPECT_EQ(runTask(std::move(first))["ok"], true);
  EXPECT_EQ(fake.requestsTo("/Cxcp25/Cierre").size(), 1u);
}

}  // namespace
}  // namespace cashclosetest
