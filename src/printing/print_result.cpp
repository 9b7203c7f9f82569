#include "printing/print_result.h"

namespace printing {

Json PrintResult::toMap() const {
  Json map = {{"ok", ok}, {"message", message.toStdString()}};
  if (hasRenderedPath) map["renderedPath"] = renderedPath ? Json(renderedPath->toStdString()) : Json(nullptr);
  return map;
}

}  // namespace printing
