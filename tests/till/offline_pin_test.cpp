// The offline PIN login: digests in `usuarios.pin`, the refused PIN, the
// five-key session map.
#include "till_fixture.h"

#include "backend/auth_storage.h"
#include "backend/login_state.h"
#include "db/company_parameters.h"
#include "db/pin_digest.h"
#include "till/log_in_controller.h"
#include "till/offline_pin.h"

#include <gtest/gtest.h>

namespace tilltest {
namespace {

using till::LogInController;

class OfflinePinTest : public TillTest {
 protected:
  void SetUp() override {
    TillTest::SetUp();
    addUser("ana", "Ana", "Paz", "001", db::PinDigest::make(QStringLiteral("1234")));
    addUser("luis", "Luis", "Mora", "002", QString::fromLatin1(db::PinDigest::kPlaceholder));
    db::ParametrosCompanion company = db::CompanyParameters::defaultRow(
        QStringLiteral("001"), Json{{"cia_nomext", "Comercial Demo"}}, QStringLiteral("S"), QByteArray(),
        QDateTime::currentDateTime());
    database().upsert(database().parametros(), company);
    backend::AuthStorage::setUserData(Json{{"usr_id", "previo"}, {"ciaruc", "0999"}, {"caja", "009"}});
  }

  void loginWith(std::initializer_list<std::optional<QString>> typed) {
    texts->answers.assign(typed.begin(), typed.end());
    LogInController controller;
    runTask(controller.loginOfflinePin());
  }
  Json session() { return backend::AuthStorage::getUserData().value_or(Json()); }
  bool openedDataLoading() const { return navigator->history.contains(QStringLiteral("replace:/SplashScreen2")); }
};

TEST_F(OfflinePinTest, MatchingPinStoresTheFiveKeySessionAndOpensDataLoading) {
  loginWith({QStringLiteral("  1234 ")});
  EXPECT_EQ(texts->asked, QStringList{QStringLiteral("Login offline por PIN")});
  const Json expected{{"usr_id", "ana"}, {"usr_nombre", "Ana"}, {"usr_apellido", "Paz"}, {"ciadefault", "001"},
                      {"cianomcomp", "Comercial Demo"}};
  EXPECT_EQ(session(), expected);
  EXPECT_TRUE(openedDataLoading());
  // The offline way in leaves the login state (and so the synchronisation) alone.
  EXPECT_FALSE(platform::ProviderContainer::root().read(backend::isLoggedInProvider));
}

TEST_F(OfflinePinTest, RefusalsLeaveTheSessionAsItWas) {
  const Json before = session();
  const struct {
    std::vector<std::optional<QString>> typed;
    const char* notice;  // nullptr: none
  } cases[] = {
      {{std::nullopt}, nullptr},                                  // cancelled
      {{QStringLiteral("   ")}, nullptr},                          // nothing typed
      {{QStringLiteral("0000")}, "PIN incorrecto"},
      {{QStringLiteral("73591")}, "PIN incorrecto"},               // the no-PIN placeholder itself
  };
  for (const auto& c : cases) {
    notices->shown.clear();
    navigator->history.clear();
    texts->answers.assign(c.typed.begin(), c.typed.end());
    LogInController controller;
    runTask(controller.loginOfflinePin());
    if (c.notice) {
      EXPECT_TRUE(notices->any(QString::fromUtf8(c.notice)));
    } else {
      EXPECT_TRUE(notices->shown.empty());
    }
    EXPECT_EQ(session(), before);
    EXPECT_FALSE(openedDataLoading());
  }
}

TEST_F(OfflinePinTest, RefusedPinKeepsTheDialogOpen) {
  addUser("eva", "Eva", "Luna", "001", db::PinDigest::make(QStringLiteral("4826")));
  loginWith({QStringLiteral(" 4826 "), std::nullopt});
  EXPECT_EQ(texts->refusals, QStringList{QStringLiteral("El PIN no puede ser \"4826\"")});
  EXPECT_FALSE(openedDataLoading());

  texts->refusals.clear();
  loginWith({QStringLiteral("4826"), QStringLiteral("1234")});
  EXPECT_EQ(texts->refusals.size(), 1);
  EXPECT_EQ(session().value("usr_id", ""), "ana");
}

TEST_F(OfflinePinTest, PinSharedByTwoCashiersLogsNobodyIn) {
  addUser("eva", "Eva", "Luna", "002", db::PinDigest::make(QStringLiteral("1234")));
  const Json before = session();
  loginWith({QStringLiteral("1234")});
  EXPECT_EQ(session(), before);
  EXPECT_FALSE(openedDataLoading());
  EXPECT_EQ(notices->shown.size(), 1u);
}

TEST_F(OfflinePinTest, MissingCompanyRowGivesAnEmptyName) {
  addUser("eva", "Eva", "Luna", "777", db::PinDigest::make(QStringLiteral("5555")));
  loginWith({QStringLiteral("5555")});
  EXPECT_EQ(session().value("cianomcomp", "x"), "");
  EXPECT_EQ(session().value("ciadefault", ""), "777");
}

TEST(OfflinePinEntry, TrimsAndRefusesOneValue) {
  QString text = QStringLiteral(" 4826 ");
  EXPECT_EQ(till::OfflinePin::checkEntry(text), QStringLiteral("El PIN no puede ser \"4826\""));
  text = QStringLiteral(" 1234\t");
  EXPECT_FALSE(till::OfflinePin::checkEntry(text).has_value());
  EXPECT_EQ(text, QStringLiteral("1234"));
}

}  // namespace
}  // namespace tilltest
