/*
 * Pins the database schema from three sides: the statements the table declarations generate, the
 * file that opening a database creates, and the file the shared instance creates in an empty home.
 * Literal statements and a literal table order are the expected values for the first, the
 * declarations themselves for the second, and the same order again for the third. A change to a
 * declaration listed here has to be made in the literals too, while the file checks show what
 * SQLite really ended up with. The shared instance outlives a test, so the last fixture resets it
 * before and after.
 */
#include "db/app_database.h"
#include "db/db_instance.h"

#include "support/run_task.h"
#include "support/temp_home.h"

#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

namespace {

// The creation statement of every master-data table, as the file gets it.
const std::map<std::string, std::string>& masterStatements() {
  // Built once, on the first call, and then shared. Adjacent literals are joined with nothing
  // between them, so the space at the end of a piece is part of the statement, and the comparison
  // is exact down to quotes, commas and the closing semicolon. The forms to follow when a column
  // is added can be seen here: NOT NULL or NULL is written for each column, a date-time is
  // INTEGER, a flag is INTEGER with a CHECK for 0 or 1, and the primary key is a clause of its own
  // at the end.
  static const std::map<std::string, std::string> statements = {
      {"bodegas",
          "CREATE TABLE IF NOT EXISTS \"bodegas\" (\"empresa_id\" TEXT NOT NULL, \"bodega\" TEXT NOT NULL, "
          "\"descripcion\" TEXT NOT NULL, \"direccion\" TEXT NOT NULL, \"telefono\" TEXT NOT NULL, "
          "\"email\" TEXT NOT NULL, \"estado\" TEXT NOT NULL, \"updated_at\" INTEGER NOT NULL, "
          "PRIMARY KEY (\"empresa_id\", \"bodega\"));"},
      {"cajas",
          "CREATE TABLE IF NOT EXISTS \"cajas\" (\"empresa_id\" TEXT NOT NULL, \"caja\" TEXT NOT NULL, "
          "\"descripcion\" TEXT NOT NULL, \"mensaje\" TEXT NOT NULL, \"serie\" TEXT NOT NULL, "
          "\"tipotrx\" TEXT NOT NULL, \"trxdescrip\" TEXT NOT NULL, \"secuencial\" TEXT NOT NULL, "
          "\"bodega\" TEXT NOT NULL, \"impuesto\" TEXT NOT NULL, \"impdescrip\" TEXT NOT NULL, "
          "\"porcentaje_iva\" REAL NOT NULL, \"recargo\" TEXT NOT NULL, \"recargodescrip\" TEXT NOT NULL, "
          "\"porcentaje_recargo\" REAL NOT NULL, \"valormaxcf\" REAL NOT NULL, "
          "\"tipo_precio\" TEXT NOT NULL, \"moneda\" TEXT NOT NULL, \"estado\" TEXT NOT NULL, "
          "\"updated_at\" INTEGER NOT NULL, PRIMARY KEY (\"empresa_id\", \"caja\"));"},
      {"clientes",
          "CREATE TABLE IF NOT EXISTS \"clientes\" (\"empresa_id\" TEXT NOT NULL, \"idt\" TEXT NOT NULL, "
          "\"tipoiden\" TEXT NOT NULL, \"cliente\" TEXT NOT NULL, \"nombre_razonsocial\" TEXT NOT NULL, "
          "\"nombre_comercial\" TEXT NOT NULL, \"direccion\" TEXT NOT NULL, \"direccion2\" TEXT NOT NULL, "
          "\"telefono\" TEXT NOT NULL, \"email\" TEXT NOT NULL, \"tipo\" TEXT NOT NULL, "
          "\"subtipo\" TEXT NOT NULL, \"vendedor\" TEXT NOT NULL, \"tipo_precio\" TEXT NOT NULL, "
          "\"impuesto\" TEXT NOT NULL, \"termino\" TEXT NOT NULL, \"consumo\" REAL NOT NULL, "
          "\"cupo\" REAL NOT NULL, \"ctamayorcliente\" TEXT NOT NULL, \"estado\" TEXT NOT NULL, "
          "\"updated_at\" INTEGER NOT NULL, PRIMARY KEY (\"empresa_id\", \"idt\"));"},
      {"clientes2",
          "CREATE TABLE IF NOT EXISTS \"clientes2\" (\"empresa_id\" TEXT NOT NULL, \"idt\" TEXT NOT NULL, "
          "\"linea\" INTEGER NOT NULL, \"ubicacion\" TEXT NOT NULL, \"direccion\" TEXT NOT NULL, "
          "\"proveedor\" TEXT NULL, \"referencia\" TEXT NULL, \"coordenadas\" TEXT NULL, "
          "\"telefono\" TEXT NULL, \"email\" TEXT NULL, \"coordenadas_gps\" TEXT NULL, "
          "\"estado\" TEXT NOT NULL, \"updated_at\" INTEGER NOT NULL, PRIMARY KEY (\"empresa_id\", \"idt\", "
          "\"linea\"));"},
      {"formas_pago",
          "CREATE TABLE IF NOT EXISTS \"formas_pago\" (\"empresa_id\" TEXT NOT NULL, "
          "\"codigo\" TEXT NOT NULL, \"descripcion\" TEXT NOT NULL, \"indicador\" TEXT NOT NULL, "
          "\"recargo\" REAL NOT NULL, \"formapago\" TEXT NOT NULL, \"ctamayor\" TEXT NOT NULL, "
          "\"estado\" TEXT NOT NULL, \"updated_at\" INTEGER NOT NULL, PRIMARY KEY (\"empresa_id\", "
          "\"codigo\"));"},
      {"parametros",
          "CREATE TABLE IF NOT EXISTS \"parametros\" (\"empresa\" TEXT NOT NULL, \"nombre\" TEXT NOT NULL, "
          "\"nombrecomercial\" TEXT NOT NULL, \"ruc\" TEXT NOT NULL, \"direccion\" TEXT NOT NULL, "
          "\"ciudad\" TEXT NOT NULL, \"telefono\" TEXT NOT NULL, \"email\" TEXT NOT NULL, "
          "\"webpage\" TEXT NOT NULL, \"persona\" TEXT NOT NULL, \"constribuyente\" TEXT NOT NULL, "
          "\"agente\" TEXT NOT NULL, \"contabilidad\" TEXT NOT NULL, \"regimen\" TEXT NOT NULL, "
          "\"emisiondocelec\" TEXT NOT NULL, \"intervalo_sync\" INTEGER NOT NULL, "
          "\"desctosybonif\" TEXT NOT NULL, \"destination\" TEXT NOT NULL, \"port\" INTEGER NOT NULL, "
          "\"paper\" TEXT NOT NULL, \"template_path\" TEXT NOT NULL, "
          "\"template_is_asset\" INTEGER NOT NULL CHECK (\"template_is_asset\" IN (0, 1)), "
          "\"save_rendered\" INTEGER NOT NULL CHECK (\"save_rendered\" IN (0, 1)), "
          "\"destination2\" TEXT NOT NULL, \"port2\" INTEGER NOT NULL, \"paper2\" TEXT NOT NULL, "
          "\"template_path2\" TEXT NOT NULL, "
          "\"template_is_asset2\" INTEGER NOT NULL CHECK (\"template_is_asset2\" IN (0, 1)), "
          "\"save_rendered2\" INTEGER NOT NULL CHECK (\"save_rendered2\" IN (0, 1)), "
          "\"imagen_blob\" BLOB NOT NULL, \"updated_sync\" INTEGER NOT NULL, "
          "\"updated_at\" INTEGER NOT NULL, PRIMARY KEY (\"empresa\"));"},
      {"periodos",
          "CREATE TABLE IF NOT EXISTS \"periodos\" (\"empresa_id\" TEXT NOT NULL, \"anio\" TEXT NOT NULL, "
          "\"periodo\" TEXT NOT NULL, \"fechaini\" TEXT NOT NULL, \"fechafin\" TEXT NOT NULL, "
          "\"status\" TEXT NOT NULL, \"updated_at\" INTEGER NOT NULL, PRIMARY KEY (\"empresa_id\", "
          "\"anio\", \"periodo\"));"},
      {"tipoprecio",
          "CREATE TABLE IF NOT EXISTS \"tipoprecio\" (\"empresa_id\" TEXT NOT NULL, "
          "\"precio\" TEXT NOT NULL, \"descripcion\" TEXT NOT NULL, \"estado\" TEXT NOT NULL, "
          "\"updated_at\" INTEGER NOT NULL, PRIMARY KEY (\"empresa_id\", \"precio\"));"},
      {"precios",
          "CREATE TABLE IF NOT EXISTS \"precios\" (\"empresa_id\" TEXT NOT NULL, "
          "\"producto\" TEXT NOT NULL, \"codigo\" TEXT NOT NULL, \"descripcion\" TEXT NOT NULL, "
          "\"precio\" REAL NOT NULL, \"descto\" REAL NOT NULL, \"updated_at\" INTEGER NOT NULL, "
          "PRIMARY KEY (\"empresa_id\", \"producto\", \"codigo\"));"},
      {"precios2",
          "CREATE TABLE IF NOT EXISTS \"precios2\" (\"empresa_id\" TEXT NOT NULL, "
          "\"producto\" TEXT NOT NULL, \"unidesde\" REAL NOT NULL, \"unihasta\" REAL NOT NULL, "
          "\"precio\" REAL NOT NULL, \"porcentaje\" REAL NOT NULL, \"updated_at\" INTEGER NOT NULL, "
          "PRIMARY KEY (\"empresa_id\", \"producto\"));"},
      {"productos",
          "CREATE TABLE IF NOT EXISTS \"productos\" (\"empresa_id\" TEXT NOT NULL, "
          "\"producto\" TEXT NOT NULL, \"descripcion\" TEXT NOT NULL, \"descripfab\" TEXT NOT NULL, "
          "\"tipoinv\" TEXT NOT NULL, \"invpos\" TEXT NOT NULL, \"clase\" TEXT NOT NULL, "
          "\"ecommerce\" TEXT NOT NULL, \"comanda\" TEXT NOT NULL, \"subclase\" TEXT NOT NULL, "
          "\"marca\" TEXT NOT NULL, \"medida\" TEXT NOT NULL, \"servicio\" TEXT NOT NULL, "
          "\"serielote\" TEXT NOT NULL, \"impuesto\" TEXT NOT NULL, \"codbarra\" TEXT NOT NULL, "
          "\"codfabrica\" TEXT NOT NULL, \"conteo\" TEXT NOT NULL, \"presentacion\" TEXT NOT NULL, "
          "\"especificacion\" TEXT NOT NULL, \"generico\" TEXT NOT NULL, \"factor\" REAL NOT NULL, "
          "\"archivo_imagen\" INTEGER NOT NULL, \"estado\" TEXT NOT NULL, \"updated_at\" INTEGER NOT NULL, "
          "PRIMARY KEY (\"empresa_id\", \"producto\"));"},
      {"productos2",
          "CREATE TABLE IF NOT EXISTS \"productos2\" (\"empresa_id\" TEXT NOT NULL, "
          "\"producto\" TEXT NOT NULL, \"codbarras\" TEXT NOT NULL, \"linea\" INTEGER NOT NULL, "
          "\"updated_at\" INTEGER NOT NULL, PRIMARY KEY (\"empresa_id\", \"producto\", \"linea\"));"},
      {"ingredientes",
          "CREATE TABLE IF NOT EXISTS \"ingredientes\" (\"empresa_id\" TEXT NOT NULL, "
          "\"producto\" TEXT NOT NULL, \"prodcont\" TEXT NOT NULL, \"cantidad\" REAL NOT NULL, "
          "\"medida\" TEXT NOT NULL, \"estado\" TEXT NOT NULL, \"updated_at\" INTEGER NOT NULL, "
          "PRIMARY KEY (\"empresa_id\", \"producto\", \"prodcont\"));"},
      {"promociones",
          "CREATE TABLE IF NOT EXISTS \"promociones\" (\"empresa_id\" TEXT NOT NULL, "
          "\"codigo\" TEXT NOT NULL, \"descripcion\" TEXT NOT NULL, \"dia1\" TEXT NOT NULL, "
          "\"dia2\" TEXT NOT NULL, \"dia3\" TEXT NOT NULL, \"dia4\" TEXT NOT NULL, "
          "\"fechaini\" TEXT NOT NULL, \"fechafin\" TEXT NOT NULL, \"domingo\" TEXT NOT NULL, "
          "\"lunes\" TEXT NOT NULL, \"martes\" TEXT NOT NULL, \"miercoles\" TEXT NOT NULL, "
          "\"jueves\" TEXT NOT NULL, \"viernes\" TEXT NOT NULL, \"sabado\" TEXT NOT NULL, "
          "\"estado\" TEXT NOT NULL, \"updated_at\" INTEGER NOT NULL, PRIMARY KEY (\"empresa_id\", "
          "\"codigo\"));"},
      {"promociones1",
          "CREATE TABLE IF NOT EXISTS \"promociones1\" (\"empresa_id\" TEXT NOT NULL, "
          "\"codigo\" TEXT NOT NULL, \"producto\" TEXT NOT NULL, \"cantidad\" REAL NOT NULL, "
          "\"updated_at\" INTEGER NOT NULL, PRIMARY KEY (\"empresa_id\", \"codigo\", \"producto\"));"},
      {"promociones2",
          "CREATE TABLE IF NOT EXISTS \"promociones2\" (\"empresa_id\" TEXT NOT NULL, "
          "\"codigo\" TEXT NOT NULL, \"linea\" INTEGER NOT NULL, \"producto\" TEXT NOT NULL, "
          "\"cantidad\" REAL NOT NULL, \"precio\" REAL NOT NULL, \"descuento\" REAL NOT NULL, "
          "\"updated_at\" INTEGER NOT NULL, PRIMARY KEY (\"empresa_id\", \"codigo\", \"linea\", "
          "\"producto\"));"},
      {"promociones3",
          "CREATE TABLE IF NOT EXISTS \"promociones3\" (\"empresa_id\" TEXT NOT NULL, "
          "\"codigo\" TEXT NOT NULL, \"linea\" INTEGER NOT NULL, \"tipoinv\" TEXT NOT NULL, "
          "\"producto\" TEXT NOT NULL, \"monto\" REAL NOT NULL, \"descuento\" REAL NOT NULL, "
          "\"updated_at\" INTEGER NOT NULL, PRIMARY KEY (\"empresa_id\", \"codigo\", \"tipoinv\", "
          "\"linea\", \"producto\"));"},
      {"promociones4",
          "CREATE TABLE IF NOT EXISTS \"promociones4\" (\"empresa_id\" TEXT NOT NULL, "
          "\"codigo\" TEXT NOT NULL, \"linea\" INTEGER NOT NULL, \"clase\" TEXT NOT NULL, "
          "\"monto\" REAL NOT NULL, \"descuento\" REAL NOT NULL, \"updated_at\" INTEGER NOT NULL, "
          "PRIMARY KEY (\"empresa_id\", \"codigo\", \"linea\", \"clase\"));"},
      {"promociones5",
          "CREATE TABLE IF NOT EXISTS \"promociones5\" (\"empresa_id\" TEXT NOT NULL, "
          "\"codigo\" TEXT NOT NULL, \"linea\" INTEGER NOT NULL, \"formapago\" TEXT NOT NULL, "
          "\"tipo\" TEXT NOT NULL, \"monto\" REAL NOT NULL, \"porcentaje\" REAL NOT NULL, "
          "\"updated_at\" INTEGER NOT NULL, PRIMARY KEY (\"empresa_id\", \"codigo\", \"linea\", "
          "\"formapago\"));"},
      {"promociones6",
          "CREATE TABLE IF NOT EXISTS \"promociones6\" (\"empresa_id\" TEXT NOT NULL, "
          "\"codigo\" TEXT NOT NULL, \"linea\" INTEGER NOT NULL, \"tipoclte\" TEXT NOT NULL, "
          "\"monto\" REAL NOT NULL, \"porcentaje\" REAL NOT NULL, \"updated_at\" INTEGER NOT NULL, "
          "PRIMARY KEY (\"empresa_id\", \"codigo\", \"linea\", \"tipoclte\"));"},
      {"archivo",
          "CREATE TABLE IF NOT EXISTS \"archivo\" (\"empresa_id\" TEXT NOT NULL, \"id\" TEXT NOT NULL, "
          "\"imagen_blob\" BLOB NOT NULL, PRIMARY KEY (\"empresa_id\", \"id\"));"},
      {"stock",
          "CREATE TABLE IF NOT EXISTS \"stock\" (\"empresa_id\" TEXT NOT NULL, \"producto\" TEXT NOT NULL, "
          "\"bodega\" TEXT NOT NULL, \"ubicacion\" TEXT NOT NULL, \"existencia\" REAL NOT NULL, "
          "\"comprometido\" REAL NOT NULL, \"pedidos\" REAL NOT NULL, \"costounit\" REAL NOT NULL, "
          "\"costototal\" REAL NOT NULL, \"fechacompra\" TEXT NOT NULL, \"updated_at\" INTEGER NOT NULL, "
          "PRIMARY KEY (\"empresa_id\", \"producto\", \"bodega\"));"},
      {"subtipos_clientes",
          "CREATE TABLE IF NOT EXISTS \"subtipos_clientes\" (\"empresa_id\" TEXT NOT NULL, "
          "\"subtipo\" TEXT NOT NULL, \"descripcion\" TEXT NOT NULL, \"estado\" TEXT NOT NULL, "
          "\"updated_at\" INTEGER NOT NULL, PRIMARY KEY (\"empresa_id\", \"subtipo\"));"},
      {"terminos",
          "CREATE TABLE IF NOT EXISTS \"terminos\" (\"empresa_id\" TEXT NOT NULL, "
          "\"termino\" TEXT NOT NULL, \"descripcion\" TEXT NOT NULL, \"cantdias\" REAL NOT NULL, "
          "\"estado\" TEXT NOT NULL, \"updated_at\" INTEGER NOT NULL, PRIMARY KEY (\"empresa_id\", "
          "\"termino\"));"},
      {"impuestos",
          "CREATE TABLE IF NOT EXISTS \"impuestos\" (\"empresa_id\" TEXT NOT NULL, "
          "\"impuesto\" TEXT NOT NULL, \"descripcion\" TEXT NOT NULL, \"porcentaje\" REAL NOT NULL, "
          "\"estado\" TEXT NOT NULL, \"updated_at\" INTEGER NOT NULL, PRIMARY KEY (\"empresa_id\", "
          "\"impuesto\"));"},
      {"tipoiden",
          "CREATE TABLE IF NOT EXISTS \"tipoiden\" (\"empresa_id\" TEXT NOT NULL, \"codigo\" TEXT NOT NULL, "
          "\"descripcion\" TEXT NOT NULL, \"validar\" TEXT NOT NULL, \"largo\" INTEGER NOT NULL, "
          "\"estado\" TEXT NOT NULL, \"updated_at\" INTEGER NOT NULL, PRIMARY KEY (\"empresa_id\", "
          "\"codigo\"));"},
      {"tipos_clientes",
          "CREATE TABLE IF NOT EXISTS \"tipos_clientes\" (\"empresa_id\" TEXT NOT NULL, "
          "\"tipo\" TEXT NOT NULL, \"descripcion\" TEXT NOT NULL, \"captura\" TEXT NOT NULL, "
          "\"estado\" TEXT NOT NULL, \"updated_at\" INTEGER NOT NULL, PRIMARY KEY (\"empresa_id\", "
          "\"tipo\"));"},
      {"usuarios",
          "CREATE TABLE IF NOT EXISTS \"usuarios\" (\"login\" TEXT NOT NULL, \"nombres\" TEXT NOT NULL, "
          "\"apellidos\" TEXT NOT NULL, \"pin\" TEXT NOT NULL, \"telefono\" TEXT NOT NULL, "
          "\"vendedor\" TEXT NOT NULL, \"caja\" TEXT NOT NULL, \"supervisor\" TEXT NOT NULL, "
          "\"empresa_id\" TEXT NOT NULL, \"archivo_imagen\" INTEGER NOT NULL, "
          "\"updated_at\" INTEGER NOT NULL, PRIMARY KEY (\"login\"));"},
  };
  // Returning a reference to the one static map matters to the caller: it compares an iterator
  // from one call with end() from another, which is valid only within the same container.
  return statements;
}

// The order is part of what is tested, so it is listed by hand: the map above sorts by name and
// holds 28 of these 38 tables. The ten without a literal statement, such as cartera, ordenes and
// ventasp, are compared with this list by name and position alone. A new table must be entered at
// the position where it is created, since the names are compared by index and those after it would
// no longer match.
const char* const kCreationOrder[] = {
    "bodegas",      "cajas",        "cartera",      "cobradores",   "cobranzas",         "cobranzas1",
    "clientes",     "clientes2",    "formas_pago",  "ordenes",      "ordenes1",          "parametros",
    "periodos",     "tipoprecio",   "precios",      "precios2",     "productos",         "productos2",
    "ingredientes", "promociones",  "promociones1", "promociones2", "promociones3",      "promociones4",
    "promociones5", "promociones6", "archivo",      "stock",        "subtipos_clientes", "terminos",
    "impuestos",    "tipoiden",     "tipos_clientes", "usuarios",   "ventasp",           "ventasp1",
    "ventasp2",     "carttemp"};

// Compares the declarations alone: names and statements are asked of the table objects, and the
// test sends no query of its own to the in-memory database.
TEST(MasterSchema, TablesInCreationOrderAndMasterStatements) {
  db::AppDatabase database(db::Connection::memory());
  const auto tables = database.allSchemaEntities();
  // The loop below uses one index for both lists, so a different length has to end the test before
  // kCreationOrder is read past its end.
  ASSERT_EQ(tables.size(), std::size(kCreationOrder));
  int master = 0;
  for (size_t i = 0; i < tables.size(); ++i) {
    const std::string name = tables[i]->sqlName().toStdString();
    EXPECT_EQ(name, kCreationOrder[i]) << "position " << i + 1;
    const auto it = masterStatements().find(name);
    // A table with no literal statement has had its position checked by now and is passed over.
    if (it == masterStatements().end()) continue;
    ++master;
    EXPECT_EQ(tables[i]->createStatement(), it->second);
  }
  // Without this count a misspelt key in the map would go unnoticed, because its table would be
  // passed over as one without a statement. With one such key the count would be 27.
  EXPECT_EQ(master, 28);
}

// The file that the opening creates matches every declaration: columns in
// order with type, NOT NULL, default and key position.
TEST(MasterSchema, CreatedFileMatchesTheDeclarations) {
  // Declared before the database, so it is destroyed after it: the database object is gone by the
  // time the directory is removed.
  QTemporaryDir dir;
  db::AppDatabase database(db::Connection::file(dir.filePath(QStringLiteral("app_database.db"))));
  database.ensureOpen();
  // SQLite gives a new file user version 0, so reading 3 shows that the opening set up this file
  // and recorded the schema's version in it.
  EXPECT_EQ(database.rawSelectSingle(QStringLiteral("PRAGMA user_version")).read<qint64>(QStringLiteral("user_version")), 3);
  // The list of tables and their columns both come from the declarations, so a new table or column
  // is covered without a change here. A table that is in the file but not declared is not looked
  // for.
  for (const db::TableDef* table : database.allSchemaEntities()) {
    SCOPED_TRACE(table->sqlName().toStdString());
    // table_info gives one row for each column, in column order, with its name, NOT NULL flag,
    // default and place in the primary key. For a table that does not exist it gives no rows, so a
    // missing table fails at the size check below.
    const auto info = database.rawSelect(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table->sqlName()));
    const auto& columns = table->decl().columns;
    // Stops on a different count, because the loop reads info by the index of the declared column.
    ASSERT_EQ(info.size(), columns.size());
    // The key is a list of column indexes, in key order rather than column order.
    const auto& key = table->decl().primaryKey;
    for (size_t i = 0; i < columns.size(); ++i) {
      const db::ColumnSpec& c = columns[i];
      EXPECT_EQ(info[i].read<QString>(QStringLiteral("name")), c.sqlName);
      // A nullable column such as email of clientes2 must report 0, and a required one such as its
      // estado must report 1.
      EXPECT_EQ(info[i].read<qint64>(QStringLiteral("notnull")) != 0, !c.nullable) << c.sqlName.toStdString();
      // For a column without a default SQLite reports NULL here. Only the presence of a default is
      // compared, not its value.
      EXPECT_EQ(info[i].raw(QStringLiteral("dflt_value")).isNull(), !c.hasDefault()) << c.sqlName.toStdString();
      const auto keyPos = std::find(key.begin(), key.end(), static_cast<int>(i));
      // SQLite counts key columns from 1 and gives 0 for a column outside the key. In promociones3
      // the column linea has index 2 but stands fourth in the key, so the search lands 3 places in
      // and 4 is expected; tipoinv has index 3, stands third and expects 3; monto is not in the
      // key and expects 0.
      const qint64 expectedPk = keyPos == key.end() ? 0 : (keyPos - key.begin()) + 1;
      EXPECT_EQ(info[i].read<qint64>(QStringLiteral("pk")), expectedPk) << c.sqlName.toStdString();
    }
  }
  // The key order of promociones3 runs against its column order.
  const auto pk = database.rawSelect(
      QStringLiteral("SELECT name FROM pragma_table_info('promociones3') WHERE pk > 0 ORDER BY pk"));
  QStringList names;
  for (const auto& row : pk) names << row.read<QString>(QStringLiteral("name"));
  // In column order linea would come before tipoinv. The names are spelled out because the loop
  // above compares the file with the declaration, and would accept a declaration whose key order
  // had itself been changed.
  EXPECT_EQ(names.join(u','), QStringLiteral("empresa_id,codigo,tipoinv,linea,producto"));
}

