#pragma once

#include "fake_backend.h"

namespace fakebackend {

// Installs the demo company's answers on `backend`: logins, company data,
// start data of the till, company list, images, the cash close and the order
// endpoints. The users and their passwords are listed in the README.
void installDemo(FakeBackend& backend);

// Demo company key and till.
inline constexpr const char* kDemoCompany = "001";
inline constexpr const char* kDemoTill = "001";

}  // namespace fakebackend
