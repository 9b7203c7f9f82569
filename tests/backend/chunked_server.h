#pragma once

// A server of the test's own that sends one chunked JSON answer as fast as
// the line takes it (or at a pace of its own: a slow line, a pause, a
// trickle), on a thread of its own, and counts the
// bytes the line took: how far a reader that stops reading lets the server
// get. A request's body is taken whole before the answer goes out, as it
// comes or at a pace of its own (a peer that stops taking it for a while,
// or takes it a little at a time).
#include "support/run_task.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace backendtest {

class ChunkedServer {
 public:
  // How the answer goes out: pieces of `piece` bytes, `every` apart (0: as
  // fast as the line takes them); with `thenTrickle`, the answer never ends:
  // after the body, one space every `thenTrickle` until the reader goes.
  // With `heldAfter` (a whole number of pieces), nothing more goes out once
  // that much of the body has, until the test lets the server go on.
  struct Pace {
    size_t piece = 1024 * 1024;
    std::chrono::milliseconds every{0};
    std::chrono::milliseconds thenTrickle{0};
    size_t heldAfter = 0;
  };
  // How a request's body is taken: nothing of it for `after`, then `piece`
  // bytes every `every` (0: all there is, as it comes). The server's own
  // buffers take no more than that: the rest waits on the line.
  struct Intake {
    std::chrono::milliseconds after{0};
    qint64 piece = 0;
    std::chrono::milliseconds every{0};
  };

  explicit ChunkedServer(std::string body) : ChunkedServer(std::move(body), Pace{}) {}
  ChunkedServer(std::string body, Pace pace) : ChunkedServer(std::move(body), pace, Intake{}) {}
  ChunkedServer(std::string body, Pace pace, Intake intake) : _body(std::move(body)), _pace(pace), _intake(intake) {
    std::promise<quint16> port;
    auto bound = port.get_future();
    _thread = std::thread([this, &port] { serve(port); });
    _port = bound.get();
  }
  // A server still at work stops at its next step: a reader that was
  // ended may have left it a body to take at its slow pace.
  ~ChunkedServer() {
    {
      std::lock_guard<std::mutex> lock(_mutex);
      _leaving = true;
    }
    _wake.notify_all();
    _thread.join();
  }

  // Any path gets the answer.
  QString origin() const { return QStringLiteral("http://127.0.0.1:%1/").arg(_port); }
  QString url() const { return origin() + QStringLiteral("catalogue"); }
  bool sending() const { return _sending.load(); }
  // Bytes of the body the line took; the count stops when the reader goes.
  size_t sent() const { return _sent.load(); }
  bool done() const { return _done.load(); }
  // Lets a server held by `Pace::heldAfter` send the rest.
  void goOn() {
    {
      std::lock_guard<std::mutex> lock(_mutex);
      _goOn = true;
    }
    _wake.notify_all();
  }
  size_t size() const { return _body.size(); }

 private:
  void serve(std::promise<quint16>& port) {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    port.set_value(server.serverPort());
    // However long a busy machine takes to make the request.
    while (!server.waitForNewConnection(100) && !leaving()) {
    }
    if (server.hasPendingConnections()) {
      std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
      // No more of a body taken at a pace than a piece at a time.
      if (_intake.piece > 0) socket->setReadBufferSize(_intake.piece);
      answer(*socket);
    }
    _done = true;
  }

  void answer(QTcpSocket& socket) {
    QByteArray head;
    while (!head.contains("\r\n\r\n")) {
      if (!readable(socket)) return;
      head += socket.readAll();
    }
    if (!takeBody(socket, head)) return;
    // False once the reader is gone (or the test is done with the server).
    const auto put = [&](const QByteArray& bytes) {
      if (socket.state() != QAbstractSocket::ConnectedState || socket.write(bytes) != bytes.size()) return false;
      while (socket.bytesToWrite() > 0) {
        if (!until(socket, [&] { return socket.waitForBytesWritten(100); })) return false;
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
      if (at > 0 && !rest(_pace.every)) return;
      if (at > 0 && at == _pace.heldAfter) {
        std::unique_lock<std::mutex> lock(_mutex);
        _wake.wait(lock, [this] { return _goOn || _leaving; });
        if (_leaving) return;
      }
      if (!chunk(QByteArray::fromStdString(_body.substr(at, _pace.piece)))) return;
    }
    if (_pace.thenTrickle.count() > 0) {
      while (rest(_pace.thenTrickle) && chunk(" ")) {
      }
      return;
    }
    if (!put("0\r\n\r\n")) return;
    socket.disconnectFromHost();
    while (socket.state() != QAbstractSocket::UnconnectedState && !leaving()) socket.waitForDisconnected(100);
  }

  bool leaving() {
    std::lock_guard<std::mutex> lock(_mutex);
    return _leaving;
  }

  // Waits in short steps until `done()`; false once the peer is gone or the
  // test is done with the server. No wait has a bound of its own: a busy
  // machine may take long, and a held reader longer.
  template <class Done>
  bool until(QTcpSocket& socket, Done done) {
    while (!done()) {
      if (socket.state() != QAbstractSocket::ConnectedState || leaving()) return false;
    }
    return true;
  }
  bool readable(QTcpSocket& socket) {
    return until(socket, [&] { return socket.bytesAvailable() > 0 || socket.waitForReadyRead(100); });
  }

  // Waits `wait`; false when the test is done with the server.
  bool rest(std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> lock(_mutex);
    return !_wake.wait_for(lock, wait, [this] { return _leaving; });
  }

  // The rest of the body whose head and first bytes are in `head`, taken at
  // the intake's pace; false once the reader is gone.
  bool takeBody(QTcpSocket& socket, const QByteArray& head) {
    const qsizetype end = head.indexOf("\r\n\r\n") + 4;
    qint64 left = 0;
    for (const QByteArray& line : head.left(end).split('\n')) {
      if (line.toLower().startsWith("content-length:")) left = line.mid(15).trimmed().toLongLong();
    }
    left -= head.size() - end;
    if (!rest(_intake.after)) return false;
    while (left > 0) {
      qint64 step = _intake.piece > 0 ? std::min(left, _intake.piece) : left;
      left -= step;
      while (step > 0) {
        if (!readable(socket)) return false;
        step -= socket.read(step).size();
      }
      if (_intake.piece > 0 && !rest(_intake.every)) return false;
    }
    return true;
  }

  std::string _body;
  Pace _pace;
  Intake _intake;
  std::thread _thread;
  quint16 _port = 0;
  std::atomic<bool> _sending{false};
  std::atomic<bool> _done{false};
  std::atomic<size_t> _sent{0};
  std::mutex _mutex;
  std::condition_variable _wake;
  bool _leaving = false;
  bool _goOn = false;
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
