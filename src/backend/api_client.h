#pragma once

#include "http_client.h"

#include <memory>

namespace backend {

// Typed values for `setUserAndCompany`, so that the two cannot be swapped.
struct UserLogin {
  QString value;
};
struct CompanyCode {
  QString value;
};

// The service-locator holder of the API client and the report client (90 s
// time-outs), used by the logins and the company switches.
class ApiClient {
 public:
  ApiClient();

  HttpClient& api() { return *_api; }
  HttpClient& report() { return *_report; }
  std::shared_ptr<HttpClient> apiClient() const { return _api; }
  std::shared_ptr<HttpClient> reportClient() const { return _report; }

  // Removes the "Authorization" default header from both clients (logout).
  void setAuthToken();
  // Sets the "usr_id" and "cia_id" default headers; an empty value removes its header.
  void setUserAndCompany(const UserLogin& user, const CompanyCode& company);

  // The default headers of both clients, to put them back after a failed
  // company switch.
  struct DefaultHeaders {
    Headers api;
    Headers report;
  };
  DefaultHeaders defaultHeaders() const;
  void restoreDefaultHeaders(const DefaultHeaders& headers);

  static constexpr Millis kTimeout{90000};

 private:
  void _applyHeader(const QString& name, const QString& value);
  static void _applyHeaderTo(HttpClient& client, const QString& name, const QString& value);

  std::shared_ptr<HttpClient> _api;
  std::shared_ptr<HttpClient> _report;
};

// Makes the one ApiClient and registers it permanently in the service locator
// by type (start-up, after the configuration is loaded). Returns it.
ApiClient& registerApiClient();

}  // namespace backend
