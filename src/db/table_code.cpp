// The code of every declared table, compiled once (see VX_TABLE_CODE).
#include "db/tables/all_tables.h"

namespace db {

VX_ALL_TABLES(VX_TABLE_CODE)

}  // namespace db
