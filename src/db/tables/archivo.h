#pragma once

#include "db/table_macros.h"

namespace db {

// Product images by company and image number (`id` is the number in
// decimal, see ProductImage). Written by the image download.
#define VX_COLUMNS_Archivo(C) \
  C(empresaId, Text)   \
  C(id, Text)          \
  C(imagenBlob, Bytes)

VX_TABLE(Archivo, "archivo", ArchivoData, empresaId, id)

}  // namespace db
