/*
 * Checks what the key-value stores keep on disk: values that survive a restart, unreadable files
 * that are set aside, and secrets that are stored sealed. The tests write through a store or
 * straight into its file, make the store load again where the file matters, and then look at the
 * values, the files in the temporary home and the log. A file replaced by hand is followed by a
 * start or reload before its values are read.
 */
#include "platform/key_value_store.h"
#include "platform/secret_store.h"

#include "store_files.h"
#include "support/temp_home.h"
#include "support/windows_skip.h"

#include <QDir>
#include <QFile>

using testsupport::HomeTest;

TEST_F(HomeTest, KeyValueStoreSurvivesARestart) {
  auto& store = platform::KeyValueStore::instance();
  ASSERT_TRUE(store.write("user_data", {{"usr_id", "u1"}, {"ciadefault", "001"}}));
  platform::KeyValueStore::start();
  // The store is fetched again after the start instead of going through the reference taken before
  // it.
  auto value = platform::KeyValueStore::instance().read("user_data");
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ((*value)["ciadefault"], "001");
}

TEST_F(HomeTest, CorruptStoreFileIsMovedAsideAndStoreStartsEmpty) {
  const QString path = platform::KeyValueStore::filePath();
  {
    // The inner block closes the file, and so flushes its bytes, before the store starts and reads
    // it.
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
    // The file set aside must hold the original bytes, so nothing the user had is lost when the
    // store starts empty.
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
    // Base64 is only an encoding, so a secret found in that form would count as written in clear.
    EXPECT_FALSE(bytes.contains(secret.toUtf8().toBase64())) << file.toStdString();
  }
}

TEST_F(HomeTest, SecretThatCannotBeUnprotectedReadsAsAbsent) {
  auto& kv = platform::KeyValueStore::instance();
  // A plain write puts the value in without sealing it, so readSecret cannot open it and must
  // report it absent instead of returning the raw text.
  ASSERT_TRUE(kv.write("auth_token", "bm61HXVoBMeeNU=="));
  EXPECT_FALSE(kv.readSecret("auth_token").has_value());
}

TEST_F(HomeTest, StoreFilesNestedTooDeeplyAreMovedAsideAndTheFirstWriteWorks) {
  // A valid JSON file whose writing back would recurse once per level: the
  // start-up's first write (the language) used to overflow the stack.
  const std::string deep = R"({"lang_code": "es", "x": )" + std::string(50000, '[') + std::string(50000, ']') + "}";
  // At the limit the file is kept: one object and 255 arrays.
  const std::string atLimit = R"({"lang_code": "es", "x": )" + std::string(255, '[') + std::string(255, ']') + "}";
  // A failed ASSERT inside the lambda leaves only the lambda, not the test around it.
  auto writeFile = [](const QString& path, const std::string& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.data(), static_cast<qint64>(text.size()));
  };
  for (const platformtest::StoreFile& s : platformtest::kStoreFiles) {
    SCOPED_TRACE(s.label);
    home.clearLog();
    writeFile(s.path(), deep);
    s.reload();
    // The language stands before the deep part of the text, yet it is not salvaged: the whole file
    // is refused.
    EXPECT_FALSE(s.instance().hasData("lang_code"));
    EXPECT_TRUE(s.instance().write("lang_code", "en"));
    EXPECT_TRUE(home.logged("unreadable store file moved to"));
    bool keptAside = false;
    for (const auto& file : home.allFiles()) {
      QFile f(file);
      if (file.startsWith(s.path() + ".corrupt-") && f.open(QIODevice::ReadOnly)) keptAside = f.size() == qint64(deep.size());
    }
    EXPECT_TRUE(keptAside);
    s.reload();
    EXPECT_EQ(s.instance().readString("lang_code"), QStringLiteral("en"));

    home.clearLog();
    writeFile(s.path(), atLimit);
    s.reload();
    // This write makes the store save its whole content, including the arrays at the limit, and
    // not just the new language.
    EXPECT_TRUE(s.instance().write("lang_code", "pt"));
    EXPECT_TRUE(s.instance().hasData("x"));
    EXPECT_FALSE(home.logged("unreadable store file"));
  }
}

TEST_F(HomeTest, SecretsSealedUnderAnotherKeyReadAsAbsentAndAreLoggedOnce) {
  VX_SKIP_ON_WINDOWS(testsupport::kNoSecretKeyFile);
  const QString secret = QStringLiteral("tok-SECRET-77");
  auto& kv = platform::KeyValueStore::instance();
  ASSERT_TRUE(kv.writeSecret("auth_token", secret));
  ASSERT_TRUE(kv.writeSecret("pkey", secret));
  // Another valid key in place of the user's: every sealed value fails to open.
  QFile key(QDir(home.config()).filePath("secret.key"));
  ASSERT_TRUE(key.open(QIODevice::WriteOnly));
  key.write(QByteArray(32, '\x5a'));
  key.close();
  // Drops the secret store in use, so that the next read works with the key file now on disk.
  platform::setSecretStore(nullptr);
  EXPECT_FALSE(kv.readSecret("auth_token").has_value());
  EXPECT_FALSE(kv.readSecret("pkey").has_value());
  // A third failed read, of a name already tried, still must not add a second log line.
  EXPECT_FALSE(kv.readSecret("auth_token").has_value());
  int said = 0;
  for (const QString& line : home.logLines()) {
    said += line.contains("[KeyValueStore] stored secrets cannot be read") ? 1 : 0;
    EXPECT_FALSE(line.contains(secret));
  }
  EXPECT_EQ(said, 1);
}
