// The code of the tests' probe table (db_test_support.h).
#include "db_test_support.h"

namespace db {

VX_TABLE_CODE(Probe)

}  // namespace db
