// Creation statements, opening, schema version and column repair over files
// left by older versions.
#include "db_test_support.h"

#include "db/document_numbers.h"

#include <QDir>
#include <QFile>

#include <sqlite3.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

using namespace db;
using dbtest::at;

namespace {

// Each expected text is one string: the compiler joins the adjacent raw pieces, so the space at
// the end of a piece, after its comma, is part of what is compared. Column order, quoting,
// defaults, CHECK clauses and key order all count. A change to one of these ten declarations must
// be repeated here by hand.
TEST(CreationStatements, AreBuiltWordForWordFromTheDeclarations) {
  // The cases hold the declarations by address, so `decl()` must give a reference to an object
  // that outlives the loop.
  const std::vector<std::pair<const TableSpec*, std::string>> cases = {
      {&VentaspColumns::decl(),
       R"(CREATE TABLE IF NOT EXISTS "ventasp" ("empresa_id" TEXT NOT NULL, "id" INTEGER NOT NULL, "fecha" INTEGER NOT NULL, )"
       R"("caja" TEXT NOT NULL, "tipotrx" TEXT NOT NULL, "cliente" TEXT NOT NULL, "vendedor" TEXT NOT NULL, )"
       R"("vendedor2" TEXT NULL, "tiporecargo" TEXT NULL, "notas" TEXT NULL, "mesa" TEXT NULL DEFAULT '', )"
       R"("npersonas" INTEGER NULL DEFAULT 0, "atencion" TEXT NULL, "ruta" TEXT NULL, "puntoentrega" TEXT NULL, )"
       R"("id_login" TEXT NOT NULL, "status" TEXT NOT NULL, "cambio" REAL NOT NULL DEFAULT 0.0, )"
       R"("recargo" REAL NOT NULL DEFAULT 0.0, "propina" REAL NOT NULL DEFAULT 0.0, "neto" REAL NOT NULL DEFAULT 0.0, )"
       R"("estado" TEXT NOT NULL, "errormsg" TEXT NULL, "nocierre" INTEGER NOT NULL DEFAULT 0, )"
       R"("updated_at" INTEGER NOT NULL, PRIMARY KEY ("empresa_id", "id"));)"},
      {&Ventasp1Columns::decl(),
       R"(CREATE TABLE IF NOT EXISTS "ventasp1" ("empresa_id" TEXT NOT NULL, "id" INTEGER NOT NULL, "linea" INTEGER NOT NULL, )"
       R"("producto" TEXT NOT NULL, "cantidad" REAL NOT NULL DEFAULT 0.0, "fraccion" TEXT NOT NULL DEFAULT 'F', )"
       R"("precio" REAL NOT NULL DEFAULT 0.0, "descuento" REAL NOT NULL DEFAULT 0.0, "subtotal" REAL NOT NULL DEFAULT 0.0, )"
       R"("impuesto" INTEGER NULL CHECK ("impuesto" IN (0, 1)), "imptosvlr" REAL NOT NULL DEFAULT 0.0, )"
       R"("total" REAL NOT NULL DEFAULT 0.0, "numfra" REAL NOT NULL DEFAULT 0.0, "notas" TEXT NULL, "comanda" TEXT NULL, )"
       R"("updated_at" INTEGER NOT NULL, PRIMARY KEY ("empresa_id", "id", "linea"));)"},
      {&Ventasp2Columns::decl(),
       R"(CREATE TABLE IF NOT EXISTS "ventasp2" ("empresa_id" TEXT NOT NULL, "id" INTEGER NOT NULL, "linea" INTEGER NOT NULL, )"
       R"("formaspago" TEXT NOT NULL, "idsoporte" TEXT NOT NULL, "soporte" TEXT NOT NULL, "entidad" TEXT NOT NULL, )"
       R"("monto" REAL NOT NULL, "updated_at" INTEGER NOT NULL, PRIMARY KEY ("empresa_id", "id", "linea"));)"},
      {&CarttempColumns::decl(),
       R"(CREATE TABLE IF NOT EXISTS "carttemp" ("empresa_id" TEXT NOT NULL, "id" INTEGER NOT NULL, "linea" INTEGER NOT NULL, )"
       R"("cliente" TEXT NOT NULL, "id_login" TEXT NOT NULL, "caja" TEXT NOT NULL, "producto" TEXT NOT NULL, )"
       R"("cantidad" REAL NOT NULL DEFAULT 0.0, "fraccion" TEXT NOT NULL DEFAULT 'F', "precio" REAL NOT NULL DEFAULT 0.0, )"
       R"("descuento" REAL NOT NULL DEFAULT 0.0, "subtotal" REAL NOT NULL DEFAULT 0.0, )"
       R"("impuesto" INTEGER NULL CHECK ("impuesto" IN (0, 1)), "imptosvlr" REAL NOT NULL DEFAULT 0.0, )"
       R"("total" REAL NOT NULL DEFAULT 0.0, "numfra" REAL NOT NULL DEFAULT 0.0, "notas" TEXT NULL, "atencion" TEXT NULL, )"
       R"("mesa" TEXT NULL DEFAULT '', "npersonas" INTEGER NULL DEFAULT 0, "comanda" TEXT NULL, "status" TEXT NULL, )"
       R"("updated_at" INTEGER NOT NULL, PRIMARY KEY ("empresa_id", "id", "linea"));)"},
      {&OrdenesColumns::decl(),
       R"(CREATE TABLE IF NOT EXISTS "ordenes" ("empresa_id" TEXT NOT NULL, "id" INTEGER NOT NULL, "noorden" TEXT NOT NULL, )"
       R"("fecha" INTEGER NOT NULL, "cliente" TEXT NOT NULL, "vendedor" TEXT NOT NULL, "notas" TEXT NULL, )"
       R"("puntoentrega" TEXT NOT NULL, "ruta" TEXT NOT NULL, "estado" TEXT NOT NULL, "updated_at" INTEGER NOT NULL, )"
       R"(PRIMARY KEY ("empresa_id", "id"));)"},
      {&Ordenes1Columns::decl(),
       R"(CREATE TABLE IF NOT EXISTS "ordenes1" ("empresa_id" TEXT NOT NULL, "id" INTEGER NOT NULL, "linea" INTEGER NOT NULL, )"
       R"("producto" TEXT NOT NULL, "cantidad" REAL NOT NULL DEFAULT 0.0, "bonificacion" REAL NOT NULL DEFAULT 0.0, )"
       R"("precio" REAL NOT NULL DEFAULT 0.0, "descuento" REAL NOT NULL DEFAULT 0.0, "subtotal" REAL NOT NULL DEFAULT 0.0, )"
       R"("impuesto" TEXT NULL, "porcentaje_iva" REAL NOT NULL DEFAULT 0.0, "imptosvlr" REAL NOT NULL DEFAULT 0.0, )"
       R"("total" REAL NOT NULL DEFAULT 0.0, "notas" TEXT NULL, "updated_at" INTEGER NOT NULL, )"
       R"(PRIMARY KEY ("empresa_id", "id", "linea"));)"},
      {&CarteraColumns::decl(),
       R"(CREATE TABLE IF NOT EXISTS "cartera" ("empresa_id" TEXT NOT NULL, "idt_cliente" TEXT NOT NULL, )"
       R"("tipodoc" TEXT NOT NULL, "transaccion" TEXT NOT NULL, "documento" TEXT NOT NULL, "fecha" INTEGER NOT NULL, )"
       R"("fecha_vcmto" INTEGER NOT NULL, "monto" REAL NOT NULL, "saldo" REAL NOT NULL, "vendedor" TEXT NOT NULL, )"
       R"("notas" TEXT NOT NULL, "updated_at" INTEGER NOT NULL, PRIMARY KEY ("empresa_id", "idt_cliente", "documento"));)"},
      {&CobradoresColumns::decl(),
       R"(CREATE TABLE IF NOT EXISTS "cobradores" ("empresa_id" TEXT NOT NULL, "cobrador" TEXT NOT NULL, )"
       R"("nombre" TEXT NOT NULL, "login" TEXT NOT NULL, "tipotrx" TEXT NOT NULL, "tipotrxche" TEXT NOT NULL, )"
       R"("tipotrxrtf" TEXT NOT NULL, "estado" TEXT NOT NULL, "updated_at" INTEGER NOT NULL, )"
       R"(PRIMARY KEY ("empresa_id", "cobrador"));)"},
      {&CobranzasColumns::decl(),
       R"(CREATE TABLE IF NOT EXISTS "cobranzas" ("empresa_id" TEXT NOT NULL, "id" INTEGER NOT NULL, )"
       R"("fecha" INTEGER NOT NULL, "cobrador" TEXT NOT NULL, "cliente" TEXT NOT NULL, "tipodoc" TEXT NOT NULL, )"
       R"("documento" TEXT NOT NULL, "importe" REAL NOT NULL, "notas" TEXT NOT NULL, "deposito" TEXT NOT NULL, )"
       R"("banco" TEXT NOT NULL, "comprobante" TEXT NOT NULL, "estado" TEXT NOT NULL, "updated_at" INTEGER NOT NULL, )"
       R"(PRIMARY KEY ("empresa_id", "id"));)"},
      {&Cobranzas1Columns::decl(),
       R"(CREATE TABLE IF NOT EXISTS "cobranzas1" ("empresa_id" TEXT NOT NULL, "id" INTEGER NOT NULL, )"
       R"("fecha" INTEGER NOT NULL, "cobrador" TEXT NOT NULL, "cliente" TEXT NOT NULL, "tipodoc" TEXT NOT NULL, )"
       R"("aplicar" TEXT NOT NULL, "documento" TEXT NOT NULL, "fechavcmto" INTEGER NOT NULL, "importe" REAL NOT NULL, )"
       R"("notas" TEXT NOT NULL, "estado" TEXT NOT NULL, "updated_at" INTEGER NOT NULL, )"
       R"(PRIMARY KEY ("empresa_id", "cliente", "id"));)"},
  };
  for (const auto& [decl, expected] : cases) {
    // Names the table in the failure output, since the loop's assertion is the same line for all
    // the cases.
    SCOPED_TRACE(decl->sqlNameUtf8);
    EXPECT_EQ(decl->createStatement(), expected);
  }
}

// Builds a database file outside the layer, as an older program left it.
class SchemaTest : public testsupport::HomeTest {
 protected:
  // The name is the same on every call, so a test that makes several files in a loop has to remove
  // the previous one first.
  QString path() const { return QDir(home.documents()).filePath("fixture.db"); }

