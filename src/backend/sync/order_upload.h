#pragma once

#include "backend/sync/upload_context.h"

#include <qcorotask.h>

namespace backend {

// Claims ("P" to "E") and posts each pending order of the cycle's company;
// an accepted one becomes "X" with the back end's number, every other
// outcome puts it back to "P".
class OrderUpload {
 public:
  explicit OrderUpload(UploadContext context) : _context(std::move(context)) {}
  QCoro::Task<void> run();

 private:
  UploadContext _context;
};

}  // namespace backend
