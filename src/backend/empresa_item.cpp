/*
 * Turns a JSON object into a company record by probing alternative key names in order.
 */
#include "backend/empresa_item.h"

#include "backend/start_data.h"

namespace backend {

namespace {

QString firstPresent(const Json& map, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    const auto it = map.find(key);
    // A key that is present but null counts as absent: {"id": null, "cia_id": 7} takes its id from
    // "cia_id".
    if (it != map.end() && !it->is_null()) return StartData::text(map, key);
  }
  return {};
}

}  // namespace

EmpresaItem EmpresaItem::fromMap(const Json& map) {
  if (!map.is_object()) return {};
  return EmpresaItem{firstPresent(map, {"id", "cia_id", "ciaid"}), firstPresent(map, {"idt", "cia_idt", "ruc"}),
                     firstPresent(map, {"razon", "cia_nomext", "nomext", "nombre"}),
                     firstPresent(map, {"direccion", "cia_dir1", "cia_direccion"})};
}

}  // namespace backend
