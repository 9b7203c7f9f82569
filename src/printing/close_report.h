#pragma once

// The close report that the back end answers for a cash close, as the
// cash-close ticket reads it: "jsonrpt1" the document counts, "jsonrpt" the
// summary. Each part may be a map, the JSON text of a map, or anything else
// (read as an empty map).
#include "printing/json_values.h"

namespace printing {

struct CloseReport {
  Json counts;   // "jsonrpt1"
  Json summary;  // "jsonrpt"

  // The two parts of the back end's answer (missing parts stay null).
  static CloseReport fromJson(const Json& answer);
};

}  // namespace printing
