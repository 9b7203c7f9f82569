/*
 * Keeps two numbers apart, the marked tab and the settled page, and turns the view's reports into
 * changes of both. A settle sets the two together, while a moving position shifts only the mark.
 * Moves asked for by code go out as a signal when a view listens and are settled here otherwise.
 */
#include "orders/full_app_controller.h"

#include "backend/sync/sync_providers.h"
#include "orders/dashboard_controller.h"
#include "platform/provider_container.h"
#include "platform/service_locator.h"

#include <QMetaMethod>

#include <algorithm>

namespace orders {

FullAppController::FullAppController(int initialTab)
    : _currentIndex(std::clamp(initialTab, 0, kTabs - 1)), _tabIndex(_currentIndex) {}

void FullAppController::handleTabSelection(int index) {
  if (index < 0 || index >= kTabs) return;
  const int settledBefore = _tabIndex;
  _tabIndex = index;
  // Nothing to do only when page and mark both stand at `index`. A swipe let go half-way comes
  // back to the same page with the mark moved, and must pass on to reset it.
  if (index == settledBefore && index == _currentIndex) return;
  _currentIndex = index;
  // The last settled page tells a return to the dashboard, even when a swipe
  // has already moved the mark there.
  if (index == Dashboard && settledBefore != Dashboard) {
    if (auto* dashboard = platform::ServiceLocator::instance().tryFind<DashboardController>(
            QString::fromLatin1(DashboardController::kTag))) {
      dashboard->fetchOrdenes();
    }
  }
  emit changed();
}

void FullAppController::handleTabAnimation(double value) {
  // From mark 0, position 0.6 gives 0.6 and marks 1; the next 0.7 gives -0.3 and changes nothing.
  // Each call moves the mark one tab at most.
  const double d = value - _currentIndex;
  if (d > 0.5) {
    _currentIndex = std::min(_currentIndex + 1, kTabs - 1);
    emit changed();
  } else if (d < -0.5) {
    _currentIndex = std::max(_currentIndex - 1, 0);
    emit changed();
  }
}

void FullAppController::moveToTab(int index) {
  if (index < 0 || index >= kTabs) return;
  if (isSignalConnected(QMetaMethod::fromSignal(&FullAppController::tabRequested))) {
    emit tabRequested(index);
  } else {
    handleTabSelection(index);
  }
}

void FullAppController::refreshDashboardForNewEmpresa() {
  // Raised before `changed`, so that listeners already see the new number when they compare it.
  ++_dashboardGeneration;
  emit changed();
  if (_currentIndex != Dashboard) moveToTab(Dashboard);
}

void FullAppController::startSynchronisation(platform::ProviderContainer& container) {
  if (_syncStarted) return;
  _syncStarted = true;
  container.read(backend::syncBackgroundManagerProvider);
}

}  // namespace orders