  // Works through SQLite directly, so none of the layer's own schema steps touch the file and a
  // test gets exactly the tables, rows and version it lists. The statements run in order, each
  // committed by itself unless the list opens a transaction. The function must stay void because
  // the ASSERT macros leave it with a plain `return`; that ends the helper, not the test that
  // called it.
  void makeFile(const std::vector<std::string>& statements) {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path().toUtf8().constData(), &raw), SQLITE_OK);
    for (const std::string& sql : statements) {
      char* error = nullptr;
      ASSERT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "") << sql;
    }
    // Closed before the layer opens the same file, so that this connection can hold no lock
    // against it.
    sqlite3_close(raw);
  }

  // A creation statement of the current schema without some columns.
  static std::string without(const TableSpec& decl, const std::set<std::string>& columns) {
    // Cuts columns out of the finished text, so what is left has the wording and order of the
    // current schema. Taking out `neto`, for example, erases `, "neto" REAL NOT NULL DEFAULT 0.0`.
    std::string sql = decl.createStatement();
    for (const ColumnSpec& c : decl.columns) {
      // Names that are not in the declaration are passed over without a failure, so a misspelt one
      // leaves the statement whole.
      if (!columns.count(c.sqlNameUtf8)) continue;
      // The leading comma goes with the column, which keeps the list well formed. The first column
      // follows a parenthesis instead, so it cannot be removed this way: `find` gives `npos` and
      // `erase` throws. A key column does not suit either, because the PRIMARY KEY clause would
      // still name it.
      const std::string def = ", " + c.definition();
      sql.erase(sql.find(def), def.size());
    }
    return sql;
  }

  // The in-memory database serves only to reach the table objects; the texts are copied out before
  // it goes. A skipped table is either left missing on purpose or added by the test in a shape of
  // its own.
  static std::vector<std::string> allCreates(const std::set<std::string>& skipTables = {}) {
    AppDatabase tmp{Connection::memory()};
    std::vector<std::string> out;
    for (const TableDef* t : tmp.allSchemaEntities()) {
      if (!skipTables.count(t->decl().sqlNameUtf8)) out.push_back(t->createStatement());
    }
    return out;
  }

  std::vector<std::string> columnsOf(Database& db, const char* table) {
    std::vector<std::string> names;
    for (const ResultRow& r : db.rawSelect(QStringLiteral("PRAGMA table_info(\"%1\")").arg(QLatin1String(table)))) {
      names.push_back(r.read<QString>("name").toStdString());
    }
    return names;
  }
  // Asks through the layer, so the file has been opened and its schema steps have run by the time
  // the number is read. To see what a failed opening left behind, a test needs a connection of its
  // own.
  qint64 userVersion(Database& db) { return db.rawSelectSingle("PRAGMA user_version").read<qint64>("user_version"); }
};

