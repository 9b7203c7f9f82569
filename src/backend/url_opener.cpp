/*
 * Hands the address to the desktop through QDesktopServices and returns its result.
 */
#include "url_opener.h"

#include <QDesktopServices>

namespace backend {

bool DesktopUrlOpener::open(const QUrl& url) { return QDesktopServices::openUrl(url); }

}  // namespace backend
