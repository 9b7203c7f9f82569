// The order area's pages for the screenshot program.
#include "support/pictures_shown.h"
#include "support/screenshot_registry.h"

#include "order_area_data.h"

#include "orders/dashboard_screen.h"
#include "orders/full_app_screen.h"
#include "orders/login_screen.h"
#include "orders/orden_detail_screen.h"
#include "orders/order_controller.h"
#include "orders/order_line_card.h"
#include "orders/order_screen.h"
#include "orders/order_sheets.h"
#include "orders/product_search.h"
#include "orders/products_flow_controller.h"
#include "orders/products_flow_screen.h"
#include "orders/profile_screen.h"
#include "orders/screen_parts.h"
#include "orders/single_product_screen.h"
#include "orders/linea_detalle.h"
#include "orders/order_screen_controller.h"
#include "backend/api_service.h"
#include "backend/auth_storage.h"
#include "backend/http_client_provider.h"
#include "backend/module_codes.h"
#include "db/app_database.h"
#include "db/db_instance.h"
#include "platform/paths.h"
#include "platform/provider_container.h"
#include "platform/prompt_dialog.h"
#include "platform/service_locator.h"
#include "shell/page_frame.h"
#include "support/lasting_toasts.h"
#include "support/run_task.h"
#include "ui/app_theme.h"
#include "ui/empresa_sheet.h"

#include "fake_backend.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <qcorotask.h>

#include <algorithm>
#include <stdexcept>

