#pragma once

// Ticket templates: application assets under "assets/print_templates/" (with
// "_58" and "_72" variants for the narrow papers), or a file that the printer
// settings name. Every failure is a std::runtime_error with a clear text.
#include "printing/paper_width.h"

#include <QString>

namespace printing {

class TemplateLoader {
 public:
  // Largest template file accepted from the settings.
  static constexpr qint64 kMaxFileBytes = 1 << 20;

  // "invoice.txt" -> "invoice_58.txt" for 58 mm, "invoice_72.txt" for 72 mm,
  // unchanged for 80 mm; the suffix goes before the last "." of the path.
  static QString variantPath(const QString& path, PaperWidth paper);
  // The asset at `path` ("assets/print_templates/invoice.txt").
  static QString loadAsset(const QString& path);
  // The paper variant of the (normalised) path when it exists, else the path itself.
  static QString loadForPaper(const QString& path, PaperWidth paper);
  // A template file: UTF-8 text of at most kMaxFileBytes.
  static QString loadFromFile(const QString& path);
};

}  // namespace printing
