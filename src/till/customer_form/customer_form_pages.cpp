/*
 * Registers a factory that builds a new ClientesForm per call, with the service locator's
 * database.
 */
#include "till/customer_form/customer_form_pages.h"

#include "till/customer_form/clientes_form.h"

#include "platform/navigator.h"

namespace till {

void registerCustomerFormPages(platform::Navigator& navigator) {
  navigator.registerPage(QString::fromLatin1(kClientesFormPage), [] { return new ClientesForm(); });
}

}  // namespace till
