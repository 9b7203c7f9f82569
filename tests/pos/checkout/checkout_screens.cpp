// The checkout screen for the screenshot program: the customer page with a
// picked customer's card, the payment page with an entry and cash, and the
// confirmation page, also as a sale whose printer never answered leaves it.
#include "backend/auth_storage.h"
#include "db/app_database.h"
#include "platform/key_value_store.h"
#include "platform/paths.h"
#include "platform/service_locator.h"
#include "pos/cart_controller.h"
#include "pos/checkout/check_out_controller.h"
#include "pos/checkout/check_out_screen.h"
#include "pos/checkout/checkout_state.h"
#include "platform/toast_notices.h"
#include "printing/fake_channels.h"
#include "support/screenshot_registry.h"
#include "ui/app_theme.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>

#include <memory>

namespace {

// Builds the checkout screen in a chosen state and hands the widget to the screenshot program.
// Each registration at the end calls the same builder with its own step. The builder replaces the
// shared services, fills a new in-memory database, puts one product in the cart, and only then
// creates the screen and moves its state and controller to the page wanted. The step with the
// silent printer also runs a real commit and waits for it, while the plain confirmation just marks
// the sale as committed.
const QDateTime kWhen(QDate(2024, 5, 1), QTime(9, 0));

// done and printerSilent both end on the confirmation page; printerSilent first takes the same
// entries as payment and then commits them.
enum class Step { customer, payment, done, printerSilent };

// The notices of the screen as toasts that stay for the picture.
class LastingToasts : public platform::Notices {
 public:
  explicit LastingToasts(QWidget* host) : _toasts(host) {}
  // The notice arrives const, so a copy carries the longer time: 600000 ms is ten minutes,
  // whatever duration the sender asked for.
  void show(const platform::Notice& notice) override {
    platform::Notice lasting = notice;
    lasting.durationMs = 600000;
    _toasts.show(lasting);
  }

