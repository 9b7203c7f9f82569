#pragma once

#include "fake_backend.h"

namespace fakebackend {

// The demo company's catalogue under "/CatalogosService/<entity>", each as
// {"registros": [...]} with the row fields as keys: 200 products with
// barcodes, list prices and quantity ranges, stock in two warehouses, taxes,
// customers, payment forms, terms, periods and the rest of the master data.
// The "time_stamp" query is accepted and ignored (everything is sent).
void installDemoCatalogue(FakeBackend& backend);

// The records of one entity endpoint ("productos", "precios", ...); an empty list for an unknown one.
Json demoCatalogue(const std::string& endpoint);

}  // namespace fakebackend
