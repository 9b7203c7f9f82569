#include "platform/key_value_store.h"
#include "platform/paths.h"
#include "platform/secret_store.h"

#include "store_files.h"
#include "support/aged_file.h"
#include "support/full_disk.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <vector>

using testsupport::HomeTest;

namespace {

QByteArray bytesOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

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
  VX_SKIP_ON_WINDOWS(testsupport::kNoSecretKeyFile);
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

TEST_F(HomeTest, AWriteOntoAFullDiskKeepsThePreviousStoreFileAndSaysItFailed) {
  VX_NEEDS_FULL_DISK();
  for (const platformtest::StoreFile& s : platformtest::kStoreFiles) {
    SCOPED_TRACE(s.label);
    home.clearLog();
    ASSERT_TRUE(s.instance().write("theme_mode", "dark"));
    ASSERT_TRUE(s.instance().write("email_shopping", "cajero1"));
    const QByteArray before = bytesOf(s.path());
    {
      // Room for the first byte of the new file, not for all of it.
      testsupport::FullDisk full(1);
      EXPECT_FALSE(s.instance().write("lang_code", "es"));
      EXPECT_FALSE(s.instance().remove("theme_mode"));
      EXPECT_FALSE(s.instance().erase());
    }
    EXPECT_EQ(bytesOf(s.path()), before);
    EXPECT_TRUE(home.logged(QStringLiteral("[%1] cannot write").arg(s.label))) << home.logLines().join('\n').toStdString();
    // Nothing half-written is left beside it.
    for (const QString& file : home.allFiles()) EXPECT_FALSE(file.startsWith(s.path() + '.')) << file.toStdString();

    // The next start reads what was last written whole.
    s.reload();
    EXPECT_EQ(s.instance().readString("theme_mode"), QStringLiteral("dark"));
    EXPECT_EQ(s.instance().readString("email_shopping"), QStringLiteral("cajero1"));
    EXPECT_FALSE(s.instance().hasData("lang_code"));
  }
}

TEST_F(HomeTest, ARemovalTheDiskDidNotTakeIsWrittenByTheNextOne) {
  VX_NEEDS_FULL_DISK();
  for (const platformtest::StoreFile& s : platformtest::kStoreFiles) {
    SCOPED_TRACE(s.label);
    ASSERT_TRUE(s.instance().write("email_shopping", "cajero1"));
    {
      testsupport::FullDisk full(1);
      EXPECT_FALSE(s.instance().remove("email_shopping"));
      // Memory no longer holds the key, the file still does: no success without a write.
      EXPECT_FALSE(s.instance().remove("email_shopping"));
    }
    EXPECT_TRUE(s.instance().remove("email_shopping"));
    s.reload();
    EXPECT_FALSE(s.instance().hasData("email_shopping"));
  }
}

TEST_F(HomeTest, ASecretKeyThatCannotBeWrittenWholeProtectsNothing) {
  VX_SKIP_ON_WINDOWS(testsupport::kNoSecretKeyFile);
  VX_NEEDS_FULL_DISK();
  const QString keyFile = QDir(home.config()).filePath("secret.key");
  {
    testsupport::FullDisk full(8);
    EXPECT_FALSE(platform::secretStore().protect("tok-1"));
  }
  EXPECT_FALSE(QFileInfo::exists(keyFile));
  // Once there is room, what is sealed opens again after a restart.
  const auto sealed = platform::secretStore().protect("tok-1");
  ASSERT_TRUE(sealed);
  platform::setSecretStore(nullptr);
  EXPECT_EQ(platform::secretStore().unprotect(*sealed).value_or(""), "tok-1");
}

TEST_F(HomeTest, WhatAWriteCutShortLeftIsGoneAtTheNextStartAndTheFileReadsAsBefore) {
  // Each file the program writes whole: its value before the cut-short
  // write, and the restart that reads it again.
  std::vector<platformtest::StoreFile> files(std::begin(platformtest::kStoreFiles), std::end(platformtest::kStoreFiles));
#ifndef _WIN32
  // The secret store's key file (DPAPI's store on Windows keeps none).
  files.push_back({"SecretStore", [] { return QDir(platform::Paths::configDir()).filePath("secret.key"); },
                   [] { platform::setSecretStore(nullptr); }, nullptr});
#endif
  using std::chrono::hours;
  const auto old = hours(25);

  const auto sealed = platform::secretStore().protect("1234");
  ASSERT_TRUE(sealed.has_value());
  for (const auto& file : files) {
    if (file.instance) {
      ASSERT_TRUE(file.instance().write("theme_mode", "dark")) << file.label;
    }
  }
  for (const auto& file : files) {
    SCOPED_TRACE(file.label);
    const QString path = file.path();
    const QFileInfo target(path);
    const QDir dir = target.dir();
    const QByteArray before = bytesOf(path);
    ASSERT_FALSE(before.isEmpty());
    const QString name = target.fileName();
    // What a killed write leaves: the target's name, the mark and sixteen
    // digits, holding a cut-off new content, not written to for a day.
    const QStringList strays = {name + ".vx-write-0123456789abcdef", name + ".vx-write-ffffffffffffffff"};
    for (const QString& stray : strays) testsupport::putAgedFile(dir.filePath(stray), before.left(before.size() / 2), old);
    // Names no write of this file makes, however old: kept. Copies a person
    // made, those of earlier versions' writes (six letters: no mark tells
    // them from a person's), near misses of the mark.
    const QStringList others = {name + ".backup",
                                name + ".BACKUP",
                                name + ".AbCdEf",
                                name + ".corrupt-20261216-010203",
#ifndef _WIN32
                                name + ".vx-write-0123456789ABCDEF",  // on Windows, the stray's own name
#endif
                                name + ".vx-write-0123456789abcde",
                                name + ".vx-write-0123456789abcdef0",
#ifndef _WIN32
                                name + ".vx-write-0123456789abcdef\n",  // no name on Windows holds a line end
#endif
                                name + ".vx-write-0123456789abcdeg",
                                name + "x.vx-write-0123456789abcdef",
                                "other.vx-write-0123456789abcdef",
                                "." + name + ".vx-write-0123456789abcdef"};
    for (const QString& other : others) testsupport::putAgedFile(dir.filePath(other), "not ours", old);
    // A new file written to less than a day ago: another copy may be writing it.
    const QString recent = name + ".vx-write-1111111111111111";
    testsupport::putAgedFile(dir.filePath(recent), "being written", hours(23));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(name + ".vx-write-2222222222222222")));  // a folder is no write either

    file.reload();
    if (file.instance) {
      EXPECT_EQ(file.instance().readString("theme_mode"), QStringLiteral("dark"));
    } else {
      EXPECT_EQ(platform::secretStore().unprotect(*sealed), QByteArray("1234"));  // the same key
    }
    for (const QString& stray : strays) {
      EXPECT_FALSE(QFileInfo::exists(dir.filePath(stray))) << stray.toStdString();
      EXPECT_TRUE(home.logged(QStringLiteral("removed the unfinished write ") +
                              QDir::toNativeSeparators(dir.filePath(stray))))
          << stray.toStdString();
    }
    for (const QString& other : others) EXPECT_EQ(bytesOf(dir.filePath(other)), QByteArray("not ours")) << other.toStdString();
    EXPECT_EQ(bytesOf(dir.filePath(recent)), QByteArray("being written"));
    EXPECT_TRUE(QFileInfo(dir.filePath(name + ".vx-write-2222222222222222")).isDir());
    EXPECT_EQ(bytesOf(path), before);
  }
}
