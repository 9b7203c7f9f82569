// Area library of the backend code.
namespace backend {
int areaMarker() { return 0; }
}  // namespace backend
