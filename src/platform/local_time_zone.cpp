/*
 * Sets TZ to /etc/localtime outside Windows if that file exists.
 */
#include "local_time_zone.h"

#include <QFile>
#include <QtGlobal>

namespace platform {

void keepLocalTimeZone() {
#ifndef _WIN32
  // An empty TZ also counts as set.
  if (qEnvironmentVariableIsSet("TZ")) return;
  if (!QFile::exists(QStringLiteral("/etc/localtime"))) return;
  qputenv("TZ", ":/etc/localtime");
#endif
}

}  // namespace platform
