#pragma once

#include <QString>

#include <qcorotask.h>

namespace pos {

// Runs `task` to its end without a waiting caller; a failure is logged as
// `failurePrefix` followed by its text.
void runDetached(QCoro::Task<void> task, const QString& failurePrefix);

}  // namespace pos
