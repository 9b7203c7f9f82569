#include "platform/key_value_store.h"

#include "support/temp_home.h"

#include <QFile>

using testsupport::HomeTest;

TEST_F(HomeTest, KeyValueStoreSurvivesARestart) {
  auto& store = platform::KeyValueStore::instance();
  ASSERT_TRUE(store.write("user_data", {{"usr_id", "u1"}, {"ciadefault", "001"}}));
  platform::KeyValueStore::start();
  auto value = platform::KeyValueStore::instance().read("user_data");
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ((*value)["ciadefault"], "001");
}

TEST_F(HomeTest, CorruptStoreFileIsMovedAsideAndStoreStartsEmpty) {
  const QString path = platform::KeyValueStore::filePath();
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{not json");
  }
  platform::KeyValueStore::start();
  EXPECT_FALSE(platform::KeyValueStore::instance().hasData("user_data"));
  EXPECT_TRUE(home.logged("unreadable store file moved to"));
  bool keptAside = false;
  for (const auto& file : home.allFiles()) {
    if (!file.contains(".corrupt-")) continue;
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    keptAside = f.readAll() == "{not json";
  }
  EXPECT_TRUE(keptAside);
}

TEST_F(HomeTest, SecretIsNeverWrittenInClear) {
  const QString secret = QStringLiteral("tok-3f9a8b7c-SECRET");
  auto& kv = platform::KeyValueStore::instance();
  ASSERT_TRUE(kv.writeSecret("auth_token", secret));
  ASSERT_TRUE(platform::PreferencesStore::instance().writeSecret("password_shopping", secret));
  EXPECT_EQ(kv.readSecret("auth_token").value_or(QString()), secret);
  for (const auto& file : home.allFiles()) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_FALSE(bytes.contains(secret.toUtf8())) << file.toStdString();
    EXPECT_FALSE(bytes.contains(secret.toUtf8().toBase64())) << file.toStdString();
  }
}

TEST_F(HomeTest, SecretThatCannotBeUnprotectedReadsAsAbsent) {
  auto& kv = platform::KeyValueStore::instance();
  ASSERT_TRUE(kv.write("auth_token", "bm90IHNlYWxlZA=="));
  EXPECT_FALSE(kv.readSecret("auth_token").has_value());
}
