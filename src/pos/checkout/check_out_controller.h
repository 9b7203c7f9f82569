#pragma once

#include "platform/icons.h"
#include "pos/checkout/shipping_address.h"

#include <QObject>
#include <QString>

#include <optional>
#include <vector>

namespace pos {

// The checkout wizard: the page shown ("Datos", "Pago", "Confirmación"), the
// customer cards and the card shown as chosen. The screen registers it by
// type and under "check_out_controller" while it lives; the new-customer form
// finds it there.
class CheckOutController : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* kTag = "check_out_controller";
  static constexpr int kPageCount = 3;

  struct Tab {
    QString name;
    platform::IconGlyph icon;
  };

  explicit CheckOutController(QObject* parent = nullptr);

  // Page 0, the final consumer's card alone and chosen, the three tabs.
  void onInit();

  int currentPage() const { return _currentPage; }
  const std::vector<Tab>& tabs() const { return _tabs; }
  const std::optional<ShippingAddress>& selectedAddress() const { return _selectedAddress; }
  const std::vector<ShippingAddress>& addresses() const { return _addresses; }

  void setSelectedAddress(std::optional<ShippingAddress> address) { _selectedAddress = std::move(address); }
  void setAddresses(std::vector<ShippingAddress> addresses) { _addresses = std::move(addresses); }

  static constexpr int kConfirmationPage = 2;

  // The confirmation page opens only once the sale is committed.
  bool saleCommitted() const { return _saleCommitted; }
  void markSaleCommitted() { _saleCommitted = true; }
  bool canShowPage(int index) const {
    return index >= 0 && index < kPageCount && (index != kConfirmationPage || _saleCommitted);
  }

  // Asks the page view for the page after the current one; nothing on the
  // last, nor on the confirmation before a commit.
  void nextPage();
  // Asks the page view for the confirmation page, wherever it stands (the
  // payment page may still be on its way); nothing before a commit.
  void showConfirmation() {
    if (canShowPage(kConfirmationPage)) emit pageRequested(kConfirmationPage);
  }
  // The page view reports a page (fromUser false), or a tab asks for one
  // (true); a tab cannot open the confirmation before a commit.
  void onPageChanged(int index, bool fromUser = false);
  // Closes the checkout route, even while its back navigation is blocked.
  void goBack();

  void notify() { emit changed(); }

 signals:
  void changed();
  // The page view should move to `index`; it reports the arrival through onPageChanged.
  void pageRequested(int index);

 private:
  int _currentPage = 0;
  bool _saleCommitted = false;
  std::vector<Tab> _tabs;
  std::optional<ShippingAddress> _selectedAddress;
  std::vector<ShippingAddress> _addresses;
};

}  // namespace pos