TEST_F(SchemaTest, NewFileGetsEveryTableInCreationOrderAndVersion3) {
  ProbeDatabase database{Connection::file(path())};
  EXPECT_FALSE(QFile::exists(path()));  // making the object touches no file
  database.ensureOpen();
  std::vector<std::string> tables;
  // In a new file the rows of `sqlite_master` are numbered as objects are added, so ordering by
  // rowid gives the order of creation.
  for (const ResultRow& r : database.rawSelect("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid")) {
    tables.push_back(r.read<QString>("name").toStdString());
  }
  std::vector<std::string> expected;
  for (const TableDef* t : database.allSchemaEntities()) expected.push_back(t->decl().sqlNameUtf8);
  // The declared tables in creation order, then the product search table and its own.
  ASSERT_GT(tables.size(), expected.size());
  // The size check above must stay an ASSERT: with fewer tables than expected this range would run
  // past the end of the list.
  EXPECT_EQ(std::vector<std::string>(tables.begin(), tables.begin() + std::ptrdiff_t(expected.size())), expected);
  // `rfind` with position 0 can match only at the start, so this tests for a prefix. A name such
  // as `productos_busqueda_config` passes, one that merely contains the word does not.
  for (size_t i = expected.size(); i < tables.size(); ++i) EXPECT_EQ(tables[i].rfind("productos_busqueda", 0), 0u) << tables[i];
  EXPECT_EQ(userVersion(database), 3);
  EXPECT_EQ(columnsOf(database, "ventasp").size(), 25u);

  // The key of cobranzas1 is (empresa_id, cliente, id).
  database.rawExecute("INSERT INTO cobranzas1 VALUES ('1', 5, 0, 'c', 'A', 't', 'a', 'd', 0, 1.0, '', 'P', 0)");
  // Same company and id as the row before, with cliente 'B' in place of 'A': accepted, because
  // cliente is part of the key. The third row repeats ('1', 'A', 5) and differs only in its
  // cobrador, which is outside the key, so it must be refused.
  database.rawExecute("INSERT INTO cobranzas1 VALUES ('1', 5, 0, 'c', 'B', 't', 'a', 'd', 0, 1.0, '', 'P', 0)");
  EXPECT_THROW(database.rawExecute("INSERT INTO cobranzas1 VALUES ('1', 5, 0, 'x', 'A', 't', 'a', 'd', 0, 1.0, '', 'P', 0)"),
               SqliteError);
}

