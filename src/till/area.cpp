// Area library of the till code.
namespace till {
int areaMarker() { return 0; }
}  // namespace till
