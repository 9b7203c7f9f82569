#pragma once

// The one declaration of a table. A table header (src/db/tables/) writes
//
//   #define VX_COLUMNS_Carttemp(C)  (each line ending in a backslash)
//     C(empresaId, Text)
//     C(cantidad, Real, defaultsTo(0.0))
//     C(impuesto, Boolean, nullable)
//     ...
//   VX_TABLE(Carttemp, "carttemp", CarttempData, empresaId, id, linea)
//
// inside namespace db. Each column is C(field, Type, options...) with Type
// one of Text, Integer, Real, Boolean, DateTime, Bytes and the options
// `nullable`, `defaultsTo(v)`, `insertDefault(v)`, `masked`. The SQL name is
// the field name in snake case. VX_TABLE's trailing arguments are the
// primary-key fields in key order. From this come:
//   CarttempColumns    the declaration as data (decl(), column indexes)
//   CarttempData       the row class (fields, toColumns, toJson, fromJson,
//                      toCompanion, toString, ==, hashCode)
//   CarttempCompanion  the companion (FieldValue per column, rowid, insert,
//                      toColumns, toString, ==)
//   CarttempTable      the table object (Column members, map,
//                      validateIntegrity, createAlias)
#include "db/column_def.h"
#include "db/column_schema.h"
#include "db/field_value.h"
#include "db/row_ops.h"
#include "db/table_def.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <optional>

#define VX_D_FIELDTYPE(type, ...) ::db::FieldOf<::db::ColType::type, ::db::isNullable(__VA_ARGS__)>
#define VX_D_INDEX(name, type, ...) name,
#define VX_D_SPEC(name, type, ...) ::db::columnSpec(#name, ::db::ColType::type __VA_OPT__(, ) __VA_ARGS__),
#define VX_D_ROW_FIELD(name, type, ...) VX_D_FIELDTYPE(type, __VA_ARGS__) name;
#define VX_D_COMP_FIELD(name, type, ...) ::db::FieldValue<VX_D_FIELDTYPE(type, __VA_ARGS__)> name;
#define VX_D_VISIT(name, type, ...) f(&Self::name, &Other::name);
#define VX_D_INSERT_TYPE(type, ...)                                                             \
  ::db::InsertArg<VX_D_FIELDTYPE(type, __VA_ARGS__), ::db::isRequiredOnInsert(__VA_ARGS__), \
                  ::db::insertDefaultOf(__VA_ARGS__)>
#define VX_D_INSERT_ARG(name, type, ...) \
  VX_D_INSERT_TYPE(type, __VA_ARGS__) name = ::db::omittedInsertArg<D, VX_D_INSERT_TYPE(type, __VA_ARGS__)>();
#define VX_D_INSERT_COPY(name, type, ...) c.name = ::db::toFieldValue(a.name);
#define VX_D_COLUMN(name, type, ...) ::db::Column<::db::BaseOf<::db::ColType::type>> name{this, Columns::name};

