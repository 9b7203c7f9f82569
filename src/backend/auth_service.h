#pragma once

#include "api_client.h"
#include "company_parameters_store.h"
#include "session_events.h"

#include "platform/provider_container.h"

#include <QString>

#include <qcorotask.h>

#include <memory>

namespace backend {

// The online login: checks the credentials against the back end, stores the
// session, then (best effort) refreshes the company's parameters row and logo.
// Made by each caller for one login.
class AuthService {
 public:
  // Sets the connection, receive and send time-outs of the API client to 90 s.
  // `store` replaces the database's parameters store (tests).
  explicit AuthService(ApiClient& apiClient, std::shared_ptr<CompanyParametersStore> store = nullptr);

  // True when the credentials were accepted and the session stored. Never raises.
  // A logout while the answer is on its way (SessionTicket) stores nothing and
  // gives false; one during the company step ends it before its next request
  // or write. A session that cannot be stored on this computer is not begun
  // and nothing is shown: the caller tells it (sessionNotKept(), the text
  // SessionNotKept::message()).
  // `module`: modules::kTill or modules::kOrders.
  QCoro::Task<bool> login(QString login, QString password, QString module, platform::ProviderContainer& container);

  // The last login was refused because its session could not be written
  // on this computer (AuthStorage: SessionNotKept).
  bool sessionNotKept() const { return _sessionNotKept; }

  // Logs the text and shows the failure notice.
  static void showError(const QString& text);

  // Lower-case hexadecimal MD5 of the password's UTF-8 bytes.
  static QString passwordDigest(const QString& password);

 private:
  QCoro::Task<void> _companyStep(const Json& answer, platform::ProviderContainer& container,
                                 const SessionTicket& ticket);

  HttpClient& _client;
  std::shared_ptr<CompanyParametersStore> _store;
  bool _sessionNotKept = false;
};

}  // namespace backend
