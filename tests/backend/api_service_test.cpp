/*
 * Sends API service calls over HTTP to a fake back end and checks both directions: the request
 * that left, and the JSON, image bytes or exception that the answer became. A typical test scripts
 * a reply with fake.answer, runs the coroutine to its end with runTask, then reads the requests
 * the fake recorded. The response-shape test needs no server and calls the parsing functions
 * directly. The company-list tests add a second fake server, so that a request sent to the
 * fallback address can be told from one sent to the main back end. Replies and logs stay in the
 * fakes between calls, so tests that count requests clear the log first.
 */
#include "backend_fixture.h"

#include "backend/api_service.h"
#include "backend/auth_storage.h"
#include "backend/response_shapes.h"

#include "platform/provider_container.h"

#include <gtest/gtest.h>

#include <functional>

namespace backendtest {
namespace {

using backend::ApiException;
using backend::ApiService;
using backend::NetworkException;

class ApiServiceTest : public BackendTest {
 protected:
  // Read from the provider on first use, which is after SetUp has run, and then kept, so all calls
  // within one test go to the same service.
  ApiService& service() {
    if (!_service) _service = platform::ProviderContainer::root().read(backend::apiServiceProvider);
    return *_service;
  }

  template <class T>
  ApiException expectApiException(QCoro::Task<T> task) {
    try {
      runTask(std::move(task));
    } catch (const ApiException& e) {
      return e;
    }
    ADD_FAILURE() << "no ApiException";
    return ApiException({}, 0);
  }

