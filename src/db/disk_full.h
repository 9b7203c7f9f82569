#pragma once

#include <QString>

#include <exception>

namespace db {

// A write the disk had no room for: SQLite's "database or disk is full", or a
// write the file system refused part-way (a file at the size the disk or the
// system allows ends so: "disk I/O error" on write).
bool isDiskFull(const std::exception& failure);
// The same of a caught failure of any kind (none: false).
bool isDiskFull(std::exception_ptr failure);

// The words a person is told when something could not be stored on this
// computer for want of room on its disk: `failed` ("No se pudo guardar la
// venta") followed by " en este equipo. Revise el espacio libre del disco e
// intente de nuevo."
QString diskFullMessage(const QString& failed);

}  // namespace db
