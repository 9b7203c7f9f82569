#pragma once

// The copy of a rendered ticket that the printer settings may ask for:
// "ticket_<id>.txt", "proforma_<id>.txt" or "cierre_ticket.txt". The copies
// hold customer names, IDs and addresses, so they go to a folder of the
// current user that only that user can open.
#include <QString>

namespace printing {

class RenderedCopy {
 public:
  // The copies' folder: the setting VEXTORA_TICKET_COPY_DIR, else "tickets" in
  // the application-support folder (under the local application data on Windows).
  static QString folder();
  // The copy's path in that folder.
  static QString pathFor(const QString& fileName);

  // Writes `text` as UTF-8 to `path` in one step (a temporary file renamed
  // over it), replacing any file there, readable and writable by the owner
  // alone. A missing folder is made first, open to its owner alone. A symbolic
  // link at `path` is removed first, never followed. Returns `path`; throws
  // std::runtime_error when the file cannot be written.
  static QString save(const QString& text, const QString& path);

  // Removes from the copies' folder what a save cut short (the program
  // killed during it) left beside a copy, once no till sharing the folder can
  // still be writing it, and nothing else (see platform::removeStrayWrites).
  // Run once when the program starts.
  static void removeStrayWrites();
};

}  // namespace printing
