#pragma once

// A till test over the fake back end: a temporary home, the real database in
// it, the API client, and recording notices, dialogs, navigation and text
// prompts in the service locator.
#include "backend/backend_fixture.h"
#include "support/recording_fakes.h"

#include "backend/api_client.h"
#include "db/db_instance.h"
#include "platform/service_locator.h"
#include "till/pin_lock.h"
#include "till/text_prompter.h"
#include "till/start_data.h"
#include "till/till_routes.h"

#include <deque>
#include <memory>

namespace tilltest {

using backendtest::FakeBackend;
using backendtest::Json;
using backendtest::Reply;
using testsupport::runTask;

// Answers each prompt with the next scripted text (none: cancelled). A text
// that the prompt's check refuses is recorded and the next one is tried, as
// a cashier typing again in the dialog that stayed open.
class ScriptedTextPrompter : public till::TextPrompter {
 public:
  QCoro::Task<std::optional<QString>> ask(till::TextPrompt prompt) override {
    asked.push_back(prompt.title);
    while (!answers.empty()) {
      std::optional<QString> next = answers.front();
      answers.pop_front();
      if (!next) co_return std::nullopt;
      QString text = *next;
      if (prompt.check) {
        if (auto refusal = prompt.check(text)) {
          refusals.push_back(*refusal);
          continue;
        }
      }
      co_return text;
    }
    co_return std::nullopt;
  }
  std::deque<std::optional<QString>> answers;
  QStringList asked;
  QStringList refusals;
};

class TillTest : public backendtest::BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    db::resetDbInstanceForTests();
    auto& locator = platform::ServiceLocator::instance();
    locator.put<backend::ApiClient>(std::make_shared<backend::ApiClient>(), {.permanent = true});
    locator.put<platform::Notices>(notices, {.permanent = true});
    locator.put<platform::Prompter>(prompter, {.permanent = true});
    locator.put<platform::Navigator>(navigator, {.permanent = true});
    locator.put<till::TextPrompter>(texts, {.permanent = true});
    navigator->registerPage(till::routes::dataLoading, [] { return new QWidget(); });
    till::PinLock::restart();  // each test is a fresh run of the program
  }
  void TearDown() override {
    platform::ServiceLocator::instance().reset();
    BackendTest::TearDown();
    db::resetDbInstanceForTests();
  }

  // The database of the temporary home, registered by type as the start-up does.
  db::AppDatabase& database() {
    if (!_db) {
      _db = runTask(platform::ProviderContainer::root().readAsync(db::appDatabaseProvider));
      platform::ServiceLocator::instance().put<db::AppDatabase>(_db, {.permanent = true});
    }
    return *_db;
  }

  // A `usuarios` row as the login writes it, with `pin` as given.
  void addUser(const char* login, const char* nombres, const char* apellidos, const char* empresa, const QString& pin) {
    db::UsuariosCompanion row;
    row.login = QString::fromLatin1(login);
    row.nombres = QString::fromLatin1(nombres);
    row.apellidos = QString::fromLatin1(apellidos);
    row.pin = pin;
    row.telefono = QStringLiteral("00000");
    row.vendedor = QString();
    row.caja = QStringLiteral("001");
    row.supervisor = QString();
    row.empresaId = QString::fromLatin1(empresa);
    row.archivoImagen = 0;
    row.updatedAt = QDateTime::currentDateTime();
    database().upsert(database().usuarios(), row);
  }

  // A `cajas` row of the company and till, as the login writes it.
  void addTill(const char* empresa, const char* caja) {
    database().upsert(database().cajas(),
                      till::StartData::tillRow(QString::fromLatin1(empresa),
                                               Json{{"pvtcodigo", caja}, {"impporcentaje", 15}},
                                               QDateTime::currentDateTime()));
  }

  std::shared_ptr<testsupport::RecordingNotices> notices = std::make_shared<testsupport::RecordingNotices>();
  std::shared_ptr<testsupport::RecordingPrompter> prompter = std::make_shared<testsupport::RecordingPrompter>();
  std::shared_ptr<testsupport::RecordingNavigator> navigator = std::make_shared<testsupport::RecordingNavigator>();
  std::shared_ptr<ScriptedTextPrompter> texts = std::make_shared<ScriptedTextPrompter>();

 private:
  std::shared_ptr<db::AppDatabase> _db;
};

}  // namespace tilltest