// An empty home gets Documents/vextoradesktop/app_database.db with the 38
// tables in creation order, at user version 3, from the first statement.
class FirstStart : public testsupport::HomeTest {
 protected:
  // Another test in the same process may have left the shared instance open on its own home.
  // Without the reset this test could be handed that database, and no file would be created in the
  // empty home.
  void SetUp() override { db::resetDbInstanceForTests(); }
  // Drops the instance again, so that later tests do not receive a database whose file lies in
  // this test's home. TearDown runs after the test's own shared pointer is gone and before the
  // fixture and its home are destroyed.
  void TearDown() override { db::resetDbInstanceForTests(); }
};

// Takes the shared instance instead of building an AppDatabase on a chosen path, so the directory,
// the file name and the creation of the tables are tested together.
TEST_F(FirstStart, CreatesTheFileWithAllTablesInOrder) {
  // getDbInstance gives a task; runTask turns it into the database it yields, so the rest of the
  // test is plain synchronous code.
  const std::shared_ptr<db::AppDatabase> database = testsupport::runTask(db::getDbInstance());
  // The declared tables; the product search table's own come after them.
  const auto tables = database->rawSelect(QStringLiteral(
      "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'productos\\_busqueda%' ESCAPE '\\' "
      "ORDER BY rowid"));
  // In a new file the row ids of sqlite_master follow the order of creation. Indexes have rows
  // there too, which the type filter removes without disturbing that order. In LIKE an underscore
  // matches any character, so it is escaped to stand for itself in the excluded prefix; each
  // doubled backslash is a single one in the SQL. As in the first test, the lengths must agree
  // before the names are compared by index.
  ASSERT_EQ(tables.size(), std::size(kCreationOrder));
  for (size_t i = 0; i < tables.size(); ++i) {
    EXPECT_EQ(tables[i].read<QString>(QStringLiteral("name")).toStdString(), kCreationOrder[i]);
  }
  EXPECT_EQ(database->rawSelectSingle(QStringLiteral("PRAGMA user_version")).read<qint64>(QStringLiteral("user_version")), 3);
  // An empty home has no vextoradesktop directory, so the opening has to create the directory as
  // well as the file.
  EXPECT_TRUE(QFileInfo::exists(home.documents() + QStringLiteral("/vextoradesktop/app_database.db")));
}

}  // namespace
