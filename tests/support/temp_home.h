#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <mutex>

namespace testsupport {

// A temporary home for one test: documents, application-support and config
// folders point into it; the key-value and preferences stores and the secret
// store start afresh over it; the service locator and the root provider
// container are emptied. Log lines are captured.
class TempHome {
 public:
  TempHome();
  ~TempHome();
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  QString root() const { return _dir.path(); }
  QString documents() const;
  QString appSupport() const;
  QString config() const;

  // Every file below the home, recursively.
  QStringList allFiles() const;

  QStringList logLines() const;
  bool logged(const QString& fragment) const;  // some line contains `fragment`
  void clearLog();

 private:
  QTemporaryDir _dir;
  mutable std::mutex _logMutex;
  QStringList _log;
};

// A fixture with a TempHome.
class HomeTest : public ::testing::Test {
 protected:
  TempHome home;
};

}  // namespace testsupport
