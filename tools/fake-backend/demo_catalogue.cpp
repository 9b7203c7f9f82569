/*
 * Builds a made-up shop catalogue as JSON and lets the fake backend serve it under
 * /CatalogosService/. Five categories of eight items in five sizes give one fixed list of 200
 * products, and the tables of products, prices, quantity ranges and stock all walk that list, so
 * their codes agree. The values come from constants and positions, with no clock or chance, so
 * each run yields the same data. installDemoCatalogue prepares the answers for both demo companies
 * up front; the handlers it registers only pick one by the request's "cia_id" header.
 */
#include "demo_catalogue.h"

#include "demo_data.h"

#include <array>
#include <map>
#include <cstdio>

namespace fakebackend {
namespace {

constexpr std::int64_t kUpdatedAt = 1767225600000;  // 2026-01-01 UTC, in milliseconds

struct Category {
  const char* clase;
  const char* name;
  // Fill all eight: a shorter list leaves null pointers at the end, and products() makes a
  // std::string from each entry.
  std::array<const char*, 8> items;
  // The price of the smallest size, before products() adds its small variation.
  double basePrice;
  // Chooses between the tax codes "IVA" and "IV0", both of which the "impuestos" table must hold.
  bool taxed;
};

// The order here and in kSizes decides the product numbers. An entry put in the middle shifts the
// codes, barcodes, prices and stock of those after it.
const Category kCategories[] = {
    {"BEB", "Bebidas", {"Agua mineral", "Jugo de naranja", "Gaseosa cola", "Té helado", "Bebida energética",
                        "Agua con gas", "Jugo de manzana", "Limonada"}, 0.75, true},
    {"ABA", "Abarrotes", {"Arroz", "Azúcar", "Aceite de girasol", "Fideos", "Lentejas", "Harina", "Sal", "Avena"},
     1.10, false},
    {"LAC", "Lácteos", {"Leche entera", "Yogur natural", "Queso fresco", "Mantequilla", "Leche descremada",
                        "Yogur de fresa", "Crema de leche", "Queso mozzarella"}, 0.95, false},
    {"LIM", "Limpieza", {"Detergente", "Jabón de platos", "Cloro", "Desinfectante", "Suavizante", "Esponjas",
                         "Limpiavidrios", "Jabón de tocador"}, 1.80, true},
    {"SNK", "Snacks", {"Papas fritas", "Galletas de chocolate", "Maní salado", "Chifles", "Barra de cereal",
                       "Galletas de soda", "Palomitas", "Chocolate en barra"}, 0.60, true},
};
const char* kSizes[] = {"pequeño", "mediano", "grande", "familiar", "económico"};

// EAN-13 with the demo prefix "786" and a check digit.
std::string barcode(int n) {
  char digits[13];
  // Twelve digits and the terminator fill the buffer exactly, and the modulo keeps the number
  // within its nine places. For n = 1 the text is 786000100001.
  std::snprintf(digits, sizeof digits, "786%09u", static_cast<unsigned>(100000 + n) % 1000000000u);
  int sum = 0;
  // Weights 1 and 3 alternate from the left. For 786000100001 that is 7 + 24 + 6 + 1 + 3 = 41, so
  // the check digit is 9. The outer modulo below turns a 10 into 0 when the sum ends in 0.
  for (int i = 0; i < 12; ++i) sum += (digits[i] - '0') * (i % 2 == 0 ? 1 : 3);
  return std::string(digits, 12) + static_cast<char>('0' + (10 - sum % 10) % 10);
}

std::string code(const char* prefix, int n) {
  char text[16];
  // Pads to four digits, so "P" and 7 give P0007; a number above 9999 just makes the code longer.
  std::snprintf(text, sizeof text, "%s%04d", prefix, n);
  return text;
}

// Rounds to cents by adding half a cent and cutting off the rest: 1.239 becomes 124.4, then 124,
// then 1.24. This works for amounts from zero up, as the cut goes towards zero.
double round2(double v) { return static_cast<double>(static_cast<long long>(v * 100 + 0.5)) / 100; }

struct Product {
  std::string code;
  std::string name;
  // Points into kCategories, which lives as long as the program, so copies of a product stay
  // valid.
  const Category* category;
  double price;
};

const std::vector<Product>& products() {
  // Made at the first call and shared from then on, so the references handed out stay good.
  static const std::vector<Product> list = [] {
    std::vector<Product> out;
    int n = 1;
    for (const auto& size : kSizes) {
      for (const auto& category : kCategories) {
        for (const char* item : category.items) {
          // `size` must remain a reference: its distance from the start of the array is the index.
          const int sizeIndex = static_cast<int>(&size - kSizes);
          // Each size step adds 60% of the base price, and n % 7 adds up to 30 cents. P0041, the
          // first item in the second size, costs 0.75 * 1.6 + 6 * 0.05 = 1.50.
          out.push_back(Product{code("P", n), std::string(item) + " " + size, &category,
                                round2(category.basePrice * (1 + sizeIndex * 0.6) + (n % 7) * 0.05)});
          ++n;
        }
      }
    }
    return out;
  }();
  return list;
}

// Wraps a record in the fields that all tables share. The record is copied in after the company
// and before the time stamp, so it could replace "empresaId" but never "updatedAt".
Json base(const std::string& company, Json record) {
  Json out{{"empresaId", company}};
  for (auto& [key, value] : record.items()) out[key] = value;
  out["updatedAt"] = kUpdatedAt;
  return out;
}

Json productos(const std::string& company) {
  Json list = Json::array();
  int n = 0;
  for (const auto& p : products()) {
    // Counts from 1 as products() does, so the barcode is made from the same number as the
    // product's code.
    ++n;
    list.push_back(base(company, Json{{"producto", p.code},        {"descripcion", p.name},
                                      {"descripfab", p.name},      {"tipoinv", "P"},
                                      {"invpos", "S"},             {"clase", p.category->clase},
                                      {"ecommerce", "N"},          {"comanda", "N"},
                                      {"subclase", ""},            {"marca", "Demo"},
                                      {"medida", "UND"},           {"servicio", "N"},
                                      {"serielote", "N"},          {"impuesto", p.category->taxed ? "IVA" : "IV0"},
                                      {"codbarra", barcode(n)},    {"codfabrica", ""},
                                      {"conteo", "N"},             {"presentacion", "UND"},
                                      {"especificacion", ""},      {"generico", "N"},
                                      {"factor", 1.0},             {"archivoImagen", 0},
                                      {"estado", "A"}}));
  }
  return list;
}

// Two records per product: the retail price "PVP" and the wholesale price "MAY", 10% lower, so
// 1.50 becomes 1.35. Both codes must also be in the "tipoPrecio" table.
Json precios(const std::string& company) {
  Json list = Json::array();
  for (const auto& p : products()) {
    list.push_back(base(company, Json{{"producto", p.code}, {"codigo", "PVP"}, {"descripcion", "Precio de venta"},
                                      {"precio", p.price}, {"descto", 0.0}}));
    list.push_back(base(company, Json{{"producto", p.code}, {"codigo", "MAY"}, {"descripcion", "Precio mayorista"},
                                      {"precio", round2(p.price * 0.9)}, {"descto", 0.0}}));
  }
  return list;
}

Json precios2(const std::string& company) {
  // Quantity ranges for every fifth product: 6 to 11 units 5% off, 12 and more 10% off.
  Json list = Json::array();
  int n = 0;
  for (const auto& p : products()) {
    // The count is tested before it rises, so P0001, P0006, P0011 and so on are taken, 40 of the
    // 200.
    if (n++ % 5 != 0) continue;
    // The price is stored already reduced, next to its percentage, so change the two together.
    // P0001 at 0.80 costs 0.76 from 6 units and 0.72 from 12.
    list.push_back(base(company, Json{{"producto", p.code}, {"unidesde", 6.0}, {"unihasta", 11.0},
                                      {"precio", round2(p.price * 0.95)}, {"porcentaje", 5.0}}));
    // 999999 serves as the open upper end.
    list.push_back(base(company, Json{{"producto", p.code}, {"unidesde", 12.0}, {"unihasta", 999999.0},
                                      {"precio", round2(p.price * 0.9)}, {"porcentaje", 10.0}}));
  }
  return list;
}

Json existencias(const std::string& company) {
  Json list = Json::array();
  int n = 0;
  for (const auto& p : products()) {
    ++n;
    for (const char* bodega : {"B01", "B02"}) {
      // The third character of the warehouse code is its digit, so a code must keep that form.
      // P0001 has (7 + 13) % 60 = 20 in B01 and 33 in B02; P0041 comes to 300 % 60 = 0 in B01, so
      // the data includes products that are out of stock.
      const double qty = (n * 7 + (bodega[2] - '0') * 13) % 60;
      list.push_back(base(company, Json{{"producto", p.code}, {"bodega", bodega}, {"ubicacion", "A1"},
                                        {"existencia", qty}, {"comprometido", 0.0}, {"pedidos", 0.0},
                                        {"costounit", round2(p.price * 0.7)},
                                        {"costototal", round2(qty * p.price * 0.7)}, {"fechacompra", "2026-01-01"}}));
    }
  }
  return list;
}

Json clientes(const std::string& company) {
  // The loop below counts to eight, so the number of names and its limit change together.
  const char* names[] = {"Consumidor Final", "María González", "Juan Pérez", "Distribuidora Norte S.A.",
                         "Ana Torres", "Comercial El Sol", "Luis Herrera", "Tienda La Esquina"};
  Json list = Json::array();
  for (int i = 0; i < 8; ++i) {
    // The first customer is the anonymous final consumer with 13 digits; the others get "09" and
    // eight digits, ten in all, such as 0911111111 for i = 1. These lengths match "largo" for the
    // types F and C in "tipoIden".
    const std::string idt = i == 0 ? "9999999999999" : "09" + std::to_string(10000000 + i * 1111111);
    // Customer i == 3 is the exception that buys at wholesale prices with 30 days to pay, and i ==
    // 0 has no credit limit to draw on.
    list.push_back(base(company, Json{{"idt", idt},
                                      {"tipoiden", i == 0 ? "F" : "C"},
                                      {"cliente", code("C", i + 1)},
                                      {"nombreRazonsocial", names[i]},
                                      {"nombreComercial", names[i]},
                                      {"direccion", "Calle " + std::to_string(i + 1) + " y Av. Central"},
                                      {"direccion2", "Guayaquil"},
                                      {"telefono", "0990000" + std::to_string(100 + i)},
                                      {"email", "cliente" + std::to_string(i + 1) + "@demo.invalid"},
                                      {"tipo", "01"},
                                      {"subtipo", "01"},
                                      {"vendedor", "V01"},
                                      {"tipoPrecio", i == 3 ? "MAY" : "PVP"},
                                      {"impuesto", "IVA"},
                                      {"termino", i == 3 ? "30" : "00"},
                                      {"consumo", 0.0},
                                      {"cupo", i == 0 ? 0.0 : 500.0},
                                      {"ctamayorcliente", "1.1.2.01"},
                                      {"estado", "A"}}));
  }
  return list;
}

// Finds the table by the endpoint's name. The small tables are written out here and hold the codes
// that the others refer to, so a code renamed in one place must be renamed in the rest.
Json table(const std::string& endpoint, const std::string& company) {
  if (endpoint == "productos") return productos(company);
  if (endpoint == "precios") return precios(company);
  if (endpoint == "precios2") return precios2(company);
  if (endpoint == "existencias") return existencias(company);
  if (endpoint == "clientes") return clientes(company);
  if (endpoint == "periodos") {
    Json list = Json::array();
    for (int m = 1; m <= 12; ++m) {
      // Sized for two digits and for a ten-character date, each with its terminator.
      char period[3], start[11], end[11];
      std::snprintf(period, sizeof period, "%02d", m);
      std::snprintf(start, sizeof start, "2026-%02d-01", m);
      std::snprintf(end, sizeof end, "2026-%02d-28", m);
      list.push_back(base(company, Json{{"anio", "2026"}, {"periodo", period}, {"fechaini", start}, {"fechafin", end},
                                        {"status", "A"}}));
    }
    return list;
  }
  if (endpoint == "cajas") {
    // The till refers to warehouse B01, tax IVA and price list PVP; its 15% repeats the rate in
    // "impuestos".
    return Json::array({base(company, Json{{"caja", kDemoTill}, {"descripcion", "Caja principal"},
                                           {"mensaje", "Gracias por su compra"}, {"serie", "001-001"},
                                           {"tipotrx", "FAC"}, {"trxdescrip", "Factura"},
                                           {"secuencial", "000000001"}, {"bodega", "B01"}, {"impuesto", "IVA"},
                                           {"impdescrip", "IVA 15%"}, {"porcentajeIva", 15.0}, {"recargo", ""},
                                           {"recargodescrip", ""}, {"porcentajeRecargo", 0.0}, {"valormaxcf", 50.0},
                                           {"tipoPrecio", "PVP"}, {"moneda", "USD"}, {"estado", "A"}})});
  }
  if (endpoint == "bodegas") {
    // The same two warehouses for which existencias() gives stock.
    return Json::array(
        {base(company, Json{{"bodega", "B01"}, {"descripcion", "Bodega principal"},
                            {"direccion", "Av. Principal 123"}, {"telefono", "04-2000000"},
                            {"email", "bodega@demo.invalid"}, {"estado", "A"}}),
         base(company, Json{{"bodega", "B02"}, {"descripcion", "Bodega norte"}, {"direccion", "Av. Norte 45"},
                            {"telefono", "04-2000001"}, {"email", "norte@demo.invalid"}, {"estado", "A"}})});
  }
  if (endpoint == "impuestos") {
    return Json::array(
        {base(company, Json{{"impuesto", "IVA"}, {"descripcion", "IVA 15%"}, {"porcentaje", 15.0}, {"estado", "A"}}),
         base(company, Json{{"impuesto", "IV0"}, {"descripcion", "IVA 0%"}, {"porcentaje", 0.0}, {"estado", "A"}})});
  }
  if (endpoint == "tipoPrecio") {
    return Json::array({base(company, Json{{"precio", "PVP"}, {"descripcion", "Precio de venta"}, {"estado", "A"}}),
                        base(company, Json{{"precio", "MAY"}, {"descripcion", "Precio mayorista"}, {"estado", "A"}})});
  }
  if (endpoint == "tiposClientes") {
    return Json::array(
        {base(company, Json{{"tipo", "01"}, {"descripcion", "Natural"}, {"captura", "N"}, {"estado", "A"}})});
  }
  if (endpoint == "subtiposClientes") {
    return Json::array({base(company, Json{{"subtipo", "01"}, {"descripcion", "General"}, {"estado", "A"}})});
  }
  if (endpoint == "tipoIden") {
    return Json::array(
        {base(company,
              Json{{"codigo", "C"}, {"descripcion", "Cédula"}, {"validar", "S"}, {"largo", 10}, {"estado", "A"}}),
         base(company, Json{{"codigo", "R"}, {"descripcion", "RUC"}, {"validar", "S"}, {"largo", 13}, {"estado", "A"}}),
         base(company, Json{{"codigo", "F"}, {"descripcion", "Consumidor final"}, {"validar", "N"}, {"largo", 13},
                            {"estado", "A"}})});
  }
  if (endpoint == "terminosCxc") {
    return Json::array({base(company, Json{{"termino", "00"}, {"descripcion", "Contado"}, {"cantdias", 0.0},
                                           {"estado", "A"}}),
                        base(company, Json{{"termino", "30"}, {"descripcion", "Crédito 30 días"}, {"cantdias", 30.0},
                                           {"estado", "A"}})});
  }
  if (endpoint == "formasPago") {
    // The code fills both "codigo" and "formapago". Holding `company` by reference is fine, as the
    // lambda is used only within this block.
    auto form = [&company](const char* code, const char* name, const char* indicator, double surcharge) {
      return base(company, Json{{"codigo", code}, {"descripcion", name}, {"indicador", indicator},
                                {"recargo", surcharge},
                                {"formapago", code}, {"ctamayor", "1.1.1.01"}, {"estado", "A"}});
    };
    return Json::array({form("EF", "Efectivo", "E", 0.0), form("TC", "Tarjeta de crédito", "T", 5.0),
                        form("TD", "Tarjeta de débito", "T", 0.0), form("CR", "Crédito", "N", 0.0)});
  }
  if (endpoint == "clientes2" || endpoint == "ingredientes") return Json::array();
  // An unknown name gets an empty list too, so a misspelt endpoint looks like a table without
  // records.
  return Json::array();
}

}  // namespace

// Returns the bare list of records; the "registros" object around it is added only for the replies
// below.
Json demoCatalogue(const std::string& endpoint, const std::string& company) {
  return table(endpoint, company);
}

void installDemoCatalogue(FakeBackend& backend, std::chrono::milliseconds delay) {
  // A new table needs its name here as well as a branch in table(): without the first it has no
  // route, without the second it is served empty.
  for (const char* endpoint : {"periodos", "cajas", "bodegas", "productos", "precios", "precios2", "existencias",
                               "impuestos", "tipoPrecio", "tiposClientes", "subtiposClientes", "tipoIden",
                               "terminosCxc", "formasPago", "clientes", "clientes2", "ingredientes"}) {
    // Each company's answer, made once; a request names its company in "cia_id".
    std::map<std::string, Reply> answers;
    for (const char* company : {kDemoCompany, kDemoCompany2}) {
      answers[company] = Reply::json(Json{{"registros", demoCatalogue(endpoint, company)}}).after(delay);
    }
    // The map is captured by copy because it ends with this round of the loop, while the handler
    // lives on in the backend.
    backend.on("GET", std::string("/CatalogosService/") + endpoint, [answers](const LoggedRequest& request) {
      const auto found = answers.find(request.header("cia_id"));
      // A "cia_id" that names neither company gets the first company's answer. at() is used since
      // the captured map is const, and the loop above has always filled that entry.
      return found != answers.end() ? found->second : answers.at(kDemoCompany);
    });
  }
}

}  // namespace fakebackend
