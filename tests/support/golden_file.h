#pragma once

// Files of expected bytes kept beside the tests ("golden" files). Run a test
// with VX_UPDATE_GOLDEN=1 to rewrite its files after an intended change.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

namespace testsupport {

// 16 bytes a line in hexadecimal, so that a difference shows where it is.
inline QByteArray hexDump(const QByteArray& bytes) {
  QByteArray out;
  for (qsizetype i = 0; i < bytes.size(); i += 16) out += bytes.mid(i, 16).toHex(' ') + '\n';
  return out;
}

// Expects the file at `path` to hold `actual` (writing it first under VX_UPDATE_GOLDEN).
inline void expectGolden(const QString& path, const QByteArray& actual) {
  if (qEnvironmentVariableIsSet("VX_UPDATE_GOLDEN")) {
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly)) << path.toStdString();
    out.write(actual);
  }
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  EXPECT_EQ(file.readAll(), actual) << path.toStdString();
}

}  // namespace testsupport
