#pragma once

#include "fake_backend.h"

#include <chrono>

namespace fakebackend {

// Installs the demo companies' answers on `backend`: logins (into the first
// company), company data, start data of the till, the company list (both
// companies, for the company switch), images, the cash close and the order
// endpoints. Each catalogue answer waits `catalogueDelay` (a slow network, so
// that a switch can come in the middle of a synchronisation). The users and
// their passwords are listed in the README.
void installDemo(FakeBackend& backend, std::chrono::milliseconds catalogueDelay = {});

// The demo's answer to a sale's post.
Reply demoSaleAnswer();

// Demo company keys and till.
inline constexpr const char* kDemoCompany = "001";
inline constexpr const char* kDemoCompany2 = "002";
inline constexpr const char* kDemoTill = "001";

}  // namespace fakebackend
