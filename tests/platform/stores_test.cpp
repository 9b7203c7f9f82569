#include "platform/key_value_store.h"
#include "platform/paths.h"
#include "platform/secret_store.h"

#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using testsupport::HomeTest;

TEST_F(HomeTest, UnwritableDocumentsFolderNeverStopsTheProgram) {
  // A documents folder below a plain file can be neither made nor written.
  QFile blocker(QDir(home.root()).filePath("blocker"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  platform::Paths::setDocumentsDir(QDir(home.root()).filePath("blocker/Documents"));
  platform::KeyValueStore::start();
  auto& store = platform::KeyValueStore::instance();
  EXPECT_FALSE(store.write("user_data", {{"usr_id", "u1"}}));
  EXPECT_TRUE(home.logged("[KeyValueStore] cannot write"));
  // The value lives on in memory for the rest of the run.
  EXPECT_EQ(store.read("user_data").value()["usr_id"], "u1");
}

TEST_F(HomeTest, SecretKeyFileIsPrivateAndEachProtectionIsFresh) {
  auto& secrets = platform::secretStore();
  const auto a = secrets.protect("1234");
  const auto b = secrets.protect("1234");
  ASSERT_TRUE(a && b);
  EXPECT_NE(*a, *b);
  EXPECT_EQ(secrets.unprotect(*a).value_or(""), "1234");
  const QFileInfo key(QDir(home.config()).filePath("secret.key"));
  ASSERT_TRUE(key.exists());
  EXPECT_EQ(key.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                                 QFileDevice::WriteOther | QFileDevice::ExeOther | QFileDevice::ExeGroup),
            QFileDevice::Permissions());

  // A tampered value, or one sealed under another key, reads as absent.
  QByteArray tampered = *a;
  tampered[tampered.size() - 1] = static_cast<char>(tampered[tampered.size() - 1] ^ 1);
  EXPECT_FALSE(secrets.unprotect(tampered));
  ASSERT_TRUE(QFile::remove(key.filePath()));
  platform::setSecretStore(nullptr);
  EXPECT_FALSE(platform::secretStore().unprotect(*a));
}
