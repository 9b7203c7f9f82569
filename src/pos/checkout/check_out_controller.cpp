/*
 * Steps the checkout through its pages without moving them itself: nextPage and a tapped tab only
 * emit pageRequested, and _currentPage changes once the page view reports its arrival to
 * onPageChanged.
 */
#include "pos/checkout/check_out_controller.h"

#include "platform/navigator.h"
#include "platform/service_locator.h"

namespace pos {

CheckOutController::CheckOutController(QObject* parent) : QObject(parent) {}

void CheckOutController::onInit() {
  _currentPage = 0;
  _addresses = ShippingAddress::shipping();
  // Needs shipping() to give at least one card, as front() of an empty vector is undefined.
  _selectedAddress = _addresses.front();
  _tabs = {{QStringLiteral("Datos"), platform::Icons::AccountBox},
           {QStringLiteral("Pago"), platform::Icons::PaymentCard},
           {QStringLiteral("Confirmación"), platform::Icons::CheckCircle}};
}

void CheckOutController::nextPage() {
  if (canShowPage(_currentPage + 1)) emit pageRequested(_currentPage + 1);
}

void CheckOutController::onPageChanged(int index, bool fromUser) {
  if (index < 0 || index >= kPageCount) return;
  if (fromUser) {
    // A tap leaves _currentPage alone; the arrival, with fromUser false, sets it.
    if (canShowPage(index)) emit pageRequested(index);
    return;
  }
  _currentPage = index;
  emit changed();
}

void CheckOutController::goBack() {
  if (auto* navigator = platform::ServiceLocator::instance().tryFind<platform::Navigator>()) navigator->pop();
}

}  // namespace pos
