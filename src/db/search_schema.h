#pragma once

namespace db {

class Database;

// What the file holds beside the 38 tables and their declared indexes, to
// find products quickly in a large catalogue (docs/DATABASE.md): the search
// table `productos_busqueda`, an index of trigrams over the six searched product
// columns that triggers keep in step with `productos` inside the same
// transactions. None of it changes what a statement yields; it only changes
// how fast.
class SearchSchema {
 public:
  static constexpr const char* kSearchTable = "productos_busqueda";

  // Creates what is missing, after the schema steps: the search table with
  // its triggers, in one transaction (a search table made over existing
  // products is filled from them at once). When it fails it is rolled back
  // and logged, and tried again at the next opening; meanwhile the searches read the table as before, as they do
  // where SQLite has no full-text module.
  static void ensure(Database& database);
};

}  // namespace db
