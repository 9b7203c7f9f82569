#pragma once

namespace db {

class Database;

// What the file holds beside the 38 tables, to find products quickly in a
// large catalogue (docs/DATABASE.md): plain indexes for the barcode entry,
// the search's order and the newest products, and the search table
// `productos_busqueda`, an index of trigrams over the six searched product
// columns that triggers keep in step with `productos` inside the same
// transactions. None of it changes what a statement yields; it only changes
// how fast.
class SearchSchema {
 public:
  static constexpr const char* kSearchTable = "productos_busqueda";

  // Creates what is missing. A search table made over existing products is
  // filled from them at once. Where SQLite has no full-text module the
  // search table is left out, and the searches scan the table as before.
  static void ensure(Database& database);
};

}  // namespace db
