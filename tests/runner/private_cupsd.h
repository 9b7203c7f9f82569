#pragma once

// A CUPS scheduler of the test's own, in a temporary folder, on a socket of
// its own: the machine's scheduler is never asked. Its queues print through a
// "capture" backend that appends each job's bytes to a file.
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace testsupport {

class PrivateCupsd {
 public:
  PrivateCupsd();
  ~PrivateCupsd();

  // Starts the scheduler; false (with `failure()` saying why) when it cannot.
  bool start();
  const QString& failure() const { return _failure; }
  // The socket path, as a server name for libcups.
  QString server() const;

  // Runs an administration command (lpadmin, cupsreject, ...) against it.
  bool admin(const QString& program, const QStringList& arguments);
  // Adds an enabled queue whose jobs land in the file `capturePath(name)`.
  bool addQueue(const QString& name);
  QString capturePath(const QString& name) const;
  // The titles of the queue's jobs, one per line.
  QString titlesPath(const QString& name) const;

 private:
  bool writeFile(const QString& path, const QByteArray& content, bool executable = false);

  QTemporaryDir _dir;
  QProcess _cupsd;
  QString _failure;
};

}  // namespace testsupport