// Covers a file version below, above and equal to the current 3. The equal case matters most: no
// version change announces the missing columns, so the repair has to look at the columns
// themselves.
TEST_F(SchemaTest, OlderFilesAreRepaired) {
  struct Case {
    const char* name;
    int version;
    std::string ventasp;  // how the file's ventasp looks
    qint64 versionAfter;
  };
  // All three files lack the same two columns: `neto`, which is NOT NULL with a default of 0.0,
  // and `errormsg`, which is nullable without a default.
  const TableSpec& v = VentaspColumns::decl();
  const std::vector<Case> cases = {
      {"version 2 lacking two columns", 2, without(v, {"errormsg", "neto"}), 3},
      {"version 5", 5, without(v, {"errormsg", "neto"}), 3},
      {"version 3 missing a column", 3, without(v, {"errormsg", "neto"}), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The creation statements say IF NOT EXISTS, so without this the table repaired in the
    // previous round would stay, and the row inserted below would clash with the one already
    // there.
    QFile::remove(path());
    std::vector<std::string> statements = allCreates({"ventasp"});
    statements.push_back(c.ventasp);
    // The row is written before the layer sees the file, so it shows what the repair puts into
    // existing rows. The columns are named because two are absent; those listed are the ones that
    // are NOT NULL without a default.
    statements.push_back(
        "INSERT INTO ventasp (empresa_id, id, fecha, caja, tipotrx, cliente, vendedor, id_login, status, estado, updated_at) "
        "VALUES ('001', 1, 0, '001', '01', '', '', 'u', 'C', 'P', 0)");
    statements.push_back("PRAGMA user_version = " + std::to_string(c.version));
    makeFile(statements);

    AppDatabase database{Connection::file(path())};
    // The first statement opens the file, so the repair happens here and not when the object is
    // made.
    const VentaspData row = database.select(database.ventasp()).getSingle();
    // A new table would leave this column NULL when no value is given; the row that was there
    // before the repair is expected to read as an empty text.
    EXPECT_EQ(row.errormsg, QString(""));
    EXPECT_EQ(row.neto, 0.0);
    const auto columns = columnsOf(database, "ventasp");
    // The set passed to `without` sorts `errormsg` first, while the declaration has `neto` first,
    // so the expected order really comes from the declaration. A repaired table thus differs in
    // column order from a new one, and a statement that relies on positions would not fit both.
    EXPECT_EQ(std::vector<std::string>(columns.end() - 2, columns.end()),
              (std::vector<std::string>{"neto", "errormsg"}));  // added at the end, in declaration order
    // Also covers the way down: the file marked 5 is expected to end at 3.
    EXPECT_EQ(userVersion(database), c.versionAfter);
  }
}

// SQLite matches column names without regard to ASCII letter case, so a repair that compared them
// exactly would take the key column for missing and try to add a name the table already has.
TEST_F(SchemaTest, ColumnInOtherLetterCaseCountsAsPresent) {
  std::string ventasp = VentaspColumns::decl().createStatement();
  // Replaces the name in the column list and in the PRIMARY KEY clause. The 12 is the ten letters
  // of the name plus its two quotes. The loop ends because the upper-case replacement no longer
  // matches the search.
  for (size_t pos; (pos = ventasp.find("\"empresa_id\"")) != std::string::npos;) ventasp.replace(pos, 12, "\"EMPRESA_ID\"");
  std::vector<std::string> statements = allCreates({"ventasp"});
  statements.push_back(ventasp);
  statements.push_back("PRAGMA user_version = 3");
  makeFile(statements);

  AppDatabase database{Connection::file(path())};
  // Still 25, so nothing was added beside the upper-case column, and the next check shows that its
  // name was not rewritten.
  EXPECT_EQ(columnsOf(database, "ventasp").size(), 25u);
  EXPECT_EQ(columnsOf(database, "ventasp").front(), "EMPRESA_ID");
  database.insert(database.ventasp(), VentaspCompanion::insert({.empresaId = "001", .id = 1, .fecha = at("2024-05-01T10:00:00"),
                                                                .caja = "001", .tipotrx = "01", .idLogin = "u",
                                                                .updatedAt = at("2024-05-01T10:00:00")}));
  // The row has to pass through insert, filter and reading by the declared lower-case name while
  // the file holds the upper-case one.
  auto& t = database.ventasp();
  EXPECT_EQ(database.select(t).where(t.empresaId.eq("001")).getSingle().empresaId, "001");
}

// Two whole tables are absent from a version 2 file. One is tested by writing and reading a row,
// the other by its column count.
TEST_F(SchemaTest, MissingTableIsCreatedAtOpening) {
  std::vector<std::string> statements = allCreates({"carttemp", "cobradores"});
  statements.push_back("PRAGMA user_version = 2");
  makeFile(statements);
  AppDatabase database{Connection::file(path())};
  database.insert(database.carttemp(), CarttempCompanion::insert({.empresaId = "001", .id = 1, .linea = 1, .cliente = "",
                                                                  .idLogin = "u", .caja = "001", .producto = "P",
                                                                  .updatedAt = at("2024-05-01T10:00:00")}));
  EXPECT_EQ(database.select(database.carttemp()).get().size(), 1u);
  EXPECT_EQ(columnsOf(database, "cobradores").size(), 9u);
}

TEST_F(SchemaTest, MissingBytesColumnOfRowsReadsAsNoBytes) {
  std::vector<std::string> statements = allCreates();
  // The probe table is not among the tables of `AppDatabase`, so it is added here by hand. Were it
  // in the list already, IF NOT EXISTS would skip this statement and the column would not be
  // missing.
  statements.push_back(without(ProbeColumns::decl(), {"imagen_blob"}));
  statements.push_back("INSERT INTO probe (empresa_id, id, pin) VALUES ('001', '15', 'x')");
  statements.push_back("PRAGMA user_version = 3");
  makeFile(statements);
  ProbeDatabase database{Connection::file(path())};
  // The row is older than the column, so the value read for `imagenBlob` is the one the repair
  // filled in.
  const ProbeData row = database.select(database.probe()).getSingle();
  EXPECT_TRUE(row.imagenBlob.isEmpty());
  // This column was in the file from the start and the insert gave it no value, so it must stay
  // absent and not turn into empty bytes.
  EXPECT_FALSE(row.fotoOpcional.has_value());
  // `X''` is SQLite's blob literal of length zero. A plain `''` would store a text value in a
  // bytes column, which is why the two kinds of column have different fill literals.
  EXPECT_EQ(AppDatabase::_defaultLiteralFor(database.probe().imagenBlob), "X''");
  EXPECT_EQ(AppDatabase::_sqliteTypeFor(database.probe().imagenBlob), "BLOB");
  EXPECT_EQ(AppDatabase::_sqliteTypeFor(database.probe().activo), "INTEGER");
  EXPECT_EQ(AppDatabase::_defaultLiteralFor(database.probe().peso), "0.0");
  EXPECT_EQ(AppDatabase::_defaultLiteralFor(database.probe().pin), "''");
}

TEST_F(SchemaTest, FileThatIsNoDatabaseFailsEachStatementUntilItIsReplaced) {
  {
    // The inner block matters: the file object closes at its end, which flushes the bytes before
    // the layer reads them. The content does not begin with SQLite's header, so the first real
    // read fails.
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
  }
  AppDatabase database{Connection::file(path())};
  EXPECT_THROW(database.select(database.ventasp()).get(), SqliteError);
  // The same call again shows that a failed opening is not taken for a finished one: the second
  // statement must fail too, not run on a half-open database.
  EXPECT_THROW(database.select(database.ventasp()).get(), SqliteError);
  // The same object has to recover once the bad file is gone, which means the next statement opens
  // the path anew and makes a fresh database there. A connection kept from the failed attempts
  // would not see the new file.
  QFile::remove(path());
  EXPECT_NO_THROW(database.select(database.ventasp()).get());
}

// Another process's connection to the same file, holding a write lock.
class OtherWriter {
 public:
  // `lock` is "IMMEDIATE" (writers wait, readers go on) or "EXCLUSIVE" (everyone waits).
  OtherWriter(const QString& path, const char* lock) {
    // EXPECT is used because the ASSERT macros return from the function, which a constructor does
    // not allow.
    EXPECT_EQ(sqlite3_open(path.toUtf8().constData(), &_db), SQLITE_OK);
    const std::string begin = std::string("BEGIN ") + lock;
    EXPECT_EQ(sqlite3_exec(_db, begin.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    // Needs the table `other`, so the file must be made with it beforehand. The lock is held from
    // the constructor on, so whatever a test runs next meets it.
    EXPECT_EQ(sqlite3_exec(_db, "INSERT INTO other VALUES (1)", nullptr, nullptr, nullptr), SQLITE_OK);
  }
  ~OtherWriter() {
    // Joining comes first: the thread uses this object's members, and destroying a `std::thread`
    // that is still joinable ends the program. After `releaseAfter`, leaving the scope therefore
    // waits until the hold is over.
    if (_releaser.joinable()) _releaser.join();
    release();
  }
  // Commits after `hold` on a thread of its own.
  void releaseAfter(std::chrono::milliseconds hold) {
    // May be called once per object, as assigning over a thread that is still joinable ends the
    // program.
    _releaser = std::thread([this, hold] {
      std::this_thread::sleep_for(hold);
      release();
    });
  }
  void release() {
    // Both the releasing thread and the destructor come here. The null check under the mutex makes
    // the second call do nothing, so the connection is committed and closed once.
    std::lock_guard lock(_mutex);
    if (!_db) return;
    sqlite3_exec(_db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(_db);
    _db = nullptr;
  }

 private:
  std::mutex _mutex;
  sqlite3* _db = nullptr;
  std::thread _releaser;
};

TEST_F(SchemaTest, AWriteLockHeldForASecondIsWaitedFor) {
  // The opening of a new file, a plain write, and a transaction that reads
  // before it writes, each while another connection writes for a second.
  makeFile({"CREATE TABLE other (a)"});
  // No timeout is set here, so the test depends on the connection's default wait being longer than
  // the one second of the lock.
  AppDatabase database{Connection::file(path())};
  const std::vector<std::pair<const char*, std::function<void()>>> steps = {
      {"opening", [&] { database.select(database.ventasp()).get(); }},
      {"insert", [&] { database.insert(database.ventasp1(), Ventasp1Companion::insert({.empresaId = "001", .id = 1,
                                                                                         .linea = 1, .producto = "P1",
                                                                                         .updatedAt = at("2024-05-01T10:00:00")})); }},
      {"read, then write", [&] {
         // The delicate case in SQLite: a transaction that begins by reading and asks for the
         // write lock later can be refused at once, without the busy wait. It must get through
         // here all the same.
         database.transaction([&] {
           const qint64 linea = nextVentaLinea(database, "001", 1);
           database.insert(database.ventasp1(), Ventasp1Companion::insert({.empresaId = "001", .id = 1, .linea = linea,
                                                                           .producto = "P2",
                                                                           .updatedAt = at("2024-05-01T10:00:00")}));
         });
       }},
  };
  for (const auto& [name, step] : steps) {
    SCOPED_TRACE(name);
    // Made anew for each step; its destructor joins the releasing thread, so the lock of one round
    // is gone before the next begins.
    OtherWriter other(path(), "IMMEDIATE");
    other.releaseAfter(std::chrono::seconds(1));
    EXPECT_NO_THROW(step());
  }
  // One row from the plain insert and one from the transaction; the opening step writes none to
  // this table.
  EXPECT_EQ(database.select(database.ventasp1()).get().size(), 2u);
}

TEST_F(SchemaTest, ALockLongerThanTheBusyTimeOutFailsTheStatementAndTheNextOneTriesAgain) {
  for (const char* lock : {"EXCLUSIVE", "IMMEDIATE"}) {  // met while reading the version, or in the schema steps
    SCOPED_TRACE(lock);
    QFile::remove(path());
    makeFile({"CREATE TABLE other (a)"});
    // The short wait keeps the test quick. The other writer has no timed release and holds on
    // until its scope ends, so the wait is certain to run out.
    AppDatabase database{Connection::file(path()).withBusyTimeout(std::chrono::milliseconds(100))};
    {
      OtherWriter other(path(), lock);
      // A try block in place of EXPECT_THROW, because the message has to be checked too: the
      // failure must be the lock and not some other error.
      try {
        database.select(database.ventasp()).get();
        ADD_FAILURE() << "no failure while locked";
      } catch (const SqliteError& e) {
        EXPECT_TRUE(e.message().contains("locked")) << e.message().toStdString();
      }
    }
    // The same object succeeds once the lock is gone. A lock met during opening is passing, unlike
    // the failed schema step of the next test, which goes on failing.
    EXPECT_NO_THROW(database.select(database.ventasp()).get());
  }
}

TEST_F(SchemaTest, FailedSchemaStepFailsEveryLaterStatementAndKeepsTheVersion) {
  // Tables and indexes share one set of names in SQLite, so an index called `carttemp` makes the
  // creation of that table fail, even with IF NOT EXISTS.
  makeFile({"CREATE TABLE other (a)", "CREATE INDEX carttemp ON other (a)"});
  AppDatabase database{Connection::file(path())};
  EXPECT_THROW(database.select(database.ventasp()).get(), SqliteError);
  // This statement touches no table at all, so its failure shows that the whole database is
  // refused, not just the tables that could not be made.
  EXPECT_THROW(database.rawSelect("SELECT 1"), SqliteError);

  // The layer now refuses every statement, so the state of the file has to be read over a separate
  // connection.
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(path().toUtf8().constData(), &raw), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(raw, "SELECT (SELECT user_version FROM pragma_user_version), "
                          "(SELECT COUNT(*) FROM sqlite_master WHERE name = 'ventasp')", -1, &stmt, nullptr);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  // The file was made without setting a version, and 0 is what SQLite gives then; the failed
  // opening must not have raised it.
  EXPECT_EQ(sqlite3_column_int(stmt, 0), 0);
  EXPECT_EQ(sqlite3_column_int(stmt, 1), 0);  // the creation was rolled back
  // The statement goes first, because `sqlite3_close` refuses to close a connection that still has
  // one.
  sqlite3_finalize(stmt);
  sqlite3_close(raw);
}

}  // namespace
