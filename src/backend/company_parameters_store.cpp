#include "company_parameters_store.h"

#include <stdexcept>

namespace backend {

QCoro::Task<std::shared_ptr<CompanyParametersStore>> openCompanyParametersStore(platform::ProviderContainer&) {
  // The parameters table is not part of this build's database layer yet.
  throw std::runtime_error("la base de datos no está disponible");
  co_return std::shared_ptr<CompanyParametersStore>();
}

}  // namespace backend
