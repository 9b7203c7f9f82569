/*
 * Fills a FakeBackend with fixed answers, so that a client can log in, pick a company, open a
 * till, sell and close without a real service. installDemo registers the routes; of those set up
 * here, only the login and the company data read the request, looking it up in two constant
 * tables. The rest send the same answer each time, and nothing posted is stored, so a sale changes
 * no later total or stock figure. A route registered afterwards for the same method and path
 * replaces the one from here.
 */
#include "demo_data.h"

#include "demo_catalogue.h"

#include <map>

namespace fakebackend {
namespace {

// The login route compares these strings with the request as they stand and hashes nothing itself,
// so a new row needs the digest in exactly the form the client sends.
struct DemoUser {
  const char* login;
  const char* md5;  // lower-case hex MD5 of the password
  const char* nombre;
  const char* apellido;
};

// Passwords (the logins take six characters at least): "cajero" -> 123456,
// "vendedor" -> 123456, "admin" -> vextora.
const DemoUser kUsers[] = {
    {"cajero", "e10adc3949ba59abbe56e057f20f883e", "Carla", "Cajera"},
    {"vendedor", "e10adc3949ba59abbe56e057f20f883e", "Victor", "Vendedor"},
    {"admin", "c156cf5c9c393ac35259b815daaad4c9", "Ana", "Administradora"},
};

// The two demo companies: key, legal name, trade name, tax number.
struct DemoCompany {
  // The key that companyOf matches, sent as "cia_id" in the company data and as "id" in the
  // company list.
  const char* id;
  const char* razon;
  const char* nombre;
  // Kept as text: as a number it would lose its leading zero.
  const char* ruc;
};
// The order matters: the first row is also the answer for an unknown key. The login answer repeats
// that row's names and tax number as literals, so a change here has to be made there too.
const DemoCompany kCompanies[] = {
    {kDemoCompany, "Comercial Demo S.A.", "Tienda Demo", "0990000000001"},
    {kDemoCompany2, "Distribuidora Demo S.A.", "Sucursal Demo", "0990000000002"},
};

// Does not fail: "002" gives the second row, while "003" or an empty key gives the first. The
// reference points into the constant table and stays valid for the whole run.
const DemoCompany& companyOf(const std::string& id) {
  for (const DemoCompany& c : kCompanies) {
    if (id == c.id) return c;
  }
  return kCompanies[0];
}

// Only the key, the two names and the tax number depend on the company; address, contacts and
// flags are the same for both.
Json company(const DemoCompany& c) {
  return Json{{"cia_id", c.id},
              {"cia_nomext", c.razon},
              {"cia_nomcomp", c.nombre},
              {"cia_idt", c.ruc},
              {"cia_dir1", "Av. Principal 123"},
              {"cia_dir2", "Guayaquil"},
              {"cia_tel1", "04-2000000"},
              {"cia_email", "ventas@demo.invalid"},
              {"cia_web", "www.demo.invalid"},
              {"cia_personanat", "N"},
              {"cia_contribespecial", "N"},
              {"cia_numagenteret", ""},
              {"cia_obligadocgl", "S"},
              {"cia_microempresa", "N"},
              {"cia_emisionride", "S"},
              {"img", 0}};
}

// A 1x1 PNG used for every picture of the demo.
const std::string& tinyPng() {
  // Built on the first call and kept; the language makes this initialisation happen once, even
  // when several threads arrive together.
  static const std::string png = [] {
    const unsigned char bytes[] = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
        0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00,
        0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0, 0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF,
        0x89, 0x99, 0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    // The length is passed because the data contains zero bytes: built from the pointer alone, the
    // string would end at the first of them, after 8 bytes.
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
  }();
  return png;
}

}  // namespace

// A function of its own so that a caller can register the same answer again with a change, such as
// a delay added with after().
Reply demoSaleAnswer() { return Reply::json(Json{{"success", true}, {"mensaje", "Venta registrada"}}); }

void installDemo(FakeBackend& backend, std::chrono::milliseconds catalogueDelay) {
  installDemoCatalogue(backend, catalogueDelay);
  // Published version equal to the build's: the update check offers nothing.
  backend.answer("GET", "/updates/manifest.json",
                 Reply::json(Json{{"version", "1.0.2"}, {"build", 11}, {"downloadUrl", "https://vextora.invalid/download"}}));
  backend.on("POST", "/Seguridadweb/getLogin", [](const LoggedRequest& request) {
    // A body that is not JSON parses to a discarded value, which is no object. Both strings then
    // stay empty, no row matches and the login is refused.
    const Json body = request.json();
    const std::string login = body.is_object() ? body.value("usr_id", "") : "";
    const std::string digest = body.is_object() ? body.value("usr_pssd", "") : "";
    for (const auto& user : kUsers) {
      if (login == user.login && digest == user.md5) {
        return Reply::json(Json{{"success", true},
                                {"idToken", std::string("demo-token-") + user.login},
                                {"pKey", "demo-pkey"},
                                {"usr_id", user.login},
                                {"usr_nombre", user.nombre},
                                {"usr_apellido", user.apellido},
                                {"ciadefault", kDemoCompany},
                                {"cianomcomp", "Tienda Demo"},
                                {"ciarazonsocial", "Comercial Demo S.A."},
                                {"ciaruc", "0990000000001"},
                                {"caja", kDemoTill},
                                {"archivo", 0}});
      }
    }
    // The refusal goes out with status 200, the default of Reply::json, so the client has to read
    // "success" to tell it from a login.
    return Reply::json(Json{{"success", false}, {"titulo", "Acceso denegado"}, {"mensaje", "Usuario o clave incorrectos"}});
  });
  backend.on("POST", "/Seguridadweb/getCompania", [](const LoggedRequest& request) {
    const Json body = request.json();
    // A missing "cia_id" or an unreadable body becomes an empty key, for which companyOf gives the
    // first company.
    return Reply::json(company(companyOf(body.is_object() ? body.value("cia_id", "") : "")));
  });
  // Built once, at installation, from the same table as the company data, so a new row there shows
  // up in both answers.
  Json cias = Json::array();
  for (const DemoCompany& c : kCompanies) {
    cias.push_back(Json{{"id", c.id}, {"idt", c.ruc}, {"razon", c.razon}, {"cia_nomext", c.razon},
                        {"direccion", "Av. Principal 123"}});
  }
  backend.answer("POST", "/Seguridadweb/getEmpresasAcc", Reply::json(Json{{"cias", cias}}));
  backend.answer("GET", "/Cxcp01/getRegistro", Reply::json(Json{{"par_online", "S"}}));
  backend.answer("GET", "/Map/imageViewer", Reply::bytes(tinyPng()));
  // The till code is the one the login answer gives as "caja", and warehouse B01 is also the
  // seller's warehouse and the first one in the stock answer. Change them together.
  backend.answer("GET", "/Cxcp25/getDatosInicio",
                 Reply::json(Json{{"success", true},
                                  {"mensaje", ""},
                                  {"pvtcodigo", kDemoTill},
                                  {"pvtdescrip", "Caja principal"},
                                  {"vendedor", "V01"},
                                  {"supervisor", "S01"},
                                  {"nodocmto", "000000001"},
                                  {"serie", "001-001"},
                                  {"tipotrx", "FAC"},
                                  {"trxdescrip", "Factura"},
                                  {"bodega", "B01"},
                                  {"codimpto", "IVA"},
                                  {"impdescrip", "IVA 15%"},
                                  {"impporcentaje", 15},
                                  {"recargo", ""},
                                  {"recargodescrip", ""},
                                  {"recporcentaje", 0},
                                  {"maxVlrCF", 50},
                                  {"moneda", "USD"},
                                  {"tipoprecio", "PVP"}}));
  backend.answer("GET", "/Cxcp30/getParamsVendedor",
                 Reply::json(Json{{"success", true}, {"ven_nombre", "Victor Vendedor"}, {"ven_supervisor", "S01"},
                                  {"age_bodega", "B01"}}));
  backend.answer("GET", "/Cxcp30/getResumen", Reply::json(Json{{"success", true}, {"registros", Json::array()}}));
  backend.answer("POST", "/Cxcp30/getListOrdenes", Reply::json(Json{{"registros", Json::array()}}));
  // Each order gets the same document number, and the order list above stays empty after it.
  backend.answer("POST", "/Cxcp30/saveRegistro",
                 Reply::json(Json{{"success", true}, {"mensaje", "Orden registrada"}, {"documento", "ORD-0001"}}));
  backend.answer("POST", "/Cxcp25/saveRegistro", demoSaleAnswer());
  backend.answer("POST", "/Cxcp11/saveRegistro",
                 Reply::json(Json{{"success", true}, {"mensaje", "Cliente registrado"}, {"cliente", "C-0001"}}));
  backend.answer("GET", "/Cxcp25/getDatosCierre",
                 Reply::json(Json{{"periodo", "2026-12"}, {"desde", 1}, {"hasta", 1}, {"desdeCmptes", 1},
                                  {"hastaCmptes", 1}, {"total", 0}, {"totalCmptes", 0}, {"data", Json::array()}}));
  backend.answer("GET", "/Cxcp25/CargaGridCierre", Reply::json(Json{{"registros", Json::array()}}));
  backend.answer("POST", "/Cxcp25/Cierre", Reply::json(Json{{"jsonrpt", Json::object()}, {"jsonrpt1", Json::array()}}));
  // The same two stock rows for whichever product is asked about: 25 units in B01 and 10 in B02.
  backend.answer("GET", "/Invp08/CargaExistencias",
                 Reply::json(Json{{"registros", Json::array({Json{{"colcodigo", "B01"},
                                                                  {"coldescripcion", "Bodega principal"},
                                                                  {"colexistencia", 25},
                                                                  {"colmedida", "UND"}},
                                                             Json{{"colcodigo", "B02"},
                                                                  {"coldescripcion", "Bodega norte"},
                                                                  {"colexistencia", 10},
                                                                  {"colmedida", "UND"}}})}}));
}

}  // namespace fakebackend
