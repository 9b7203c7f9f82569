#include "printing/network_printer.h"

#include "platform/log.h"
#include "platform/wait.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QTcpSocket>

#include <qcoroabstractsocket.h>
#include <qcorosignal.h>

#include <algorithm>
#include <memory>

namespace printing {
namespace {

NetworkPrinter::Timeouts& current() {
  static NetworkPrinter::Timeouts timeouts;
  return timeouts;
}

// The orderly close within the time limit; the connection is dropped when it passes.
QCoro::Task<void> closeSocket(QTcpSocket& socket, std::chrono::milliseconds limit) {
  if (socket.state() == QAbstractSocket::UnconnectedState) co_return;
  socket.disconnectFromHost();
  if (socket.state() != QAbstractSocket::UnconnectedState) {
    auto waiting = qCoro(socket).waitForDisconnected(limit);
    const bool closed = co_await std::move(waiting);
    if (!closed) socket.abort();
  }
}

// Connects within `limit`. A destination that refuses or cannot be reached
// ends the wait as soon as the socket gives up on it, not when the limit
// passes: only the connection's own signal would wait that long.
QCoro::Task<bool> connectWithin(QTcpSocket& socket, const QString& host, quint16 port,
                                std::chrono::milliseconds limit) {
  const QDeadlineTimer end(limit, Qt::PreciseTimer);
  socket.connectToHost(host, port);
  while (socket.state() != QAbstractSocket::ConnectedState && socket.state() != QAbstractSocket::UnconnectedState) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end.remainingTimeAsDuration());
    if (left.count() <= 0) break;
    // The signal's own time-out is coarse and may end early: the deadline
    // above decides when the limit has passed.
    auto changed = qCoro(&socket, &QAbstractSocket::stateChanged, left);
    co_await std::move(changed);
  }
  co_return socket.state() == QAbstractSocket::ConnectedState;
}

}  // namespace

NetworkPrinter::Timeouts NetworkPrinter::timeouts() { return current(); }
void NetworkPrinter::setTimeouts(const Timeouts& timeouts) { current() = timeouts; }

bool NetworkPrinter::isValidEndpoint(const QString& host, int port) {
  if (port < 1 || port > 65535) return false;
  if (host.isEmpty() || host.size() > 253) return false;
  for (const QChar c : host) {
    if (c.isSpace() || c.category() == QChar::Other_Control) return false;
  }
  return true;
}

QCoro::Task<bool> NetworkPrinter::send(QString host, int port, QByteArray bytes, PrintDeadline deadline) {
  if (!isValidEndpoint(host, port)) {
    platform::logLine(QStringLiteral("Impresora de red no válida: \"%1\" puerto %2").arg(host).arg(port));
    co_return false;
  }
  const Timeouts limits = current();
  auto socket = std::make_unique<QTcpSocket>();
  bool sent = false;
  try {
    bool connected = false;
    if (const std::chrono::milliseconds limit = std::min(limits.connect, deadline.remaining()); limit.count() > 0) {
      auto connecting = connectWithin(*socket, host, quint16(port), limit);
      connected = co_await std::move(connecting);
    }
    if (connected && socket->state() == QAbstractSocket::ConnectedState) {
      const QDeadlineTimer writeEnd(limits.write, Qt::PreciseTimer);
      bool failed = socket->write(bytes) != bytes.size();
      while (!failed && socket->bytesToWrite() > 0) {
        const auto writeLeft = std::chrono::ceil<std::chrono::milliseconds>(writeEnd.remainingTimeAsDuration());
        const std::chrono::milliseconds limit = std::min(writeLeft, deadline.remaining());
        if (limit.count() <= 0) {
          failed = true;
          break;
        }
        auto writing = qCoro(*socket).waitForBytesWritten(limit);
        const std::optional<qint64> written = co_await std::move(writing);
        failed = !written || socket->state() != QAbstractSocket::ConnectedState;
      }
      if (!failed) {
        auto settling = platform::waitFor(limits.settle);
        co_await std::move(settling);
        // The printer may close first once it has the ticket; a lost
        // connection before that, with bytes still queued, is a failure.
        sent = socket->bytesToWrite() == 0;
      }
    }
    if (!sent) {
      platform::logLine(QStringLiteral("No se pudo imprimir en %1:%2: %3").arg(host).arg(port).arg(socket->errorString()));
      socket->abort();
    }
    auto closing = closeSocket(*socket, limits.close);
    co_await std::move(closing);
  } catch (...) {
    socket->abort();
    sent = false;
  }
  co_return sent;
}

}  // namespace printing
