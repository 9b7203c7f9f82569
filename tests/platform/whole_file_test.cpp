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

// Another handle holds the file open, as a reader does (Qt's own, for one,
// shares reading and writing but not deletion). Linux replaces the name and
// leaves the reader the old bytes; Windows refuses to replace a file open
// without deletion shared, and the write then fails whole.
TEST(WholeFile, AFileAnotherHandleHoldsOpenIsReplacedWholeOrNotAtAll) {
  QTemporaryDir dir;
  const QString path = dir.filePath("GetStorage.gs");
  ASSERT_FALSE(platform::writeWholeFile(path, "{}"));
  QFile reader(path);
  ASSERT_TRUE(reader.open(QIODevice::ReadOnly));

  const std::optional<QString> failure = platform::writeWholeFile(path, R"({"a":1})");
#ifdef _WIN32
  ASSERT_TRUE(failure.has_value());
  EXPECT_FALSE(failure->isEmpty());
  EXPECT_EQ(reader.readAll(), QByteArray("{}"));
  reader.close();
  EXPECT_EQ(bytesOf(path), QByteArray("{}"));
#else
  EXPECT_FALSE(failure) << failure->toStdString();
  EXPECT_EQ(reader.readAll(), QByteArray("{}"));
  reader.close();
  EXPECT_EQ(bytesOf(path), QByteArray(R"({"a":1})"));
#endif
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System),
            QStringList{"GetStorage.gs"});
  // Once let go, the file takes the next write.
  EXPECT_FALSE(platform::writeWholeFile(path, R"({"b":2})"));
  EXPECT_EQ(bytesOf(path), QByteArray(R"({"b":2})"));
}

}  // namespace
