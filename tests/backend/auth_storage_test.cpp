/*
 * These tests check how AuthStorage keeps the token, the key and the user data map in the
 * key-value store, and what it derives from them. Each test works in the temporary home of its
 * fixture, writes through AuthStorage and reads back through its getters. Calling
 * KeyValueStore::start() again stands in for a program restart, so a test can compare what the
 * running program sees with what is on disk. The last two tests fill the disk and expect
 * SessionNotKept, with the earlier session intact both in memory and after a restart.
 */
#include "backend/auth_storage.h"
#include "backend/login_state.h"

#include "platform/key_value_store.h"
#include "platform/provider_container.h"
#include "support/full_disk.h"
#include "support/temp_home.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using backend::AuthStorage;
using Json = nlohmann::ordered_json;

class AuthStorageTest : public testsupport::HomeTest {};

TEST_F(AuthStorageTest, UserDataReadsMapsAndJsonTextsOfMapsOnly) {
  auto& box = platform::KeyValueStore::instance();
  struct Case {
    const char* name;
    Json stored;
    std::optional<Json> expected;
  };
  // Json("...") builds a JSON string and does not parse it, so the second to fourth rows store
  // plain text. "[1,2]" is valid JSON but holds a list, so it reads as no user data, just as
  // "hola" and the number 3 do.
  const Case cases[] = {
      {"map", Json{{"usr_id", "ana"}}, Json{{"usr_id", "ana"}}},
      {"JSON text of a map", Json("{\"usr_id\":\"ana\"}"), Json{{"usr_id", "ana"}}},
      {"JSON text of a list", Json("[1,2]"), std::nullopt},
      {"text that is not JSON", Json("hola"), std::nullopt},
      {"number", Json(3), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    box.write(AuthStorage::kUserDataKey, c.stored);
    EXPECT_EQ(AuthStorage::getUserData(), c.expected);
  }
  // A key that is absent must read the same way as an unusable value: as no user data.
  box.remove(AuthStorage::kUserDataKey);
  EXPECT_FALSE(AuthStorage::getUserData().has_value());
}

TEST_F(AuthStorageTest, DerivedValuesOfTheSession) {
  // The company is stored here as the number 7 and must come out as the text "7", with no zeros
  // added.
  AuthStorage::setUserData(Json{{"ciadefault", 7}, {"usr_id", "ana"}, {"usr_nombre", "Ana María"}});
  EXPECT_EQ(AuthStorage::companyId(), QStringLiteral("7"));
  EXPECT_EQ(AuthStorage::userId(), QStringLiteral("ana"));
  EXPECT_EQ(AuthStorage::userName(), QStringLiteral("Ana María"));
  // The update merges into the stored map: usr_nombre survives, so the name becomes "Ana María"
  // plus a space and "Pérez". The company given as text keeps its leading zeros, "008".
  AuthStorage::updateFields(Json{{"usr_apellido", "Pérez"}, {"ciadefault", "008"}});
  EXPECT_EQ(AuthStorage::userName(), QStringLiteral("Ana María Pérez"));
  EXPECT_EQ(AuthStorage::companyId(), QStringLiteral("008"));

  // setUserData replaces the map instead of merging, so the earlier ciadefault is gone and
  // companyId() has no value. A null name, with no surname left, yields an empty text.
  AuthStorage::setUserData(Json{{"usr_nombre", nullptr}});
  EXPECT_EQ(AuthStorage::userName(), QString());
  EXPECT_FALSE(AuthStorage::companyId().has_value());
}

TEST_F(AuthStorageTest, UpdateFieldsWithNothingStoredKeepsOnlyTheGivenEntries) {
  AuthStorage::updateFields(Json{{"ciadefault", "001"}});
  // The extra parentheses keep the preprocessor from splitting the macro's argument at the comma
  // inside the braces.
  EXPECT_EQ(AuthStorage::getUserData(), (Json{{"ciadefault", "001"}}));
}

TEST_F(AuthStorageTest, ClearAllRemovesTheWholeSession) {
  AuthStorage::setToken(QStringLiteral("t"));
  AuthStorage::setPkey(QStringLiteral("k"));
  AuthStorage::setUserData(Json{{"usr_id", "ana"}, {"ciadefault", "001"}});
  AuthStorage::clearAll();
  EXPECT_FALSE(AuthStorage::getToken());
  EXPECT_FALSE(AuthStorage::getPkey());
  EXPECT_FALSE(AuthStorage::getUserData());
  EXPECT_FALSE(AuthStorage::companyId());
  EXPECT_FALSE(AuthStorage::userId());
}

TEST_F(AuthStorageTest, TheTokenAndKeyAreNeverWrittenInClear) {
  const QString token = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.secret-token-value");
  const QString key = QStringLiteral("pkey-secret-0123456789");
  AuthStorage::setToken(token);
  AuthStorage::setPkey(key);
  AuthStorage::setUserData(Json{{"usr_id", "ana"}});
  EXPECT_EQ(AuthStorage::getToken(), token);
  EXPECT_EQ(AuthStorage::getPkey(), key);

  const QStringList files = home.allFiles();
  // Without this check an empty list would let the loop below pass without having looked at a
  // file.
  ASSERT_FALSE(files.isEmpty());
  for (const QString& path : files) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    for (const QString& secret : {token, key}) {
      EXPECT_FALSE(bytes.contains(secret.toUtf8())) << path.toStdString();
      // The Base64 form is searched too, because a secret that was merely encoded would pass the
      // plain search.
      EXPECT_FALSE(bytes.contains(secret.toUtf8().toBase64())) << path.toStdString();
    }
  }

  // A restart reads the session back; the login state starts false.
  platform::KeyValueStore::start();
  EXPECT_EQ(AuthStorage::getToken(), token);
  EXPECT_FALSE(platform::ProviderContainer::root().read(backend::isLoggedInProvider));
}

