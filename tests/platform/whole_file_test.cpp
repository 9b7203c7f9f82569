// A whole-file write: what it replaces and what it leaves beside it.
#include "platform/whole_file.h"
#include "support/windows_skip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray bytesOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(WholeFile, AReplacedFileKeepsItsPermissionsAndItsLinkAndNothingIsLeftBeside) {
  VX_SKIP_ON_WINDOWS(std::string(testsupport::kNoFileModes) + "; " + testsupport::kNoLinks);
  QTemporaryDir dir;
  QTemporaryDir elsewhere;
  // A store kept elsewhere through a link, readable by others but not by the
  // owner's group: no usual umask gives a new file these permissions.
  const QString kept = elsewhere.filePath("GetStorage.gs");
  const QString link = dir.filePath("GetStorage.gs");
  ASSERT_FALSE(platform::writeWholeFile(kept, "{}"));
  constexpr auto kShared = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther;
  ASSERT_TRUE(QFile::setPermissions(kept, kShared));
  ASSERT_TRUE(QFile::link(kept, link));

  EXPECT_FALSE(platform::writeWholeFile(link, R"({"a":1})"));
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_EQ(bytesOf(kept), QByteArray(R"({"a":1})"));
  EXPECT_EQ(QFile::permissions(kept) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), kShared);

  // Given permissions hold from the first byte and replace the old ones.
  EXPECT_FALSE(platform::writeWholeFile(kept, "{}", QFileDevice::ReadOwner | QFileDevice::WriteOwner));
  EXPECT_EQ(QFile::permissions(kept) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"GetStorage.gs"});
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System),
            QStringList{"GetStorage.gs"});
}

}  // namespace
