#pragma once

// A file as an earlier run left it: its bytes, last written `age` ago.
#include <QDateTime>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <chrono>

namespace testsupport {

inline void putAgedFile(const QString& path, const QByteArray& bytes, std::chrono::seconds age) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  ASSERT_EQ(file.write(bytes), bytes.size());
  ASSERT_TRUE(file.flush());
  ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-age.count()), QFileDevice::FileModificationTime));
}

}  // namespace testsupport
