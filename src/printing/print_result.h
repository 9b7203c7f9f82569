#pragma once

// The answer of every print job: {"ok", "message", "renderedPath"}.
#include "printing/json_values.h"

#include <QString>

#include <optional>

namespace printing {

struct PrintResult {
  bool ok = false;
  QString message;  // for the user, shown in a transient notice
  // Only the sale and quote jobs answer with "renderedPath" once their data
  // were found: the copy's file, or none when no copy was kept.
  bool hasRenderedPath = false;
  std::optional<QString> renderedPath;

  static PrintResult failure(const QString& message) { return {false, message, false, std::nullopt}; }

  // The result map; "renderedPath" is present (possibly null) only when hasRenderedPath.
  Json toMap() const;
};

}  // namespace printing
