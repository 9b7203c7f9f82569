/*
 * Gathers each accepted socket's bytes in `_open` and moves them to `_jobs` when the client
 * disconnects; signal handlers do this, so the event loop must run, as `waitForJobs` makes it.
 */
#include "support/fake_printer.h"

#include "support/run_task.h"

#include <QTcpSocket>

namespace testsupport {

FakePrinter::FakePrinter() {
  connect(&_server, &QTcpServer::newConnection, this, [this] {
    while (QTcpSocket* socket = _server.nextPendingConnection()) {
      ++_connections;
      _open.insert(socket, QByteArray());
      if (_stalled) {
        // With a one-byte buffer and no handlers, unread data backs up to the sender, and the
        // connection never becomes a job.
        socket->setReadBufferSize(1);
        continue;
      }
      connect(socket, &QTcpSocket::readyRead, this, [this, socket] { _open[socket].append(socket->readAll()); });
      connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        QByteArray received = _open.take(socket);
        received.append(socket->readAll());
        _jobs.append(received);
        // Deferred, because the socket is still emitting this signal.
        socket->deleteLater();
      });
    }
  });
  _server.listen(QHostAddress::LocalHost, 0);
  // Kept because `serverPort()` gives 0 once the server closes, while `destination()` must still
  // name the port after `stop()`.
  _port = _server.serverPort();
}

FakePrinter::~FakePrinter() {
  _server.close();
  // The connections' sockets are the server's children and would report their
  // disconnection after the recorded bytes are gone: silence and delete them first.
  for (QTcpSocket* socket : _server.findChildren<QTcpSocket*>()) {
    socket->disconnect(this);
    delete socket;
  }
}

QString FakePrinter::destination() const { return QStringLiteral("tcp://127.0.0.1:%1").arg(_port); }

bool FakePrinter::waitForJobs(int count, int timeoutMs) const {
  return waitUntil([&] { return _jobs.size() >= count; }, timeoutMs);
}

// Connections already accepted stay open and still become jobs.
void FakePrinter::stop() { _server.close(); }

quint16 FakePrinter::closedPort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  const quint16 port = probe.serverPort();
  probe.close();
  return port;
}

}  // namespace testsupport
