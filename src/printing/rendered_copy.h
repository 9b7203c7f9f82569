#pragma once

// The copy of a rendered ticket that the printer settings may ask for:
// "ticket_<id>.txt", "proforma_<id>.txt" or "cierre_ticket.txt" in the temporary folder.
#include <QString>

namespace printing {

class RenderedCopy {
 public:
  // The copy's path: the system's temporary folder on Linux, "/tmp" of the
  // current drive on Windows.
  static QString pathFor(const QString& fileName);

  // Writes `text` as UTF-8 to `path` in one step (a temporary file renamed
  // over it), replacing any file there. A symbolic link at `path` is removed
  // first, never followed. Returns `path`; throws std::runtime_error when the
  // file cannot be written.
  static QString save(const QString& text, const QString& path);
};

}  // namespace printing
