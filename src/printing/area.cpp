// Area library of the printing code.
namespace printing {
int areaMarker() { return 0; }
}  // namespace printing
