/*
 * Turns the platform's network signals into one connected flag and warns the user when the
 * connection is lost. The source maps reachability and medium to a list of kinds and drops
 * repeats; the service reduces that list to the flag, emits a signal when it flips and shows the
 * notice. Nothing is reported until onInit() has subscribed.
 */
#include "connectivity_service.h"

#include "platform/log.h"
#include "platform/notices.h"
#include "platform/service_locator.h"

#include <QNetworkInformation>

#include <algorithm>

namespace backend {
namespace {

class PlatformConnectivitySource : public ConnectivitySource {
 public:
  void subscribe(Listener listener) override {
    // The backend is loaded once per process; an instance that already exists is reused. If none
    // can be loaded the listener is never called, and the service keeps its initial connected
    // state.
    if (!QNetworkInformation::instance() &&
        !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
      platform::logLine(QStringLiteral("[Connectivity] no network information available; assuming online"));
      return;
    }
    QNetworkInformation* info = QNetworkInformation::instance();
    // Shared, because each connect below stores its own copy of `report` and both must compare
    // with the same list. A change from WiFi to Ethernet that fires both signals thus reports
    // {wired} once. It starts empty, so the first known state passes.
    auto last = std::make_shared<std::vector<ConnectionKind>>();
    auto report = [info, listener, last] {
      std::vector<ConnectionKind> kinds;
      const auto reach = info->reachability();
      // Reachability is tested before the medium, so a disconnected machine gives {none} whatever
      // medium is named. Local and Site reachability count as connected, like Online.
      if (reach == QNetworkInformation::Reachability::Disconnected) {
        kinds = {ConnectionKind::none};
      } else if (reach != QNetworkInformation::Reachability::Unknown) {
        switch (info->transportMedium()) {
          case QNetworkInformation::TransportMedium::Ethernet: kinds = {ConnectionKind::wired}; break;
          case QNetworkInformation::TransportMedium::WiFi: kinds = {ConnectionKind::wireless}; break;
          case QNetworkInformation::TransportMedium::Cellular: kinds = {ConnectionKind::mobile}; break;
          case QNetworkInformation::TransportMedium::Bluetooth: kinds = {ConnectionKind::bluetooth}; break;
          // An unknown medium still counts as a connection, since reachability has already said
          // so.
          default: kinds = {ConnectionKind::other}; break;
        }
      } else {
        return;  // nothing known: no report
      }
      if (kinds == *last) return;
      *last = kinds;
      listener(kinds);
    };
    // With `info` as context the connections end when that object is destroyed.
    QObject::connect(info, &QNetworkInformation::reachabilityChanged, info, report);
    QObject::connect(info, &QNetworkInformation::transportMediumChanged, info, report);
  }
};

}  // namespace

std::unique_ptr<ConnectivitySource> makePlatformConnectivitySource() {
  return std::make_unique<PlatformConnectivitySource>();
}

ConnectivityService::ConnectivityService(std::unique_ptr<ConnectivitySource> source) : _source(std::move(source)) {}

void ConnectivityService::onInit() {
  // A second call, through onStart() or directly, must not subscribe again, or each change would
  // be handled twice.
  if (_started || !_source) return;
  _started = true;
  _source->subscribe([this](const std::vector<ConnectionKind>& kinds) { _onChange(kinds); });
}

void ConnectivityService::_onChange(const std::vector<ConnectionKind>& kinds) {
  // An empty list counts as offline, just like {none}.
  const bool connected =
      std::any_of(kinds.begin(), kinds.end(), [](ConnectionKind k) { return k != ConnectionKind::none; });
  const bool wasConnected = _isConnected;
  // Stored before the signal goes out, so a slot that calls isConnected() sees the new value.
  _isConnected = connected;
  if (connected != wasConnected) emit isConnectedChanged(connected);
  // One notice per loss of the connection, not one per report while offline.
  if (!connected && wasConnected) {
    if (auto* notices = platform::ServiceLocator::instance().tryFind<platform::Notices>()) {
      platform::Notice notice;
      notice.title = QStringLiteral("Offline Mode");
      notice.message = QStringLiteral("⚠️ No tienes acceso a internet!");
      notice.position = platform::Notice::Position::Top;
      notice.background = QColor(0xB0, 0x00, 0x20);  // error colour
      notice.foreground = QColor(Qt::white);          // on-error colour
      notices->show(notice);
    } else {
      platform::logLine(QStringLiteral("[Connectivity] Offline Mode: ⚠️ No tienes acceso a internet!"));
    }
  }
}

QCoro::Task<std::shared_ptr<ConnectivityService>> makeConnectivityService(std::unique_ptr<ConnectivitySource> source) {
  // Awaits nothing, so the task is complete on return; subscribing is left to onStart().
  co_return std::make_shared<ConnectivityService>(source ? std::move(source) : makePlatformConnectivitySource());
}

}  // namespace backend
