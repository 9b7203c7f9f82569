#pragma once

#include "backend/sync/upload_context.h"

#include <qcorotask.h>

namespace backend {

// Posts each customer created on this device (empty `cliente`, state "P" or
// "#") of the cycle's company and stores the outcome: "A" with the back end's
// code, "P" after a refusal, "#" when it was not sent.
class CustomerUpload {
 public:
  explicit CustomerUpload(UploadContext context) : _context(std::move(context)) {}
  QCoro::Task<void> run();

 private:
  UploadContext _context;
};

}  // namespace backend
