// The settings page's state: company texts, printer settings, installed
// printers, the offline PIN, the printer test and the logout.
#include "till_fixture.h"

#include "backend/auth_storage.h"
#include "backend/login_state.h"
#include "db/company_parameters.h"
#include "db/pin_digest.h"
#include "till/config_controller.h"
#include "till/settings_printers.h"

#include "platform/key_value_store.h"
#include "support/full_disk.h"

#include <gtest/gtest.h>

namespace tilltest {
namespace {

using till::ConfigController;

// Runs a ConfigController against the fixture's database, the stored session and a scripted
// printer service, then checks its fields, the saved row, the notices and the navigation. SetUp
// registers the service and stores a session for company 001. A test then adjusts the session, the
// row or the fake, and only afterwards calls opened(), because loading reads all three. Logout and
// PIN changes are judged by what is left in storage, not just by the notice shown.
class FakePrinters : public till::SettingsPrinters {
 public:
  QCoro::Task<QStringList> getInstalledPrinters() override { co_return installed; }
  QCoro::Task<std::optional<QString>> getDefaultPrinter() override { co_return preferred; }
  QCoro::Task<bool> testPrinter(QString destination, int port, QString paper) override {
    tested.push_back(destination + QLatin1Char('|') + QString::number(port) + QLatin1Char('|') + paper);
    co_return answers;
  }
  QStringList installed;
  // Empty means the system has no default printer, which makes the controller fall back to its
  // network printer.
  std::optional<QString> preferred;
  bool answers = true;
  QStringList tested;
};

class ConfigTest : public TillTest {
 protected:
  void SetUp() override {
    TillTest::SetUp();
    // The locator and the fixture share this object, so a test can change the answers or read the
    // recorded calls after the controller has started using it.
    platform::ServiceLocator::instance().put<till::SettingsPrinters>(printers, {.permanent = true});
    // The name and tax number here are the fallback for a company without a stored row;
    // storeCompanyRow uses different ones so that a test can tell the two sources apart.
    backend::AuthStorage::setUserData(Json{{"usr_id", "ana"}, {"ciadefault", "001"}, {"ciarazonsocial", "Demo S.A."},
                                           {"ciaruc", "0991"}});
    // The blank name and the one starting with "Error:" are not printers and must be dropped while
    // loading, which leaves two of the four.
    printers->installed = {QStringLiteral("EPSON TM-T20"), QStringLiteral("   "), QStringLiteral("Error: sin canal"),
                           QStringLiteral("PDF")};
    printers->preferred = QStringLiteral("EPSON TM-T20");
  }

  // Stores a complete row for company 001, the session's company. Call it before opened(), since
  // the controller reads the row while it loads.
  void storeCompanyRow(const QString& destination) {
    db::ParametrosCompanion row = db::CompanyParameters::defaultRow(
        QStringLiteral("001"), Json{{"cia_nomext", "Demo Guardada"}, {"cia_idt", "0992"}}, QStringLiteral("S"),
        QByteArray(), QDateTime::currentDateTime());
    row.destination = destination;
    // No field of the controller is set to this value, so finding it unchanged after a save proves
    // that the second destination was left alone.
    row.destination2 = QStringLiteral("tcp://10.0.0.9:9100");
    database().upsert(database().parametros(), row);
  }
  // Needs at least one stored row. The tests keep a single company, so index 0 is its row.
  db::Parametro companyRow() { return database().select(database().parametros()).get().at(0); }

  // Returns a controller whose company data and printer list have both finished loading, so tests
  // can read its fields without waiting.
  std::unique_ptr<ConfigController> opened() {
    auto controller = std::make_unique<ConfigController>();
    database();
    // The fixture owns the database. The empty deleter lets the controller hold a shared pointer
    // without destroying the database when the controller goes away.
    runTask(controller->init(nullptr, std::shared_ptr<db::AppDatabase>(&database(), [](db::AppDatabase*) {})));
    runTask(controller->loadAvailablePrinters());
    return controller;
  }