namespace {

void themed(bool dark) {
  // The pages open the database: keep it in a throw-away home.
  static QTemporaryDir home;
  platform::Paths::setDocumentsDir(home.filePath(QStringLiteral("documents")));
  platform::Paths::setAppSupportDir(home.filePath(QStringLiteral("support")));
  platform::Paths::setConfigDir(home.filePath(QStringLiteral("config")));
  ui::AppTheme::initTextStyle();
  ui::AppTheme::changeTheme(dark ? ui::ThemeType::dark : ui::ThemeType::light);
  ui::AppTheme::setTextDirection(Qt::LeftToRight);
  ui::AppTheme::applyToApplication();
}

REGISTER_SCREENSHOT("orders-login", [](bool dark) -> QWidget* {
  themed(dark);
  return new orders::LoginScreen();
});

REGISTER_SCREENSHOT("orders-shell", [](bool dark) -> QWidget* {
  themed(dark);
  return new orders::ShoppingManagerFullApp();
});

std::shared_ptr<db::AppDatabase> appDatabase() {
  return QCoro::waitFor(platform::ProviderContainer::root().readAsync(db::appDatabaseProvider));
}

// The database with the sample customers and catalogue, written once per run.
std::shared_ptr<db::AppDatabase> catalogue() {
  auto database = appDatabase();
  static const bool seeded = [&] {
    orderstest::seedOrderArea(*database, true);
    return true;
  }();
  Q_UNUSED(seeded);
  return database;
}

// A session of the company "001" with a customer and two stored orders of the
// sample catalogue, whose figures add up by the order detail's own rules: a
// line's subtotal is its quantity times its price, its discount that
// percentage of the subtotal, its VAT the stored rate on what is left.
void seedOrders() {
  backend::AuthStorage::setUserData(
      backend::Json{{"ciadefault", "001"}, {"cianomcomp", "Distribuidora Andina"}, {"ciaruc", "0990011223001"}});
  auto database = catalogue();
  const QDateTime now = QDateTime::currentDateTime();
  struct Line {
    qint64 id;
    qint64 linea;
    const char* producto;
    double cantidad;
    double precio;
    double descuento;
    bool taxed;
  };
  const Line lines[] = {
      {41, 1, "E005", 8, 4.75, 5, true},    // 38.00 - 1.90 + 12 % of 36.10 = 40.43
      {42, 1, "A001", 24, 2.20, 5, false},  // the range price: 52.80 - 2.64 = 50.16
      {42, 2, "B002", 10, 3.10, 2, true},   // 31.00 - 0.62 + 12 % of 30.38 = 34.03; the order 84.19
  };
  for (qint64 id : {41, 42}) {
    database->upsert(database->ordenes(),
                     db::Ordene{.empresaId = "001", .id = id, .noorden = QString::number(id), .fecha = now,
                                .cliente = "0911", .vendedor = "V01", .puntoentrega = "", .ruta = "R",
                                .estado = id == 41 ? "E" : "P", .updatedAt = now}
                         .toCompanion());
  }
  for (const Line& line : lines) {
    db::Ordenes1Data row{.empresaId = "001", .id = line.id, .linea = line.linea, .producto = line.producto,
                         .cantidad = line.cantidad, .precio = line.precio, .descuento = line.descuento,
                         .subtotal = line.cantidad * line.precio,
                         .impuesto = line.taxed ? std::optional<QString>(QStringLiteral("S")) : std::nullopt,
                         .porcentajeIva = line.taxed ? 12.0 : 0.0, .updatedAt = now};
    const orders::LineaDetalle amounts = orders::LineaDetalle::of(row);
    row.imptosvlr = amounts.impuesto;
    row.total = amounts.total;
    database->upsert(database->ordenes1(), row.toCompanion());
  }
}

REGISTER_SCREENSHOT("orders-dashboard", [](bool dark) -> QWidget* {
  themed(dark);
  seedOrders();
  return new orders::DashboardScreen();
});

REGISTER_SCREENSHOT("orders-profile", [](bool dark) -> QWidget* {
  themed(dark);
  return new orders::ProfileScreen();
});

// The sample catalogue and the products flow over it.
orders::ProductsFlowController& sampleFlow() {
  backend::AuthStorage::setUserData(backend::Json{{"usr_id", "carla"},
                                                  {"ciadefault", "001"},
                                                  {"cianomcomp", "Distribuidora Andina"},
                                                  {"ciarazonsocial", "Distribuidora Andina S.A."}});
  auto database = catalogue();
  auto& flow = orders::ProductsFlowController::registered();
  QCoro::waitFor(flow.init(nullptr, nullptr, database));
  return flow;
}

// The products flow with its customer chosen.
orders::ProductsFlowController& flowWithCustomer() {
  auto& flow = sampleFlow();
  if (!flow.clienteSeleccionado()) QCoro::waitFor(flow.seleccionarCliente(flow.clientes().at(0)));
  orders::OrderController::registered().setDb(flow.db());
  return flow;
}

// The order of the customer: a quantity inside the range, a discounted product, notes.
void orderInProgress() {
  auto& flow = flowWithCustomer();
  auto& order = orders::OrderController::registered();
  if (!order.lines().empty()) return;
  const auto products = orders::ProductSearch::page(*flow.db(), {"001", "01", "01"}, QString(), 10, 0);
  for (const auto& product : products) {
    if (product.producto == "A001" || product.producto == "B002" || product.producto == "E005") {
      QCoro::waitFor(order.addProductToOrder(flow.withPicture(product)));
    }
  }
  QCoro::waitFor(order.setCantidad(order.lines().at(0), 12));
  QCoro::waitFor(order.verificarPermisosDescuentos());
  QCoro::waitFor(order.editarDescuentoManual(order.lines().at(1), 3));
  order.setNotas(QStringLiteral("Entregar en horario de la mañana."));
}

// A dialog's content as the window shows it: over the dimmed page, in a card.
QWidget* overPage(QWidget* content, const QString& title = QString()) {
  const ui::ThemeData& theme = ui::AppTheme::shoppingManagerTheme();
  auto* page = new QWidget();
  page->setAutoFillBackground(true);
  QPalette palette = page->palette();
  palette.setColor(QPalette::Window, theme.scaffoldBackgroundColor.darker(160));
  page->setPalette(palette);
  auto* centre = new QVBoxLayout(page);
  centre->addStretch(1);
  auto* row = new QHBoxLayout();
  row->addStretch(1);
  platform::Dialog dialog;
  dialog.title = title;
  if (!title.isEmpty()) dialog.buttons = {QStringLiteral("Cancelar"), QStringLiteral("Actualizar")};
  dialog.body = [content] { return content; };
  auto* card = new platform::PromptDialog(dialog, nullptr);
  card->setParent(page, Qt::Widget);
  card->setAutoFillBackground(true);
  row->addWidget(card);
  row->addStretch(1);
  centre->addLayout(row);
  centre->addStretch(1);
  return page;
}

// Runs the events until `done`; a screen that never gets there is not drawn.
template <class Done>
void settle(Done done) {
  if (!testsupport::waitUntil(done)) throw std::runtime_error("the screen did not finish loading");
}

// Customers enough to fill the customer search's list. They sort after the
// sample area's first customer, whom the other screens choose (and the
// screen that shows them renders after those that show the list).
void seedMoreCustomers(db::AppDatabase& database) {
  const char* const names[] = {"Farmacia San José", "Ferretería Los Álamos", "Panadería La Espiga",
                               "Supermercado del Río", "Víveres Doña Rosa", "Ferretería Central",
                               "Librería Papelera Norte", "Farmacia del Pacífico", "Pastelería Dulce Hogar",
                               "Ferretería El Tornillo", "Frutería Verde Limón", "Distribuidora Ríos Hermanos"};
  int n = 30;
  for (const char* name : names) {
    ++n;
    database.upsert(database.clientes(),
                    db::Cliente{.empresaId = "001", .idt = QStringLiteral("09%1123001").arg(n),
                                .cliente = QStringLiteral("C%1").arg(n), .nombreRazonsocial = QString::fromUtf8(name),
                                .vendedor = "Ana Vendedora", .tipoPrecio = "01", .estado = "A",
                                .updatedAt = QDateTime::currentDateTime()}
                        .toCompanion());
  }
}

// The products tab of the shell in the program's frame (its text scale), no
// customer chosen, a customer search typed and its results open.
QWidget* customerSearchShown() {
  auto& flow = sampleFlow();
  seedMoreCustomers(*flow.db());
  QCoro::waitFor(flow.reloadClientes());
  flow.limpiarClienteYProductos();
  auto* frame = new shell::PageFrame();
  auto* shellPage = new orders::ShoppingManagerFullApp(orders::FullAppController::Products);
  frame->setPage(shellPage);
  auto* products = shellPage->findChild<orders::ProductsFlowScreen*>();
  settle([&] { return !products->isInitializing(); });
  auto* field = products->findChild<QLineEdit*>(QStringLiteral("ordersCustomerSearch"));
  for (const QChar c : QStringLiteral("er")) {
    QKeyEvent press(QEvent::KeyPress, c.toUpper().unicode(), Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(field, &press);
  }
  settle([&] { return !flow.isSearchingClientes() && flow.clientesFiltrados().size() < flow.clientes().size(); });
  return frame;
}

REGISTER_SCREENSHOT("orders-products-customer-search", [](bool dark) -> QWidget* {
  themed(dark);
  return customerSearchShown();
});

REGISTER_SCREENSHOT("orders-products", [](bool dark) -> QWidget* {
  themed(dark);
  flowWithCustomer();
  return new orders::ProductsFlowScreen();
});

// In the program's frame, with its text scale.
REGISTER_SCREENSHOT("orders-order", [](bool dark) -> QWidget* {
  themed(dark);
  orderInProgress();
  auto* frame = new shell::PageFrame();
  frame->setPage(new orders::OrderScreen());
  return testsupport::withPictures(frame);
});

// A back end that accepts the salesperson, for the order screen's save.
std::shared_ptr<backend::ApiService> acceptingBackEnd() {
  static fakebackend::FakeBackend fake;
  static const bool started = [] {
    if (!fake.start("127.0.0.2")) return false;
    fake.answer("GET", std::string(backend::modules::kOrdersPath) + "/getParamsVendedor",
                fakebackend::Reply::json(fakebackend::Json{{"success", true}}));
    return true;
  }();
  Q_UNUSED(started);
  auto http = std::make_shared<backend::HttpClient>(
      backend::createBaseOptions(QString::fromStdString(fake.baseUrl()), backend::kServiceTimeout));
  return std::make_shared<backend::ApiService>(http, http);
}

// The order screen right after its save: the stored order, closed, and the notice.
REGISTER_SCREENSHOT("orders-order-saved", [](bool dark) -> QWidget* {
  themed(dark);
  orderInProgress();
  auto database = appDatabase();
  database->upsert(database->usuarios(),
                   db::Usuario{.login = "carla", .nombres = "Carla", .apellidos = "Paz", .pin = "73591",
                               .telefono = "73591", .vendedor = "V01", .caja = "", .supervisor = "",
                               .empresaId = "001", .archivoImagen = 0, .updatedAt = QDateTime::currentDateTime()}
                       .toCompanion());
  auto* screen = new orders::OrderScreen();
  screen->resize(testsupport::ScreenshotRegistry::instance().size());  // its layout when it saved
  platform::ServiceLocator::instance().put<platform::Notices>(std::make_shared<testsupport::LastingToasts>(screen), {.owner = screen});
  orders::OrderController::registered().setApiService(acceptingBackEnd());
  QCoro::waitFor(screen->screenController().guardarOrden());
  return testsupport::withPictures(screen);
});

REGISTER_SCREENSHOT("orders-order-detail", [](bool dark) -> QWidget* {
  themed(dark);
  seedOrders();
  flowWithCustomer();
  appDatabase()->rawExecute("UPDATE ordenes SET notas = 'Entregar en la bodega' WHERE id = 42");
  return new orders::OrdenDetailScreen(42, "001", "PENDIENTE");
});

REGISTER_SCREENSHOT("orders-product-detail", [](bool dark) -> QWidget* {
  themed(dark);
  auto& flow = flowWithCustomer();
  const auto found = orders::ProductSearch::firstByCode(*flow.db(), {"001", "01", "01"}, "B002");
  return testsupport::withPictures(new orders::SingleProductScreen(flow.withPicture(*found)));
});

REGISTER_SCREENSHOT("orders-notes-sheet", [](bool dark) -> QWidget* {
  themed(dark);
  return overPage(new orders::NotesSheet(QStringLiteral("Entregar en horario de la mañana.")));
});

REGISTER_SCREENSHOT("orders-delivery-sheet", [](bool dark) -> QWidget* {
  themed(dark);
  auto& flow = flowWithCustomer();
  auto& order = orders::OrderController::registered();
  QCoro::waitFor(order.cargarDirecciones(flow.clienteSeleccionado()->idt));
  return overPage(orders::direccionesSheet(order, flow));
});

REGISTER_SCREENSHOT("orders-quantity-dialog", [](bool dark) -> QWidget* {
  themed(dark);
  return overPage(orders::OrderLineCard::quantityBody(QStringLiteral("Arroz Flor 2kg"), std::make_shared<QString>("2.5")),
                  QStringLiteral("Editar Cantidad"));
});

std::vector<ui::EmpresaSheet::Entry> sampleEmpresas() {
  return {{"001", "0990011223001", "Distribuidora Andina S.A.", "Av. Las Américas"},
          {"002", "0991122334001", "Comercial del Pacífico", "Calle 10 y Av. 3"},
          {"003", "", "", "Sin dirección"}};
}

REGISTER_SCREENSHOT("orders-company-sheet", [](bool dark) -> QWidget* {
  themed(dark);
  return overPage(new ui::EmpresaSheet(sampleEmpresas(), "001", ui::AppTheme::shoppingManagerTheme()));
});

}  // namespace
