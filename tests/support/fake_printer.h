#pragma once

// A network receipt printer for tests: listens on 127.0.0.1 and records the
// bytes of each connection; a connection's job is complete when the client
// closes it.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

namespace testsupport {

class FakePrinter : public QObject {
  Q_OBJECT

 public:
  FakePrinter();
  ~FakePrinter() override;

  QString host() const { return QStringLiteral("127.0.0.1"); }
  quint16 port() const { return _port; }
  // "tcp://127.0.0.1:<port>"
  QString destination() const;

  // The bytes of every closed connection, in order of closing.
  const QList<QByteArray>& jobs() const { return _jobs; }
  int connections() const { return _connections; }
  // Spins the event loop until `count` jobs are complete.
  bool waitForJobs(int count, int timeoutMs = 5000) const;

  // A printer that accepts connections but reads nothing (new connections).
  void setStalled(bool stalled) { _stalled = stalled; }

  // Stops listening: new connections are refused.
  void stop();
  // A port on 127.0.0.1 where nothing listens (bound, then released).
  static quint16 closedPort();

 private:
  QTcpServer _server;
  quint16 _port = 0;
  int _connections = 0;
  bool _stalled = false;
  QList<QByteArray> _jobs;
  QHash<QTcpSocket*, QByteArray> _open;  // bytes of the connections still open
};

}  // namespace testsupport