  std::shared_ptr<FakePrinters> printers = std::make_shared<FakePrinters>();
};

// The fake still offers EPSON TM-T20 as the default printer here, so these values show that a
// stored destination is not replaced by it.
TEST_F(ConfigTest, StoredRowWinsOverTheDefaultPrinter) {
  storeCompanyRow(QStringLiteral("tcp://192.168.1.50:9100"));
  auto controller = opened();
  EXPECT_FALSE(controller->isLoading);
  EXPECT_FALSE(controller->isLoadingPrinters);
  EXPECT_EQ(controller->nombreEmpresa, QStringLiteral("Demo Guardada"));
  EXPECT_EQ(controller->rucEmpresa, QStringLiteral("0992"));
  EXPECT_EQ(controller->alias, QStringLiteral("tcp://192.168.1.50:9100"));
  EXPECT_EQ(controller->destination, QStringLiteral("tcp://192.168.1.50:9100"));
  EXPECT_EQ(controller->port, QStringLiteral("9100"));
  // The stored destination is a network address and not an installed printer, so the selector
  // stands on manual entry.
  EXPECT_EQ(controller->selectedPrinter, QStringLiteral("manual"));
  EXPECT_EQ(controller->availablePrinters, (QStringList{QStringLiteral("EPSON TM-T20"), QStringLiteral("PDF")}));
}

TEST_F(ConfigTest, WithoutRowTheDefaultPrinterIsPreselected) {
  auto controller = opened();
  EXPECT_EQ(controller->nombreEmpresa, QStringLiteral("Demo S.A."));
  EXPECT_EQ(controller->alias, QStringLiteral("EPSON TM-T20"));
  EXPECT_EQ(controller->destination, QStringLiteral("printer://EPSON TM-T20"));
  // A system printer is addressed by name, so its port is 0 instead of the 9100 used for network
  // printers.
  EXPECT_EQ(controller->port, QStringLiteral("0"));
  EXPECT_EQ(controller->selectedPrinter, QStringLiteral("EPSON TM-T20"));
}

TEST_F(ConfigTest, NoCompanyGivesDefaultsAndRefusesToSave) {
  backend::AuthStorage::setUserData(Json{{"usr_id", "ana"}});
  // With a default printer left in place, the alias and destination would come from it and the
  // network defaults below would not show.
  printers->preferred.reset();
  auto controller = opened();
  EXPECT_FALSE(controller->empresaActual.has_value());
  EXPECT_EQ(controller->alias, QStringLiteral("Impresora red 1"));
  EXPECT_EQ(controller->destination, ConfigController::defaultDestination());
  EXPECT_EQ(controller->port, QStringLiteral("9100"));
  EXPECT_EQ(controller->paper, QStringLiteral("mm80"));
  runTask(controller->savePrinterParams());
  EXPECT_TRUE(notices->any(QStringLiteral("Seleccione una empresa primero")));
  // The notice alone would not prove the refusal; the table must also stay empty.
  EXPECT_TRUE(database().select(database().parametros()).get().empty());
}

TEST_F(ConfigTest, SavingNormalisesTheTextsAndTouchesOnlyThePrinterColumns) {
  storeCompanyRow(QStringLiteral("tcp://192.168.1.50:9100"));
  const struct {
    const char* destination;
    const char* port;
    const char* paper;
    const char* selected;  // nullptr: manual entry
    const char* savedDestination;
    qint64 savedPort;
    const char* savedPaper;
  } cases[] = {
      {" tcp://10.1.1.1:9100 ", "abc", " mm58 ", nullptr, "tcp://10.1.1.1:9100", 9100, "mm58"},
      {"tcp://10.1.1.1:9100", "", "", nullptr, "tcp://10.1.1.1:9100", 9100, "mm80"},
      {"printer://PDF", "0", "mm72", "PDF", "printer://PDF", 0, "mm72"},
      {"  ", "9100", "mm80", "PDF", "printer://PDF", 9100, "mm80"},
  };
  for (const auto& c : cases) {
    // A fresh controller loads the row saved by the previous case, so each round has to set
    // destination, port and paper itself.
    auto controller = opened();
    // Selecting comes first because it fills in destination and port; done later, it would
    // overwrite the texts under test.
    if (c.selected) controller->selectSystemPrinter(QString::fromLatin1(c.selected));
    controller->destination = QString::fromLatin1(c.destination);
    controller->port = QString::fromLatin1(c.port);
    controller->paper = QString::fromLatin1(c.paper);
    // Without this, a notice from an earlier step could satisfy the check below.
    notices->shown.clear();
    runTask(controller->savePrinterParams());
    EXPECT_TRUE(notices->any(QStringLiteral("Parámetros de impresora guardados"))) << c.destination;
    EXPECT_FALSE(controller->isSaving);
    const db::Parametro row = companyRow();
    EXPECT_EQ(row.destination, QString::fromLatin1(c.savedDestination)) << c.destination;
    EXPECT_EQ(row.port, c.savedPort) << c.destination;
    EXPECT_EQ(row.paper, QString::fromLatin1(c.savedPaper)) << c.destination;
    // These last three columns are not printer entries of this page, so each save must leave them
    // as storeCompanyRow wrote them.
    EXPECT_EQ(row.destination2, QStringLiteral("tcp://10.0.0.9:9100"));
    EXPECT_EQ(row.templatePath, QString::fromLatin1(db::CompanyParameters::kDefaultTemplate));
    EXPECT_EQ(row.nombre, QStringLiteral("Demo Guardada"));
  }

  // An emptied destination with the manual entry saves the default network printer.
  auto controller = opened();
  controller->selectManualPrinter();
  controller->destination.clear();
  runTask(controller->savePrinterParams());
  EXPECT_EQ(companyRow().destination, ConfigController::defaultDestination());
  EXPECT_EQ(controller->alias, QStringLiteral("Impresora manual"));
}

TEST_F(ConfigTest, SavingCreatesTheRowOfACompanyWithoutOne) {
  auto controller = opened();
  controller->paper = QStringLiteral("mm58");
  runTask(controller->savePrinterParams());
  const db::Parametro row = companyRow();
  EXPECT_EQ(row.empresa, QStringLiteral("001"));
  EXPECT_EQ(row.nombre, QStringLiteral("Demo S.A."));
  // The session carries just one company name, so the new row uses it for both name columns.
  EXPECT_EQ(row.nombrecomercial, QStringLiteral("Demo S.A."));
  EXPECT_EQ(row.ruc, QStringLiteral("0991"));
  EXPECT_EQ(row.destination, QStringLiteral("printer://EPSON TM-T20"));
  EXPECT_EQ(row.port, 0);
  EXPECT_EQ(row.paper, QStringLiteral("mm58"));
  // The test never sets this value; it comes from the defaults of a newly created row.
  EXPECT_EQ(row.intervaloSync, 25);
}

TEST(ConfigPinRules, MessagesInOrder) {
  // The first rule that fails gives the message: empty, then length, then digits, then the refused
  // PIN. "12a4" has four characters, so it passes the length rule and fails on the letter.
  const struct {
    const char* pin;
    const char* message;
  } pins[] = {{"", "Ingrese un PIN"},
              {"123", "El PIN debe tener 4 dígitos"},
              {"12345", "El PIN debe tener 4 dígitos"},
              {"12a4", "El PIN debe ser numérico"},
              {"١٢٣٤", "El PIN debe ser numérico"},  // digits of another script
              {"4826", "El PIN no puede ser \"4826\""},  // the offline login refuses it
              {"0000", nullptr}};
  for (const auto& c : pins) {
    // The texts must be read as UTF-8. Read as Latin-1, each digit of the other script would
    // become two characters, and the length message would appear instead of the numeric one.
    const auto message = ConfigController::pinError(QString::fromUtf8(c.pin));
    if (c.message) {
      EXPECT_EQ(message, QString::fromUtf8(c.message)) << c.pin;
    } else {
      EXPECT_FALSE(message.has_value()) << c.pin;
    }
  }
  // An empty confirmation also differs from the PIN, so this shows that the request to confirm
  // takes precedence over the mismatch message.
  EXPECT_EQ(ConfigController::pinConfirmError(QStringLiteral("1234"), QString()), QStringLiteral("Confirme el PIN"));
  EXPECT_EQ(ConfigController::pinConfirmError(QStringLiteral("1234"), QStringLiteral("1243")),
            QStringLiteral("El PIN no coincide"));
  EXPECT_FALSE(ConfigController::pinConfirmError(QStringLiteral("1234"), QStringLiteral("1234")).has_value());
}

TEST_F(ConfigTest, PinIsStoredAsADigestOfTheSessionUser) {
  // The user starts with the placeholder instead of a digest, so a successful verify below can
  // only come from the update.
  addUser("ana", "Ana", "", "001", QString::fromLatin1(db::PinDigest::kPlaceholder));

  auto controller = opened();
  controller->pin = QStringLiteral("12a4");
  controller->pinConfirm = QStringLiteral("12a4");
  runTask(controller->updateUserPin());
  EXPECT_TRUE(notices->any(QStringLiteral("El PIN debe ser numérico")));

  controller->pin = QStringLiteral("2468");
  controller->pinConfirm = QStringLiteral("2468");
  runTask(controller->updateUserPin());
  EXPECT_TRUE(notices->any(QStringLiteral("PIN actualizado")));
  const QString stored = database().select(database().usuarios()).get().at(0).pin;
  // The stored text must not contain the PIN, yet verify must accept the PIN against it.
  EXPECT_FALSE(stored.contains(QStringLiteral("2468")));
  EXPECT_TRUE(db::PinDigest::verify(QStringLiteral("2468"), stored));
  EXPECT_EQ(controller->pin, QStringLiteral("2468"));  // the texts keep their contents

  // A session user without a row changes nothing and says so.
  backend::AuthStorage::setUserData(Json{{"usr_id", "nadie"}, {"ciadefault", "001"}});
  notices->shown.clear();
  // The controller still holds the valid 2468, so the call gets past the PIN rules and fails on
  // the user, who is read from the session at the time of the call.
  runTask(controller->updateUserPin());
  EXPECT_TRUE(notices->any(QStringLiteral("No se pudo actualizar el PIN")));
  // Without a user id the update stops with its own message, distinct from the one for an unknown
  // user.
  backend::AuthStorage::setUserData(Json{{"ciadefault", "001"}});
  runTask(controller->updateUserPin());
  EXPECT_TRUE(notices->any(QStringLiteral("No hay usuario en sesión")));
}

TEST_F(ConfigTest, PrinterTestReportsWhatThePrinterAnswered) {
  auto controller = opened();
  runTask(controller->testPrinter());
  EXPECT_TRUE(notices->any(QStringLiteral("Impresora respondida correctamente")));
  EXPECT_EQ(printers->tested, QStringList{QStringLiteral("printer://EPSON TM-T20|0|mm80")});

  printers->answers = false;
  notices->shown.clear();
  runTask(controller->testPrinter());
  EXPECT_TRUE(notices->any(QStringLiteral("No se pudo comunicar con la impresora")));

  // Without a printer service nothing can be reached: never a success.
  platform::ServiceLocator::instance().remove<till::SettingsPrinters>({}, true);
  notices->shown.clear();
  runTask(controller->testPrinter());
  EXPECT_TRUE(notices->any(QStringLiteral("No se pudo comunicar con la impresora")));
  EXPECT_FALSE(notices->any(QStringLiteral("Impresora respondida correctamente")));
}

TEST_F(ConfigTest, LogoutAsksThenClearsTheSessionAndReturnsToTheEntry) {
  // Logout ends by navigating to this route, so a page has to be registered for it.
  navigator->registerPage(till::routes::welcome, [] { return new QWidget(); });
  backend::AuthStorage::setToken(QStringLiteral("tok"));
  auto controller = opened();
  controller->pin = QStringLiteral("1234");

  // Answers are button indexes, one for each dialog: 0 cancels and 1 confirms.
  prompter->answers = {0};  // "Cancelar"
  runTask(controller->logout());
  ASSERT_EQ(prompter->asked.size(), 1u);
  EXPECT_EQ(prompter->asked[0].title, QStringLiteral("Cerrar sesión"));
  EXPECT_TRUE(backend::AuthStorage::getUserData().has_value());
  EXPECT_TRUE(controller->empresaActual.has_value());
  EXPECT_TRUE(navigator->history.isEmpty());

  // Set to true first, so that the false read after logout is a real change and not the starting
  // value.
  platform::ProviderContainer::root().setState(backend::isLoggedInProvider, true);
  prompter->answers = {1};  // "Cerrar sesión"
  runTask(controller->logout());
  EXPECT_FALSE(platform::ProviderContainer::root().read(backend::isLoggedInProvider));
  EXPECT_FALSE(backend::AuthStorage::getUserData().has_value());
  EXPECT_FALSE(backend::AuthStorage::getToken().has_value());
  EXPECT_FALSE(controller->empresaActual.has_value());
  EXPECT_EQ(controller->nombreEmpresa, QString());
  EXPECT_EQ(controller->destination, QString());
  EXPECT_EQ(controller->pin, QString());
  // The alias is not cleared with the other texts and keeps the name of the default printer.
  EXPECT_EQ(controller->alias, QStringLiteral("EPSON TM-T20"));
  EXPECT_EQ(navigator->history, QStringList{QStringLiteral("replaceAll:splash")});
}

TEST_F(ConfigTest, ALogoutTheDiskCannotTakeSaysSoAndTheNextOneIsWritten) {
  VX_NEEDS_FULL_DISK();
  navigator->registerPage(till::routes::welcome, [] { return new QWidget(); });
  backend::AuthStorage::setToken(QStringLiteral("tok"));
  platform::ProviderContainer::root().setState(backend::isLoggedInProvider, true);
  auto controller = opened();
  const QString company = controller->nombreEmpresa;
  // Guards the comparison further down, which would otherwise also hold for two empty names.
  ASSERT_FALSE(company.isEmpty());
  prompter->answers = {1, 1};  // "Cerrar sesión", twice
  {
    // The disk counts as full only inside this block. The object's end gives the space back, so
    // the second logout can write.
    testsupport::FullDisk full(1);
    runTask(controller->logout());
  }
  // Said as the disk's matter; the cashier stays, with the session in memory as on the disk.
  ASSERT_EQ(notices->shown.size(), 1u);
  EXPECT_EQ(notices->shown[0].title, QStringLiteral("Error"));
  EXPECT_EQ(notices->shown[0].message, backend::SessionNotKept::logoutMessage());
  EXPECT_TRUE(navigator->history.isEmpty());
  EXPECT_TRUE(platform::ProviderContainer::root().read(backend::isLoggedInProvider));
  EXPECT_EQ(controller->nombreEmpresa, company);
  // The first pass reads the running store; the second starts the store again, so it shows what
  // the disk really holds.
  for (bool restarted : {false, true}) {
    if (restarted) platform::KeyValueStore::start();
    EXPECT_EQ(backend::AuthStorage::getToken(), QStringLiteral("tok")) << restarted;
    EXPECT_TRUE(backend::AuthStorage::getUserData().has_value()) << restarted;
  }

  runTask(controller->logout());
  EXPECT_EQ(navigator->history, QStringList{QStringLiteral("replaceAll:splash")});
  // Started again so that the missing token and user are confirmed from the disk and not merely
  // from memory.
  platform::KeyValueStore::start();
  EXPECT_FALSE(backend::AuthStorage::getToken().has_value());
  EXPECT_FALSE(backend::AuthStorage::getUserData().has_value());
}

}  // namespace
}  // namespace tilltest
