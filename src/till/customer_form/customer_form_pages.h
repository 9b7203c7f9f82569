#pragma once

namespace platform {
class Navigator;
}

namespace till {

// The page name under which the checkout opens the new-customer form.
inline constexpr char kClientesFormPage[] = "clientes_form";

// Registers the new-customer form page with `navigator`.
void registerCustomerFormPages(platform::Navigator& navigator);

}  // namespace till
