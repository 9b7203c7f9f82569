#include "version_info.h"

namespace platform {

QString VersionInfo::version() { return QStringLiteral(VX_VERSION); }
QString VersionInfo::buildNumber() { return QStringLiteral(VX_BUILD_NUMBER); }

}  // namespace platform
