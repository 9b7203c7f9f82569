#pragma once

// A server of the test's own that sends one chunked JSON answer as fast as
// the line takes it (or at a pace of its own: a slow line, a trickle), on a
// thread of its own, and counts the bytes the line took: how far a reader
// that stops reading lets the server get.
#include "support/run_task.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

namespace backendtest {

class ChunkedServer {
 public:
  // How the answer goes out: pieces of `piece` bytes, `every` apart (0: as
  // fast as the line takes them); with `thenTrickle`, the answer never ends:
  // after the body, one space every `thenTrickle` until the reader goes.
  struct Pace {
    size_t piece = 1024 * 1024;
    std::chrono::milliseconds every{0};
    std::chrono::milliseconds thenTrickle{0};
  };

  explicit ChunkedServer(std::string body) : ChunkedServer(std::move(body), Pace{}) {}
  ChunkedServer(std::string body, Pace pace) : _body(std::move(body)), _pace(pace) {
    std::promise<quint16> port;
    auto bound = port.get_future();
    _thread = std::thread([this, &port] { serve(port); });
    _port = bound.get();
  }
  ~ChunkedServer() { _thread.join(); }

  // Any path gets the answer.
  QString origin() const { return QStringLiteral("http://127.0.0.1:%1/").arg(_port); }
  QString url() const { return origin() + QStringLiteral("catalogue"); }
  bool sending() const { return _sending.load(); }
  // Bytes of the body the line took; the count stops when the reader goes.
  size_t sent() const { return _sent.load(); }
  bool done() const { return _done.load(); }
  size_t size() const { return _body.size(); }

 private:
  void serve(std::promise<quint16>& port) {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    port.set_value(server.serverPort());
    if (server.waitForNewConnection(20000)) {
      std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
      answer(*socket);
    }
    _done = true;
  }

  void answer(QTcpSocket& socket) {
    QByteArray head;
    while (!head.contains("\r\n\r\n") && socket.waitForReadyRead(20000)) head += socket.readAll();
    // False once the reader is gone (or stopped reading for 20 s).
    const auto put = [&](const QByteArray& bytes) {
      if (socket.state() != QAbstractSocket::ConnectedState || socket.write(bytes) != bytes.size()) return false;
      while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(20000)) return false;
      }
      return true;
    };
    if (!put("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n"
             "Connection: close\r\n\r\n")) {
      return;
    }
    _sending = true;
    const auto chunk = [&](const QByteArray& piece) {
      if (!put(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n")) return false;
      _sent += size_t(piece.size());
      return true;
    };
    for (size_t at = 0; at < _body.size(); at += _pace.piece) {
      if (at > 0) std::this_thread::sleep_for(_pace.every);
      if (!chunk(QByteArray::fromStdString(_body.substr(at, _pace.piece)))) return;
    }
    if (_pace.thenTrickle.count() > 0) {
      do {
        std::this_thread::sleep_for(_pace.thenTrickle);
      } while (chunk(" "));
      return;
    }
    if (!put("0\r\n\r\n")) return;
    socket.disconnectFromHost();
    if (socket.state() != QAbstractSocket::UnconnectedState) socket.waitForDisconnected(20000);
  }

  std::string _body;
  Pace _pace;
  std::thread _thread;
  quint16 _port = 0;
  std::atomic<bool> _sending{false};
  std::atomic<bool> _done{false};
  std::atomic<size_t> _sent{0};
};

// Spins the event loop until the server has sent nothing for `quietMs` (or
// has sent everything): its reader has stopped taking the answer.
inline void waitForStall(const ChunkedServer& server, qint64 quietMs) {
  size_t last = 0;
  QElapsedTimer quiet;
  quiet.start();
  testsupport::waitUntil(
      [&] {
        if (server.done()) return true;
        if (server.sent() != last || !server.sending()) {
          last = server.sent();
          quiet.restart();
        }
        return quiet.elapsed() >= quietMs;
      },
      60000);
}

}  // namespace backendtest
