#pragma once

// What the benchmarks of a screen start from, after bench::useHome: the
// program's fonts, theme and application style sheet (which every widget made
// goes through), notices that show nothing, and the program's own database.
#include "bench_support.h"

#include "db/app_database.h"
#include "db/db_instance.h"
#include "platform/font_loader.h"
#include "platform/provider_container.h"
#include "platform/service_locator.h"
#include "ui/app_theme.h"

#include <qcorotask.h>

#include <memory>

namespace bench {

inline std::shared_ptr<db::AppDatabase> startScreens() {
  platform::FontLoader::instance().load();
  ui::AppTheme::initTextStyle();
  ui::AppTheme::applyToApplication();
  platform::ServiceLocator::instance().put<platform::Notices>(std::make_shared<QuietNotices>(), {.permanent = true});
  return QCoro::waitFor(platform::ProviderContainer::root().readAsync(db::appDatabaseProvider));
}

}  // namespace bench
