// Area library of the db code.
namespace db {
int areaMarker() { return 0; }
}  // namespace db