 private:
  std::shared_ptr<ApiService> _service;
};

TEST_F(ApiServiceTest, EveryCallSendsItsRequestAndShapesItsAnswer) {
  using Call = std::function<QCoro::Task<Json>(ApiService&)>;
  // The expected query is compared as a whole, so a parameter too many fails a row just as a
  // missing one does.
  struct Case {
    const char* method;
    const char* path;
    Call call;
    std::multimap<std::string, std::string> query;
    Json body;  // null: no body expected
  };
  // An empty text and an absent one are not the same. In the first getListOrdenes row the empty
  // QStrings arrive as "" under query1 and notrx. In the second the first four arguments are
  // nullopt, and just start "0" and limit "200" are sent. In the same way getExistenciasBodegas
  // sends an empty bodega instead of leaving it out.
  const Case cases[] = {
      {"GET", "/Cxcp25/getDatosInicio", [](ApiService& s) { return s.getDatosInicio("001"); }, {{"caja", "001"}}, {}},
      {"GET", "/Cxcp01/getRegistro", [](ApiService& s) { return s.getCxcparam(); }, {}, {}},
      {"GET", "/Cxcp30/getParamsVendedor", [](ApiService& s) { return s.getParamsVendedor(); }, {}, {}},
      {"GET", "/Cxcp30/getResumen", [](ApiService& s) { return s.getResumenOrdenes(); }, {}, {}},
      {"GET", "/Cxcp25/getDatosCierre", [](ApiService& s) { return s.getDatosCierre("002"); }, {{"caja", "002"}}, {}},
      {"GET", "/Cxcp25/CargaGridCierre", [](ApiService& s) { return s.getFormasPagoCierre("002"); }, {{"caja", "002"}},
       {}},
      {"GET", "/Invp08/CargaExistencias", [](ApiService& s) { return s.getExistenciasBodegas("P 1"); },
       {{"producto", "P 1"}, {"bodega", ""}}, {}},
      {"POST", "/Cxcp30/getListOrdenes",
       [](ApiService& s) { return s.getListOrdenes(QStringLiteral("abc"), QString(), std::nullopt, QString(), "100"); },
       {}, Json{{"query", "abc"}, {"query1", ""}, {"notrx", ""}, {"start", "0"}, {"limit", "100"}}},
      {"POST", "/Cxcp30/getListOrdenes",
       [](ApiService& s) { return s.getListOrdenes(std::nullopt, std::nullopt, std::nullopt, std::nullopt, "200"); },
       {}, Json{{"start", "0"}, {"limit", "200"}}},
      {"GET", "/CatalogosService/clientes", [](ApiService& s) { return s.getCatalogClientes(); }, {}, {}},
      {"POST", "/Cxcp25/Cierre", [](ApiService& s) { return s.procesarCierre(Json{{"caja", "001"}}); }, {},
       Json{{"caja", "001"}}},
      {"POST", "/Seguridadweb/getCompania", [](ApiService& s) { return s.getCompania("001"); }, {},
       Json{{"cia_id", "001"}, {"lendata", false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Two rows share the getListOrdenes path. Without clearing, the second would find two requests
    // and fail the size check below.
    fake.clearLog();
    fake.answer(c.method, c.path, Reply::json(Json{{"registros", Json::array({Json{{"a", 1}}})}}));
    const Json result = runTask(c.call(service()));
    // The table does not say which calls return a map and which a list, so both are accepted: an
    // object, or the list taken out of registros.
    EXPECT_TRUE(result.is_object() || result == Json::array({Json{{"a", 1}}})) << result.dump();
    const auto log = fake.requestsTo(c.path);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].method, c.method);
    EXPECT_EQ(log[0].query, c.query);
    if (c.body.is_null()) {
      EXPECT_TRUE(log[0].body.empty());
    } else {
      EXPECT_EQ(log[0].json(), c.body);
      // Comparing the printed text makes the order of the keys count too, for example query before
      // query1.
      EXPECT_EQ(log[0].json().dump(), c.body.dump()) << "key order";
    }
  }
}

// Pins how the forms differ on nearly the same input. A change to one of them that makes it behave
// like another breaks a line here.
TEST(ResponseShapes, MapsAndListForms) {
  namespace s = backend::shapes;
  const Json map{{"a", 1}};
  // Map form.
  EXPECT_EQ(s::parseResponseToMap(Json(map.dump())), map);
  // An array stands for its first element, and only if that is a map: [map, 2] gives the map,
  // while [2, map] gives {} and the later map is not searched for.
  EXPECT_EQ(s::parseResponseToMap(Json::array({map, 2})), map);
  EXPECT_EQ(s::parseResponseToMap(Json::array({2, map})), Json::object());
  // Text that cannot be decoded and an absent answer both end as an empty object, not as an
  // exception.
  EXPECT_EQ(s::parseResponseToMap(Json("not json")), Json::object());
  EXPECT_EQ(s::parseResponseToMap(std::nullopt), Json::object());
  // Form A keeps the length.
  EXPECT_EQ(s::listFormA(Json{{"data", Json::array({map, 3})}}), Json::array({map, Json::object()}));
  // With both keys present registros is taken. Had data been read, its empty array would have
  // given [].
  EXPECT_EQ(s::listFormA(Json{{"registros", Json::array({map})}, {"data", Json::array()}}), Json::array({map}));
  // An object with neither registros nor data counts as a list of one, itself.
  EXPECT_EQ(s::listFormA(Json{{"x", 1}}), Json::array({Json{{"x", 1}}}));
  // Text is decoded before the list is looked for. A bare number is neither list nor map and gives
  // an empty list.
  EXPECT_EQ(s::listFormA(Json(Json::array({map}).dump())), Json::array({map}));
  EXPECT_EQ(s::listFormA(Json(5)), Json::array());
  // Form B drops what is not a map.
  EXPECT_EQ(s::listFormB(Json::array({map, 1})), Json::array({map}));
  EXPECT_EQ(s::listFormB(Json{{"registros", Json::array({1, map})}}), Json::array({map}));
  // Form B reads registros but not data, so an object that form A would unwrap gives [] here.
  EXPECT_EQ(s::listFormB(Json{{"data", Json::array({map})}}), Json::array());
  // Form C takes no decoding of text.
  EXPECT_EQ(s::listFormC(Json{{"cias", Json::array({map, "x"})}}), Json::array({map}));
  EXPECT_EQ(s::listFormC(Json(Json{{"cias", Json::array({map})}}.dump())), Json::array());
}

// 60000 levels are enough to exhaust a stack if each level costs a call. The expected result is
// the empty value of each call, [] for the list and {} for the map, without an exception.
TEST_F(ApiServiceTest, AnswersNestedTooDeeplyAreMalformed) {
  // Valid JSON whose shaping or printing would recurse once per level.
  const std::string deep = std::string(60000, '[') + std::string(60000, ']');
  // The nesting sits in three places: at the top, under registros, and inside a JSON string whose
  // text would have to be decoded once more.
  Reply list;
  list.body = deep;
  Reply map;
  map.body = R"({"registros": )" + deep + "}";
  Reply inString;  // a JSON string holding the deep text
  inString.body = "\"" + deep + "\"";
  for (const Reply& reply : {list, map, inString}) {
    fake.answer("GET", "/CatalogosService/clientes", reply);
    EXPECT_EQ(runTask(service().getCatalogClientes()), Json::array());
    fake.answer("GET", "/Cxcp25/getDatosCierre", reply);
    EXPECT_EQ(runTask(service().getDatosCierre("001")), Json::object());
  }
  // With an error status the same body serves as the message in its raw form, hence the leading
  // brackets.
  Reply failed = list;
  failed.status = 500;
  fake.answer("GET", "/Cxcp25/getDatosCierre", failed);
  EXPECT_TRUE(expectApiException(service().getDatosCierre("001")).message().startsWith("[[[["));
}

// Follows the message from the answer's body into the exception. A message, msg or error entry is
// used first, then the whole body printed, and the bare status when there is nothing to print.
TEST_F(ApiServiceTest, ErrorAnswersBecomeApiExceptionsWithTheBackEndsMessage) {
  struct Case {
    const char* name;
    Reply reply;
    int status;
    QString message;
  };
  // The kind of reply matters, not just its content. A null message gives "null" when the JSON
  // comes as text, but "HTTP 400" when it comes as a map. Values that are not texts are printed,
  // so 12 becomes "12". Whole maps are printed without quotes, as in {x: 1.5}, and the entries of
  // a list are joined with "; ".
  const Case cases[] = {
      {"JSON text with message", Reply::jsonAsText(Json{{"message", "Caja cerrada"}}, 500), 500,
       QStringLiteral("Caja cerrada")},
      {"JSON text with msg", Reply::jsonAsText(Json{{"msg", 12}}, 500), 500, QStringLiteral("12")},
      {"JSON text with null message", Reply::jsonAsText(Json{{"message", nullptr}}, 500), 500, QStringLiteral("null")},
      {"JSON text without keys", Reply::jsonAsText(Json{{"x", 1.5}}, 500), 500, QStringLiteral("{x: 1.5}")},
      {"map with message and no value", Reply::json(Json{{"message", nullptr}}, 400), 400, QStringLiteral("HTTP 400")},
      {"map with error", Reply::json(Json{{"error", "malo"}}, 422), 422, QStringLiteral("malo")},
      {"map without keys", Reply::json(Json{{"a", 1}, {"b", Json::array({1, "x"})}}, 409), 409,
       QStringLiteral("{a: 1, b: [1, x]}")},
      {"text that is not JSON", Reply::text("Not Found", 404), 404, QStringLiteral("Not Found")},
      {"malformed JSON", Reply::malformed(500), 500, QStringLiteral("{\"success\": tru")},
      {"no body", Reply::empty(502), 502, QStringLiteral("HTTP 502 - empty response")},
      {"list of texts", Reply::json(Json::array({"uno", "dos"}), 400), 400, QStringLiteral("uno; dos")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake.answer("GET", "/Cxcp25/getDatosCierre", c.reply);
    const ApiException e = expectApiException(service().getDatosCierre(QStringLiteral("1")));
    EXPECT_EQ(e.statusCode(), c.status);
    EXPECT_EQ(e.message(), c.message);
  }
}

// 201 and 204 are successes in HTTP, yet these calls accept 200 alone. The message then comes from
// the call and not from the body.
TEST_F(ApiServiceTest, AcceptedStatusesOtherThan200UseTheCallsOwnText) {
  fake.answer("GET", "/Cxcp25/getDatosCierre", Reply::empty(204));
  ApiException e = expectApiException(service().getDatosCierre(QStringLiteral("1")));
  EXPECT_EQ(e.statusCode(), 204);
  EXPECT_EQ(e.toString(), QStringLiteral("ApiException(statusCode: 204, message: Error getDatosCierre)"));
  // The body is a well-formed empty list, and the status still makes the call fail.
  fake.answer("GET", "/CatalogosService/clientes", Reply::json(Json::array(), 201));
  EXPECT_EQ(expectApiException(service().getCatalogClientes()).message(),
            QStringLiteral("Error al obtener catálogo de clientes"));
}

TEST_F(ApiServiceTest, NoAnswerIsANetworkException) {
  // The first argument is the address the API calls use. It now points at an origin that does not
  // answer, while the second keeps its usual value.
  backend::AppConfig::set(QString::fromStdString(FakeBackend::closedOrigin()) + "/rest/", base());
  // expectApiException would not do here, since it catches ApiException only and this failure has
  // a type of its own.
  try {
    runTask(service().getCompania(QStringLiteral("001")));
    ADD_FAILURE() << "no failure";
  } catch (const NetworkException& e) {
    EXPECT_EQ(e.code(), QStringLiteral("connectionError"));
    EXPECT_EQ(e.toString(), QStringLiteral("NetworkException(code: connectionError, message: Error de conexión)"));
  }
}

// The result is an optional. No bytes, an error status and a server that is down all give an empty
// one, so a caller needs no try block around an image.
TEST_F(ApiServiceTest, GetImagenNeverRaises) {
  fake.answer("GET", "/Map/imageViewer", Reply::bytes("PNGDATA"));
  EXPECT_EQ(runTask(service().getImagen(QStringLiteral("12"), QStringLiteral("S"))), QByteArray("PNGDATA"));
  const auto log = fake.requestsTo("/Map/imageViewer");
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].header("Accept"), "application/octet-stream");
  EXPECT_EQ(log[0].param("seg"), "S");

  // A 200 without a body counts as no image, so a caller does not receive zero bytes as if they
  // were a picture.
  fake.answer("GET", "/Map/imageViewer", Reply::empty(200));
  EXPECT_FALSE(runTask(service().getImagen(QStringLiteral("12"), QStringLiteral("S"))));
  fake.answer("GET", "/Map/imageViewer", Reply::text("no", 404));
  EXPECT_FALSE(runTask(service().getImagen(QStringLiteral("12"), QStringLiteral("S"))));

  fake.stop();  // the back end is down
  // Drops what the 404 above may have logged, so that the count below belongs to the stopped
  // server alone.
  home.clearLog();
  EXPECT_FALSE(runTask(service().getImagen(QStringLiteral("12"), QStringLiteral("N"))));
  int lines = 0;
  // startsWith gives a bool, which adds 1 for each matching line and 0 for the others.
  for (const QString& line : home.logLines()) lines += line.startsWith(QStringLiteral("[ApiService] getImagen error: "));
  EXPECT_EQ(lines, 1);
}

// Unlike the calls above, saveOrden reports some failures in its result. A 200 whose body is not a
// map and a 201 both come back as success false with a mensaje, while a 500 is thrown as
// HttpFailure and not as ApiException.
TEST_F(ApiServiceTest, SaveOrdenAnswers) {
  const Json payload{{"tipousr", "2"}};
  fake.answer("POST", "/Cxcp30/saveRegistro", Reply::jsonAsText(Json{{"success", true}, {"documento", 77}}));
  EXPECT_EQ(runTask(service().saveOrden(payload, QStringLiteral("001"))), (Json{{"success", true}, {"documento", 77}}));
  // The second argument, "001", leaves no trace in the body, which must equal the payload.
  EXPECT_EQ(fake.requestsTo("/Cxcp30/saveRegistro").back().json(), payload);
  fake.answer("POST", "/Cxcp30/saveRegistro", Reply::json(Json::array({1})));
  EXPECT_EQ(runTask(service().saveOrden(payload, QStringLiteral("001"))), (Json{{"success", false}, {"mensaje", "Formato inesperado"}}));
  fake.answer("POST", "/Cxcp30/saveRegistro", Reply::json(Json{{"success", true}}, 201));
  EXPECT_EQ(runTask(service().saveOrden(payload, QStringLiteral("001"))), (Json{{"success", false}, {"mensaje", "Error HTTP: 201"}}));
  fake.answer("POST", "/Cxcp30/saveRegistro", Reply::json(Json{{"message", "x"}}, 500));
  EXPECT_THROW(runTask(service().saveOrden(payload, QStringLiteral("001"))), backend::HttpFailure);
}

// The server has the request although the client sees a failure. Sending it again could close the
// till or save the order twice, so exactly one request may arrive.
TEST_F(ApiServiceTest, APostTheBackEndTookBeforeDroppingTheLineArrivesOnce) {
  // The cash close, and the order area's manual send.
  fake.answer("POST", "/Cxcp25/Cierre", Reply::dropped());
  EXPECT_THROW(runTask(service().procesarCierre(Json{{"caja", "001"}})), NetworkException);
  EXPECT_EQ(fake.requestsTo("/Cxcp25/Cierre").size(), 1u);

  fake.answer("POST", "/Cxcp30/saveRegistro", Reply::dropped());
  // saveOrden lets the HttpFailure through as it is, whereas procesarCierre turns the same loss of
  // the line into a NetworkException.
  try {
    runTask(service().saveOrden(Json{{"tipousr", "2"}}, QStringLiteral("001")));
    ADD_FAILURE() << "no failure";
  } catch (const backend::HttpFailure& failure) {
    EXPECT_EQ(failure.kind(), backend::FailureKind::ConnectionError) << failure.toString().toStdString();
  }
  EXPECT_EQ(fake.requestsTo("/Cxcp30/saveRegistro").size(), 1u);
}

// Adds the fallback server and a stored session to the API fixture. The stored user data holds
// ciadefault as a number, which has to arrive as text in the cia_id header.
class EmpresasAccTest : public ApiServiceTest {
 protected:
  void SetUp() override {
    ApiServiceTest::SetUp();
    // Another loopback address gives this server an origin of its own. A failed ASSERT in SetUp
    // keeps the test body from running.
    ASSERT_TRUE(fallback.start("127.0.0.2"));
    // The fallback answers with company 002, so its list cannot be mistaken for one from the main
    // server. The stray 5 has to be dropped on the way.
    fallback.answer("POST", "/Seguridadweb/getEmpresasAcc",
                    Reply::json(Json{{"cias", Json::array({Json{{"id", "002"}}, 5})}}));
    qputenv("VEXTORA_COMPANY_FALLBACK_HOST", QByteArray::fromStdString(fallback.origin()));
    backend::AuthStorage::setToken(QStringLiteral("tok"));
    backend::AuthStorage::setUserData(Json{{"usr_id", "ana"}, {"ciadefault", 3}});
  }
  void TearDown() override {
    fallback.stop();
    ApiServiceTest::TearDown();
  }
  FakeBackend fallback;
};

TEST_F(EmpresasAccTest, SendsTheSessionHeadersAndReadsTheCompanies) {
  fake.answer("POST", "/Seguridadweb/getEmpresasAcc", Reply::json(Json{{"cias", Json::array({Json{{"id", "001"}}})}}));
  EXPECT_EQ(runTask(service().getEmpresasAcc()), Json::array({Json{{"id", "001"}}}));
  const auto r = fake.requestsTo("/Seguridadweb/getEmpresasAcc").back();
  EXPECT_EQ(r.header("app"), "S");
  EXPECT_EQ(r.header("Authorization"), "Bearer tok");
  // SetUp stores no pKey, and the header is then absent, not sent empty.
  EXPECT_FALSE(r.hasHeader("pKey"));
  EXPECT_EQ(r.header("usr_id"), "ana");
  EXPECT_EQ(r.header("cia_id"), "3");
  EXPECT_TRUE(r.body.empty());

  // The same list wrapped in a JSON string is not decoded and gives an empty list, as listFormC
  // does with text.
  fake.answer("POST", "/Seguridadweb/getEmpresasAcc", Reply::jsonInString(Json{{"cias", Json::array({Json{{"id", "1"}}})}}));
  EXPECT_EQ(runTask(service().getEmpresasAcc()), Json::array());
}

// Two conditions must hold before the fallback is asked: the API address is on the default host,
// and the status is 404 or 500. Each half of the test breaks one of them and checks that the
// fallback saw no request.
TEST_F(EmpresasAccTest, FallsBackOnlyWhenTheApiIsOnTheDefaultHost) {
  fake.answer("POST", "/Seguridadweb/getEmpresasAcc", Reply::text("RESTEASY003210: not found", 404));
  // Not on the default host: the 404 reaches the caller.
  qputenv("VEXTORA_DEFAULT_BACKEND_HOST", "api.example.invalid");
  EXPECT_EQ(expectApiException(service().getEmpresasAcc()).statusCode(), 404);
  EXPECT_TRUE(fallback.requests().empty());

  // On the default host: one more request, to the fallback address, with the same headers.
  qputenv("VEXTORA_DEFAULT_BACKEND_HOST", QByteArray::fromStdString(fake.origin()));
  for (int status : {404, 500}) {
    SCOPED_TRACE(status);
    // Each status gets an empty log, so that the count of one request holds in the second round
    // too.
    fallback.clearLog();
    fake.answer("POST", "/Seguridadweb/getEmpresasAcc", Reply::json(Json{{"message", "x"}}, status));
    // 002 shows that the list came from the fallback, and the 5 beside it is gone.
    EXPECT_EQ(runTask(service().getEmpresasAcc()), Json::array({Json{{"id", "002"}}}));
    ASSERT_EQ(fallback.requests().size(), 1u);
    EXPECT_EQ(fallback.requests()[0].header("Authorization"), "Bearer tok") << "the fallback is a configured address";
    EXPECT_EQ(fallback.requests()[0].header("usr_id"), "ana");
  }
  // Other statuses do not fall back.
  fallback.clearLog();
  fake.answer("POST", "/Seguridadweb/getEmpresasAcc", Reply::json(Json{{"message", "prohibido"}}, 403));
  EXPECT_EQ(expectApiException(service().getEmpresasAcc()).message(), QStringLiteral("prohibido"));
  EXPECT_TRUE(fallback.requests().empty());
  // A failing fallback replaces the first failure.
  fake.answer("POST", "/Seguridadweb/getEmpresasAcc", Reply::json(Json{{"message", "x"}}, 500));
  fallback.answer("POST", "/Seguridadweb/getEmpresasAcc", Reply::json(Json{{"message", "caido"}}, 503));
  EXPECT_EQ(expectApiException(service().getEmpresasAcc()).message(), QStringLiteral("caido"));
}

}  // namespace
}  // namespace backendtest
