/*
 * Both objects are looked up in the service locator on each call, so a later registration is
 * picked up.
 */
#include "shell/app_services.h"

#include "platform/navigator.h"
#include "platform/service_locator.h"
#include "ui/app_notifier.h"

namespace shell {

ui::AppNotifier* appNotifier() { return platform::ServiceLocator::instance().tryFind<ui::AppNotifier>(); }

platform::Navigator* navigator() { return platform::ServiceLocator::instance().tryFind<platform::Navigator>(); }

}  // namespace shell
