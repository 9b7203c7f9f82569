// Area library of the orders code.
namespace orders {
int areaMarker() { return 0; }
}  // namespace orders
