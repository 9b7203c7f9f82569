// Area library of the ui code.
namespace ui {
int areaMarker() { return 0; }
}  // namespace ui
