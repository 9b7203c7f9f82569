#pragma once

#include "demo_data.h"
#include "fake_backend.h"

#include <chrono>
#include <string>

namespace fakebackend {

// The demo companies' catalogue under "/CatalogosService/<entity>", each as
// {"registros": [...]} with the row fields as keys: 200 products with
// barcodes, list prices and quantity ranges, stock in two warehouses, taxes,
// customers, payment forms, terms, periods and the rest of the master data.
// Each request gets the records of the company its "cia_id" names (the same
// data under each company's key; the first company for any other), after
// `delay`. The "time_stamp" query is accepted and ignored (everything is sent).
void installDemoCatalogue(FakeBackend& backend, std::chrono::milliseconds delay = {});

// The records of one entity endpoint ("productos", "precios", ...) of a
// company; an empty list for an unknown endpoint.
Json demoCatalogue(const std::string& endpoint, const std::string& company = kDemoCompany);

}  // namespace fakebackend
