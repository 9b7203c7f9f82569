#pragma once

// A temporary home, a fake back end on 127.0.0.2 that the configuration
// points at, and short retry waits.
#include "fake_backend.h"
#include "support/run_task.h"
#include "support/temp_home.h"

#include "backend/app_config.h"
#include "backend/json_text.h"
#include "backend/retry_interceptor.h"
#include "platform/provider_container.h"

#include <QByteArray>

#include <atomic>
#include <future>
#include <memory>

namespace backendtest {

using fakebackend::FakeBackend;
using fakebackend::Reply;
using Json = nlohmann::ordered_json;
using testsupport::runTask;

inline constexpr backend::Millis kShortWaits[] = {backend::Millis(60), backend::Millis(120)};

// An answer that the fake holds back until the test lets it go: a slow back
// end without a clock. The request is logged when it arrives; the answer
// leaves at `release()`, at the latest when the holder goes (before the fake
// stops).
class HeldAnswer {
 public:
  explicit HeldAnswer(Reply reply) : _reply(std::move(reply)) {}
  ~HeldAnswer() { release(); }
  HeldAnswer(const HeldAnswer&) = delete;
  HeldAnswer& operator=(const HeldAnswer&) = delete;

  FakeBackend::Handler handler() const {
    return [reply = _reply, released = _released](const fakebackend::LoggedRequest&) {
      released.wait();
      return reply;
    };
  }
  void release() {
    if (!_done.exchange(true)) _gate->set_value();
  }

 private:
  Reply _reply;
  std::shared_ptr<std::promise<void>> _gate = std::make_shared<std::promise<void>>();
  std::shared_future<void> _released = _gate->get_future().share();
  std::atomic<bool> _done{false};
};

class BackendTest : public testsupport::HomeTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fake.start("127.0.0.2"));
    // Neither the default host nor the company-list host may ever be a real one.
    qputenv("VEXTORA_DEFAULT_BACKEND_HOST", QByteArray::fromStdString(FakeBackend::closedOrigin()));
    qputenv("VEXTORA_COMPANY_FALLBACK_HOST", QByteArray::fromStdString(FakeBackend::closedOrigin()));
    backend::AppConfig::set(base(), base());
    backend::RetryInterceptor::setDefaultWaits({kShortWaits[0], kShortWaits[1]});
  }
  void TearDown() override {
    platform::ProviderContainer::root().clear();  // closes the provider clients' connections
    fake.stop();
    backend::RetryInterceptor::setDefaultWaits({});
    qunsetenv("VEXTORA_DEFAULT_BACKEND_HOST");
    qunsetenv("VEXTORA_COMPANY_FALLBACK_HOST");
  }

  QString base() const { return QString::fromStdString(fake.baseUrl()); }

  FakeBackend fake;
};

}  // namespace backendtest