 private:
  platform::ToastNotices _toasts;
};

// The sale on the payment page committed while the company's printer
// ("printer://Caja") never answers; back once the confirmation page is shown.
void commitWithASilentPrinter(db::AppDatabase& database, pos::CheckOutScreen& screen) {
  // The till's row: without it the ticket's sale is not found.
  database.upsert(database.cajas(), db::Caja{.empresaId = "001", .caja = "001", .tipotrx = "FA", .bodega = "01",
                                             .tipoPrecio = "01", .updatedAt = kWhen}
                                        .toCompanion());
  // The destination names a printer instead of a network address, so the port stays 0.
  database.upsert(database.parametros(), db::Parametro{.empresa = "001", .nombrecomercial = "Tienda Sol",
                                                       .destination = "printer://Caja", .port = 0, .paper = "mm80",
                                                       .templatePath = "invoice.txt", .templateIsAsset = true,
                                                       .updatedSync = kWhen, .updatedAt = kWhen}
                                             .toCompanion());
  // Must exist before the commit starts and outlive the wait. Locals are destroyed in reverse
  // order, so the task below goes before the channel it may still be using.
  printingtest::SilentChannel printers(printing::WindowsPrinterService::kChannel);
  auto& locator = platform::ServiceLocator::instance();
  // The toasts need the screen as their host, so they can take the place of the registered notices
  // only now that the screen exists.
  locator.remove<platform::Notices>({}, true);
  locator.put<platform::Notices>(std::make_shared<LastingToasts>(&screen), {.owner = &screen});
  // Starts the commit without waiting for it; the task is kept in a local because the loop below
  // polls it.
  auto committing = screen.state().finalizarPagoYGuardar();
  QElapsedTimer waited;
  waited.start();
  // Waits for both the end of the task and page 2, running the event loop in slices of up to 10 ms
  // so that timers and printer answers are handled. After 20 seconds it gives up, and the picture
  // shows whatever the screen holds then.
  while ((!committing.isReady() || screen.controller().currentPage() != 2) && waited.elapsed() < 20000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
}

QWidget* checkout(bool dark, Step step) {
  // Static, so one directory serves every call and stays until the program ends.
  static QTemporaryDir home;
  auto& locator = platform::ServiceLocator::instance();
  // Every picture starts from its own cart and database: the ones of the call before are taken out
  // first.
  locator.remove<pos::CartController>(QString::fromLatin1(pos::CartController::kTag), true);
  locator.remove<db::AppDatabase>({}, true);
  auto database = std::make_shared<db::AppDatabase>(db::Connection::memory());
  locator.put<db::AppDatabase>(database, {.permanent = true});
  // The directory has to be set before the store starts, here and again at the end.
  platform::Paths::setDocumentsDir(home.path());
  platform::KeyValueStore::start();
  // The company 001 is the one every row below is stored under; another value here would leave the
  // screen without its data.
  backend::AuthStorage::setUserData(nlohmann::ordered_json{{"ciadefault", "001"}, {"usr_id", "ana"}});
  ui::AppTheme::changeTheme(dark ? ui::ThemeType::dark : ui::ThemeType::light);
  ui::AppTheme::setTextDirection(Qt::LeftToRight);  // as the Spanish texts set it at start
  ui::AppTheme::applyToApplication();

  database->upsert(database->productos(),
                   db::Producto{.empresaId = "001", .producto = "CAF3", .descripcion = QStringLiteral("Café molido"),
                                .clase = "ABA", .marca = "M", .medida = "UNIDAD", .impuesto = "N", .factor = 1,
                                .estado = "A", .updatedAt = kWhen}
                       .toCompanion());
  database->upsert(database->precios(), db::Precio{"001", "CAF3", "01", "P", 6.80, 0, kWhen}.toCompanion());
  for (const auto& [codigo, descripcion, indicador] :
       {std::tuple{"EF", "Efectivo", "E"}, std::tuple{"TC", "Tarjeta de crédito", "T"}}) {
    database->upsert(database->formasPago(),
                     db::FormasPagoData{.empresaId = "001", .codigo = codigo, .descripcion = QString::fromUtf8(descripcion),
                                        .indicador = indicador, .estado = "A", .updatedAt = kWhen}
                         .toCompanion());
  }
  // The available credit on the card is the limit less what is used: 1000 - 150 = 850.
  database->upsert(database->clientes(),
                   db::Cliente{.empresaId = "001", .idt = "0912345678", .nombreRazonsocial = "Mercado Norte S.A.",
                               .nombreComercial = "Mercado Norte", .direccion = "Av. 9 de Octubre 100",
                               .email = "ventas@norte.ec", .consumo = 150, .cupo = 1000, .estado = "A",
                               .updatedAt = kWhen}
                       .toCompanion());
  pos::CartController& cart = pos::CartController::instance();
  const auto row = database->select(database->productos()).getSingle();
  // Three at 6.80 are 20.40, so the 10 by card and 15 in cash entered below cover the sale. The
  // silent printer step depends on that, since a refused commit would not reach page 2.
  cart.agregarProductoAlCarrito(
      pos::Product::fromRows(row, database->select(database->precios()).getFirstOrNull(), std::nullopt, std::nullopt),
      QStringLiteral("Caja"), 3);

  // Created after the cart has its line. Nothing here deletes the screen; it passes to the caller.
  auto* screen = new pos::CheckOutScreen();
  if (step == Step::done) {
    // The controller refuses page 2 until a sale is marked as committed, so this line has to come
    // first.
    screen->controller().markSaleCommitted();
    screen->controller().onPageChanged(2, true);
  } else if (step == Step::customer) {
    screen->state().onSearchClienteChanged(QStringLiteral("norte"));
    // The search has to run first: row 0 is its result, the one customer stored above.
    screen->state().pickSearchRow(0);
  } else {
    screen->state().addPago(QStringLiteral("TC"), QStringLiteral("10"));
    // The field holds what the picture shows and the state holds the number that is checked, so
    // both get 15. The result of findChild is used directly: the field must keep this object name.
    screen->findChild<QLineEdit*>(QStringLiteral("valorEfectivo"))->setText(QStringLiteral("15"));
    screen->state().setCash(15);
    screen->controller().onPageChanged(1, true);
    if (step == Step::printerSilent) commitWithASilentPrinter(*database, *screen);
  }
  platform::Paths::setDocumentsDir({});
  platform::KeyValueStore::start();
  return screen;
}

REGISTER_SCREENSHOT("pos-checkout-customer", [](bool dark) { return checkout(dark, Step::customer); });
REGISTER_SCREENSHOT("pos-checkout-payment", [](bool dark) { return checkout(dark, Step::payment); });
REGISTER_SCREENSHOT("pos-checkout-done", [](bool dark) { return checkout(dark, Step::done); });
REGISTER_SCREENSHOT("pos-checkout-printer-timeout", [](bool dark) { return checkout(dark, Step::printerSilent); });

}  // namespace