#define VX_TABLE(Decl, sqlName, RowClass, ...)                                                              \
  struct Decl##Columns {                                                                                    \
    enum : int { VX_COLUMNS_##Decl(VX_D_INDEX) vxCount };                                                   \
    static_assert(vxCount <= 64, "a table has at most 64 columns");                                        \
    static const ::db::TableSpec& decl() {                                                                  \
      static const ::db::TableSpec s = ::db::tableSpec(sqlName, #RowClass, #Decl "Companion",              \
                                                       {VX_COLUMNS_##Decl(VX_D_SPEC)}, {__VA_ARGS__},       \
                                                       vxIndexes());                                        \
      return s;                                                                                             \
    }                                                                                                       \
    /* The table's VX_INDEXES (compiled with the table's code). */                                          \
    static std::vector<::db::IndexSpec> vxIndexes();                                                        \
  };                                                                                                        \
  struct Decl##Companion;                                                                                   \
  struct RowClass {                                                                                         \
    using Self = RowClass;                                                                                  \
    using Columns = Decl##Columns;                                                                          \
    VX_COLUMNS_##Decl(VX_D_ROW_FIELD)                                                                       \
    template <class Other, class F>                                                                         \
    static void vxVisitFields(F&& f) {                                                                      \
      VX_COLUMNS_##Decl(VX_D_VISIT)                                                                         \
    }                                                                                                       \
    ::db::ColumnMap toColumns(bool nullToAbsent = false) const;                                             \
    ::db::Json toJson() const;                                                                              \
    static RowClass fromJson(const ::db::Json& json);                                                       \
    Decl##Companion toCompanion() const;                                                                    \
    QString toString() const;                                                                               \
    bool operator==(const RowClass& other) const;                                                           \
    std::size_t hashCode() const;                                                                           \
  };                                                                                                        \
  struct Decl##Companion {                                                                                  \
    using Self = Decl##Companion;                                                                           \
    using Columns = Decl##Columns;                                                                          \
    using Row = RowClass;                                                                                   \
    VX_COLUMNS_##Decl(VX_D_COMP_FIELD)                                                                      \
    ::db::FieldValue<qint64> rowid;                                                                         \
    template <class Other, class F>                                                                         \
    static void vxVisitFields(F&& f) {                                                                      \
      VX_COLUMNS_##Decl(VX_D_VISIT)                                                                         \
    }                                                                                                       \
    /* Arguments of insert(): required columns must be given (designated */                                \
    /* initializers, column order); insert defaults are present unless replaced. */                         \
    template <class D = void>                                                                               \
    struct InsertArgs {                                                                                     \
      VX_COLUMNS_##Decl(VX_D_INSERT_ARG)                                                                    \
    };                                                                                                      \
    using Insert = InsertArgs<>;                                                                            \
    static Decl##Companion insert(const Insert& a) {                                                        \
      Decl##Companion c;                                                                                    \
      VX_COLUMNS_##Decl(VX_D_INSERT_COPY) return c;                                                         \
    }                                                                                                       \
    ::db::ColumnMap toColumns(bool nullToAbsent = false) const;                                             \
    QString toString() const;                                                                               \
    bool operator==(const Decl##Companion& other) const;                                                    \
  };                                                                                                        \
  extern template class ::db::TableOf<RowClass, Decl##Companion>;                                           \
  class Decl##Table : public ::db::TableOf<RowClass, Decl##Companion> {                                     \
   public:                                                                                                  \
    using Columns = Decl##Columns;                                                                          \
    explicit Decl##Table(::db::Database* database, std::optional<QString> alias = std::nullopt);           \
    ~Decl##Table() override;                                                                                \
    Decl##Table createAlias(const QString& alias) const { return Decl##Table(database(), alias); }         \
    VX_COLUMNS_##Decl(VX_D_COLUMN)                                                                          \
  };

// The indexes of a declared table, written after its VX_TABLE: each one
// `namedIndex("name", {C::column, ...})`, its columns in order, a column's value as
// an integer `asInteger(C::column)`. They are created with the tables in a new
// file, and in an existing one after its opening, on a worker (docs/DATABASE.md).
//   VX_INDEXES(Ventasp, namedIndex("ventasp_abierta", {C::empresaId, C::status, C::caja}))
#define VX_INDEXES(Decl, ...)                                            \
  template <>                                                            \
  inline std::vector<::db::IndexSpec> declaredIndexes<Decl##Columns>() { \
    using C = Decl##Columns;                                             \
    return {__VA_ARGS__};                                                \
  }

// The code of a declared table: the members of its row class, companion and
// table object, and its typed table's template, compiled once for the whole
// program in table_code.cpp (inside namespace db) rather than in every file
// that includes a table header.
#define VX_TABLE_CODE(Decl, ...)                                                                           \
  std::vector<::db::IndexSpec> Decl##Columns::vxIndexes() { return ::db::declaredIndexes<Decl##Columns>(); } \
  ::db::ColumnMap Decl##Companion::Row::toColumns(bool) const { return ::db::rowToColumns(*this); }        \
  ::db::Json Decl##Companion::Row::toJson() const { return ::db::rowToJson(*this); }                       \
  Decl##Companion::Row Decl##Companion::Row::fromJson(const ::db::Json& json) {                            \
    return ::db::rowFromJson<Decl##Companion::Row>(json);                                                  \
  }                                                                                                        \
  Decl##Companion Decl##Companion::Row::toCompanion() const {                                              \
    return ::db::rowToCompanion<Decl##Companion>(*this);                                                   \
  }                                                                                                        \
  QString Decl##Companion::Row::toString() const { return ::db::rowToString(*this); }                      \
  bool Decl##Companion::Row::operator==(const Decl##Companion::Row& other) const {                         \
    return ::db::rowEquals(*this, other);                                                                  \
  }                                                                                                        \
  std::size_t Decl##Companion::Row::hashCode() const { return ::db::rowHash(*this); }                      \
  ::db::ColumnMap Decl##Companion::toColumns(bool) const { return ::db::companionToColumns(*this); }       \
  QString Decl##Companion::toString() const { return ::db::companionToString(*this); }                     \
  bool Decl##Companion::operator==(const Decl##Companion& other) const {                                   \
    return ::db::companionEquals(*this, other);                                                            \
  }                                                                                                        \
  template class ::db::TableOf<Decl##Companion::Row, Decl##Companion>;                                     \
  Decl##Table::Decl##Table(::db::Database* database, std::optional<QString> alias)                         \
      : ::db::TableOf<Decl##Companion::Row, Decl##Companion>(database, Columns::decl(), std::move(alias)) {} \
  Decl##Table::~Decl##Table() = default;
