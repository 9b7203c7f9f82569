#pragma once

#include <QObject>

#include <qcorotask.h>

#include <functional>
#include <memory>
#include <vector>

namespace backend {

// The kinds of connection that the platform reports as up.
enum class ConnectionKind { none, wired, wireless, mobile, bluetooth, vpn, other };

// Where connectivity changes come from (the platform's network information;
// tests replace it). A source reports a list only when it differs from the last.
class ConnectivitySource {
 public:
  using Listener = std::function<void(const std::vector<ConnectionKind>&)>;
  virtual ~ConnectivitySource() = default;
  virtual void subscribe(Listener listener) = 0;
};

// Connectivity from QNetworkInformation.
std::unique_ptr<ConnectivitySource> makePlatformConnectivitySource();

// Whether the machine has a network connection; shows "Offline Mode" when it
// loses it. Registered in the service locator at start-up; `isConnected` is
// true until the first change arrives.
class ConnectivityService : public QObject {
  Q_OBJECT
 public:
  explicit ConnectivityService(std::unique_ptr<ConnectivitySource> source);
  bool isConnected() const { return _isConnected; }

  // Called by the service locator on registration: subscribes for the run.
  void onStart() { onInit(); }
  void onInit();

 signals:
  void isConnectedChanged(bool connected);

 private:
  void _onChange(const std::vector<ConnectionKind>& kinds);

  std::unique_ptr<ConnectivitySource> _source;
  bool _isConnected = true;
  bool _started = false;
};

// The asynchronous factory that the start-up registers:
//   co_await ServiceLocator::instance().putAsync<ConnectivityService>(
//       [] { return backend::makeConnectivityService(); }, {{}, true});
// `source` defaults to the platform's.
QCoro::Task<std::shared_ptr<ConnectivityService>> makeConnectivityService(
    std::unique_ptr<ConnectivitySource> source = nullptr);

}  // namespace backend
