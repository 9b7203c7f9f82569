// Area library of the pos code.
namespace pos {
int areaMarker() { return 0; }
}  // namespace pos
