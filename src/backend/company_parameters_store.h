#pragma once

#include "json_text.h"

#include "platform/provider_container.h"

#include <QByteArray>
#include <QString>

#include <qcorotask.h>

#include <memory>

namespace backend {

// The company's `parametros` row as the online login writes it.
class CompanyParametersStore {
 public:
  virtual ~CompanyParametersStore() = default;
  virtual bool exists(const QString& empresa) = 0;
  // The complete default row of a company that has none: identity from
  // `companyData`, `desctosybonif`, the default printer set-up, 25 minutes,
  // `logo` (zero bytes when none), never synchronised.
  virtual void insertDefault(const QString& empresa, const Json& companyData, const QString& desctosybonif,
                             const QByteArray& logo) = 0;
  // Only the identity columns, `desctosybonif` and `updated_at`.
  virtual void refreshIdentity(const QString& empresa, const Json& companyData, const QString& desctosybonif) = 0;
  // Only `imagen_blob`.
  virtual void storeLogo(const QString& empresa, const QByteArray& logo) = 0;
};

// The store over the application's database; waits until the database is
// open. Throws when it cannot be opened.
QCoro::Task<std::shared_ptr<CompanyParametersStore>> openCompanyParametersStore(platform::ProviderContainer& container);

}  // namespace backend
