#pragma once

// Raw bytes to a network receipt printer over one TCP connection (port 9100
// by convention).
#include "printing/print_deadline.h"

#include <QByteArray>
#include <QString>

#include <qcorotask.h>

#include <chrono>

namespace printing {

class NetworkPrinter {
 public:
  struct Timeouts {
    std::chrono::milliseconds connect{8000};  // a printer that is off or unplugged
    std::chrono::milliseconds write{15000};   // the whole ticket handed to the system, all waits together
    std::chrono::milliseconds settle{200};    // before closing, for slow printers
    std::chrono::milliseconds close{200};     // the orderly close; then the connection is dropped
  };
  static Timeouts timeouts();
  static void setTimeouts(const Timeouts& timeouts);  // tests

  // Whether the host and port can name a printer: a non-empty host of at
  // most 253 characters without blanks or control characters, a port 1..65535.
  static bool isValidEndpoint(const QString& host, int port);

  // Connects, writes every byte, waits `settle`, closes. True when all bytes
  // were handed to the system; false for an invalid endpoint, a refused or
  // timed-out connection, or a connection lost while writing. The connection
  // and the write also end at `deadline` (the ticket's budget; by default a
  // whole one from the call); the settle and the close come after it. Never
  // throws.
  static QCoro::Task<bool> send(QString host, int port, QByteArray bytes, PrintDeadline deadline = {});
};

}  // namespace printing
