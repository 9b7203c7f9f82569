#pragma once

#include "backend/sync/upload_context.h"

#include <qcorotask.h>

namespace backend {

// Posts each closed sale of the cycle's company in state "P" or "#" and
// stores "E" when accepted, "#" with a text for the sales list otherwise.
class SaleUpload {
 public:
  explicit SaleUpload(UploadContext context) : _context(std::move(context)) {}
  QCoro::Task<void> run();

 private:
  UploadContext _context;
};

}  // namespace backend