TEST_F(AuthStorageTest, AValueTheDiskCannotTakeIsRefusedAndTheOldOneStays) {
  VX_NEEDS_FULL_DISK();
  AuthStorage::setToken(QStringLiteral("tok-old"));
  AuthStorage::setPkey(QStringLiteral("pk-old"));
  const Json before{{"usr_id", "ana"}, {"ciadefault", "001"}};
  AuthStorage::setUserData(before);
  const struct {
    const char* name;
    std::function<void()> write;
  } cases[] = {
      {"token", [] { AuthStorage::setToken(QStringLiteral("tok-new")); }},
      {"key", [] { AuthStorage::setPkey(QStringLiteral("pk-new")); }},
      {"user data", [] { AuthStorage::setUserData(Json{{"usr_id", "luis"}}); }},
      {"merged fields", [] { AuthStorage::updateFields(Json{{"ciadefault", "002"}}); }},
  };
  // The session is not set up again between cases: each refused write must leave the old values,
  // which the next case then relies on.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // The inner block ends the full disk before the checks below restart the store.
      testsupport::FullDisk full(1);
      EXPECT_THROW(c.write(), backend::SessionNotKept);
    }
    // Neither memory nor the file took it: a restart finds what this run sees.
    for (bool restarted : {false, true}) {
      // The first pass reads the running store; only then does the second reload it. Restarting
      // first would hide a value that had changed in memory alone.
      if (restarted) platform::KeyValueStore::start();
      EXPECT_EQ(AuthStorage::getToken(), QStringLiteral("tok-old"));
      EXPECT_EQ(AuthStorage::getPkey(), QStringLiteral("pk-old"));
      EXPECT_EQ(AuthStorage::getUserData(), before);
    }
  }
  EXPECT_TRUE(home.logged(QStringLiteral("[AuthStorage] \"auth_token\" no se pudo guardar en este equipo")));
}

TEST_F(AuthStorageTest, ARemovalTheDiskCannotTakeKeepsTheSessionUntilOneIsWritten) {
  VX_NEEDS_FULL_DISK();
  const Json data{{"usr_id", "ana"}, {"ciadefault", "001"}};
  const auto expectSession = [&](bool kept) {
    // What this run sees is what a restart finds.
    for (bool restarted : {false, true}) {
      SCOPED_TRACE(restarted ? "after a restart" : "in this run");
      if (restarted) platform::KeyValueStore::start();
      EXPECT_EQ(AuthStorage::getToken(), kept ? std::optional(QStringLiteral("tok")) : std::nullopt);
      EXPECT_EQ(AuthStorage::getPkey(), kept ? std::optional(QStringLiteral("pk")) : std::nullopt);
      EXPECT_EQ(AuthStorage::getUserData(), kept ? std::optional(data) : std::nullopt);
    }
  };
  const struct {
    const char* name;
    std::function<void()> remove;
    const char* key;  // the only value removed; none: all three
  } cases[] = {
      {"whole session", [] { AuthStorage::clearAll(); }, nullptr},
      {"token", [] { AuthStorage::removeToken(); }, AuthStorage::kTokenKey},
      {"key", [] { AuthStorage::removePkey(); }, AuthStorage::kPkeyKey},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AuthStorage::setToken(QStringLiteral("tok"));
    AuthStorage::setPkey(QStringLiteral("pk"));
    AuthStorage::setUserData(data);
    {
      testsupport::FullDisk full(1);
      // The second attempt shows that a failed removal leaves nothing behind that would make a
      // repeat look done.
      for (int attempt = 0; attempt < 2; ++attempt) {
        try {
          c.remove();
          // ADD_FAILURE records the failure without throwing, so the catch below cannot swallow
          // it.
          ADD_FAILURE() << "a removal the disk did not take was reported done";
        } catch (const backend::SessionNotKept& e) {
          // The text depends on the call: removing one value gives the general message, while
          // clearAll(), whose key is null here, gives the logout one.
          EXPECT_EQ(e.text(), c.key ? backend::SessionNotKept::message() : backend::SessionNotKept::logoutMessage());
        }
      }
    }
    expectSession(true);
    // With room on the disk the removal is written.
    c.remove();
    // After a single removal the other two values are still stored, so only the removed key is
    // checked, before and after a restart. clearAll() then drops the rest, so that
    // expectSession(false) holds for all three cases and the next one starts empty.
    if (c.key) {
      EXPECT_FALSE(platform::KeyValueStore::instance().hasData(c.key));
      platform::KeyValueStore::start();
      EXPECT_FALSE(platform::KeyValueStore::instance().hasData(c.key));
      AuthStorage::clearAll();
    }
    expectSession(false);
  }
}

}  // namespace
