// The catalogue answer read as a stream: the elements of "registros" come out
// whole whatever the pieces the answer arrives in, and each record reads into
// the values its row's JSON reader gives.
#include "backend/sync/format_exception.h"
#include "backend/sync/record_decoder.h"
#include "backend/sync/record_stream.h"
#include "db/app_database.h"
#include "db/errors.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using backend::RecordStream;

// The elements of `body` fed in pieces of `piece` bytes, or the failure's text.
std::pair<std::vector<std::string>, std::optional<QString>> elementsOf(const std::string& body, size_t piece) {
  // Declared outside the `try` so that elements delivered before a failure are returned along with
  // its text; the "cut short" case relies on this to see `{"a":1}`.
  std::vector<std::string> out;
  // `emplace_back` copies the view into a string of its own, so the list stays valid whatever the
  // stream does with its buffer afterwards.
  RecordStream stream(QStringLiteral("productos"), [&](std::string_view e, int) { out.emplace_back(e); });
  try {
    // `substr` clamps the last piece to what is left. For an empty body the loop never runs, so
    // the failure of the "empty" case has to come from `finish()` alone.
    for (size_t at = 0; at < body.size(); at += piece) stream.feed(std::string_view(body).substr(at, piece));
    stream.finish();
  } catch (const backend::FormatException& e) {
    return {out, e.message()};
  }
  return {out, std::nullopt};
}

TEST(RecordStreamTest, ElementsComeOutWholeWhateverThePieces) {
  // 300 arrays, each inside the one before and all closed: valid brackets whose only peculiarity
  // is depth. The same text is refused as another member's value and passed through whole as a
  // record.
  const std::string deep = std::string(300, '[') + std::string(300, ']');
  struct Case {
    const char* name;
    std::string body;
    std::vector<std::string> elements;
    const char* failure;  // nullptr: none
  };
  // Compared in full, so these must match the stream's messages to the letter, including the
  // "productos" that `elementsOf` names the stream with.
  const char* const notJson = "La respuesta de productos no es un objeto JSON";
  const char* const notList = "\"registros\" de productos no es una lista";
  // `elements` lists what comes out before the failure, not only on success: with a missing comma
  // the first record has already been handed over when the second one turns out to be misplaced.
  // The nested "registros" inside "x" checks that only the outermost object's member counts.
  const Case cases[] = {
      {"records", R"({"success":true,"registros":[{"a":1},{"b":"x,]}"} , 7,"s\"]",[1,[2]],null]})",
       {R"({"a":1})", R"({"b":"x,]}"})", "7", R"("s\"]")", "[1,[2]]", "null"}, nullptr},
      {"spaces and other members", "\xEF\xBB\xBF { \"x\" : {\"registros\":[1]} ,\n\"registros\" : [ ] , \"y\":[true,false] }\n",
       {}, nullptr},
      {"no records", R"({"success":true})", {}, nullptr},
      {"null records", R"({"registros":null})", {}, nullptr},
      {"records not a list", R"({"registros":{"a":1}})", {}, notList},
      {"records a number", R"({"registros":3})", {}, notList},
      {"no object", R"([{"a":1}])", {}, notJson},
      {"empty", "", {}, notJson},
      {"cut short", R"({"registros":[{"a":1},{"b")", {R"({"a":1})"}, notJson},
      {"missing comma", R"({"registros":[{"a":1} {"b":2}]})", {R"({"a":1})"}, notJson},
      {"trailing comma", R"({"registros":[{"a":1},]})", {R"({"a":1})"}, notJson},
      {"bad other member", R"({"success":tru,"registros":[]})", {}, notJson},
      {"bad key", R"({success:true})", {}, notJson},
      {"trailing text", R"({"registros":[]} x)", {}, notJson},
      {"too deep outside the records", "{\"x\":" + deep + ",\"registros\":[]}", {}, notJson},
      // A record nests as deep as it likes here: its reader refuses it alone.
      {"deep record", "{\"registros\":[1," + deep + ",2]}", {"1", deep, "2"}, nullptr},
  };
  for (const Case& c : cases) {
    // One byte at a time cuts inside every key, escape and literal; five cuts at shifting places;
    // a piece longer than the body delivers it in a single feed. All three must give the same
    // elements and the same failure.
    for (size_t piece : {size_t(1), size_t(5), c.body.size() + 1}) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
      const auto [elements, failure] = elementsOf(c.body, piece);
      EXPECT_EQ(elements, c.elements);
      EXPECT_EQ(failure, c.failure ? std::optional<QString>(QString::fromUtf8(c.failure)) : std::nullopt);
    }
  }
}

// A value longer than any record fails the answer as soon as that much of
// it has come, whether it would close later or never; one of the longest
// length goes through whole.
TEST(RecordStreamTest, AValueLongerThanAnyRecordFailsOnceThatMuchHasCome) {
  constexpr size_t kMax = RecordStream::kMaxValueBytes;
  constexpr size_t kPiece = 64 * 1024;  // as the client hands an answer on
  // `length` counts the two quotes, so `quoted(10)` holds eight x's. It must be at least 2, or the
  // subtraction wraps around.
  const auto quoted = [](size_t length) { return '"' + std::string(length - 2, 'x') + '"'; };
  // `head`, then `fill` over and over: far past the bound, never closing.
  const auto endless = [](std::string head, const std::string& fill) {
    while (head.size() < 4 * kMax) head += fill;
    return head;
  };
  // Which text is expected depends on where the overlong value stands: an element of "registros"
  // gives the first, a key or another member's value gives the second.
  const QString record = QStringLiteral("La respuesta de productos trae un registro de más de %1 bytes").arg(kMax);
  const QString value = QStringLiteral("La respuesta de productos trae un valor de más de %1 bytes").arg(kMax);
  struct Case {
    const char* name;
    std::string body;
    QString failure;  // empty: none
  };
  const Case cases[] = {
      {"a record of the longest length", "{\"registros\":[1," + quoted(kMax) + "]}", {}},
      {"a record one byte longer", "{\"registros\":[1," + quoted(kMax + 1) + "]}", record},
      {"a record that never closes", endless("{\"registros\":[1,{\"a\":\"", "x"), record},
      {"a number that never ends", endless("{\"registros\":[", "1"), record},
      {"another member that never closes", endless("{\"mensaje\":[\"", "x\",\""), value},
      {"a key that never closes", endless("{\"", "k"), value},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Lengths are enough here, and they avoid copying and printing elements as large as the bound.
    std::vector<size_t> lengths;
    RecordStream stream(QStringLiteral("productos"), [&](std::string_view e, int) { lengths.push_back(e.size()); });
    // Lives outside the `try` because it is read after the exception. When `feed` throws, the
    // increment is skipped, so this stays at the offset where the refused piece begins.
    size_t fed = 0;  // before the piece that failed
    std::optional<QString> failure;
    try {
      for (; fed < c.body.size(); fed += kPiece) stream.feed(std::string_view(c.body).substr(fed, kPiece));
      stream.finish();
    } catch (const backend::FormatException& e) {
      failure = e.message();
    }
    if (c.failure.isEmpty()) {
      EXPECT_EQ(failure, std::nullopt);
      // The leading `1` has length 1, and the quoted string measures exactly the bound with its
      // quotes included.
      EXPECT_EQ(lengths, (std::vector<size_t>{1, kMax}));
      continue;
    }
    EXPECT_EQ(failure, c.failure);
    // Had the stream noticed only in `finish()`, `fed` would have reached the body's size, which
    // is above the bound in each failing case and at least four times it for the endless ones.
    EXPECT_LE(fed, kMax) << "more than the longest record came before it failed";
  }
}

// The values the companion of Row::fromJson(record) is written with, or the failure's text.
template <class Row>
std::pair<std::vector<db::SqlValue>, QString> byJsonReader(const std::string& record) {
  try {
    const auto companion = Row::fromJson(db::Json::parse(record)).toCompanion();
    std::vector<db::SqlValue> values;
    std::uint64_t mask = 0;
    // Fills `values` with the present columns only, packed together, while bit i of `mask` tells
    // whether column i is among them.
    db::Database::checkForInsert(companion, mask, values);
    std::vector<db::SqlValue> all;  // one per column, NULL where absent
    size_t next = 0;
    for (size_t i = 0; i < Row::Columns::decl().columns.size(); ++i) {
      // Spreads the packed values back over the columns: mask 0b101 with values {a, b} gives a,
      // NULL, b. The 1 is widened before the shift because a plain int could not reach the columns
      // past the 31st.
      all.push_back(mask & (std::uint64_t(1) << i) ? values[next++] : db::SqlValue());
    }
    return {all, QString()};
  } catch (const std::exception& e) {
    // No values accompany a failure, the same as in `byDecoder`, so the two results can be
    // compared member by member.
    return {{}, QString::fromUtf8(e.what())};
  }
}

// Turns the decoder's values into the `SqlValue` list that `byJsonReader` gives, so that plain
// equality compares them. The decoder is taken by reference because the tests reuse one over many
// records.
std::pair<std::vector<db::SqlValue>, QString> byDecoder(backend::RecordDecoder& decoder, const std::string& record) {
  try {
    std::vector<db::SqlValue> out;
    for (const db::StageValue& v : decoder.decode(record)) {
      switch (v.kind) {
        case db::StageValue::Kind::Null: out.emplace_back(); break;
        case db::StageValue::Kind::Integer: out.emplace_back(v.integer); break;
        case db::StageValue::Kind::Real: out.emplace_back(v.real); break;
        // Built from pointer and length, so the text needs no terminator, and the result holds its
        // own copy of the bytes.
        case db::StageValue::Kind::Text: out.emplace_back(QString::fromUtf8(v.bytes.data(), qsizetype(v.bytes.size()))); break;
        case db::StageValue::Kind::Bytes: out.emplace_back(QByteArray(v.bytes.data(), qsizetype(v.bytes.size()))); break;
      }
    }
    return {out, QString()};
  } catch (const std::exception& e) {
    return {{}, QString::fromUtf8(e.what())};
  }
}

// Expected values are not written down: the row's JSON reader computes them from the same record.
// Both sides must agree on the values or fail with the same text, so a change to either reader's
// messages shows here too.
TEST(RecordDecoderTest, ValuesAreThoseOfTheRowsJsonReader) {
  const std::string product =
      R"("empresaId":"001","producto":"P1","descripcion":"Café \"molido\" \u00f1 \ud83d\ude00","descripfab":"",)"
      R"("tipoinv":"","invpos":"","clase":"A","ecommerce":"","comanda":"","subclase":"","marca":"M","medida":"UN",)"
      R"("servicio":"","serielote":"","impuesto":"S","codbarra":"786","codfabrica":"","conteo":"","presentacion":"",)"
      R"("especificacion":"","generico":"","estado":"A")";
  // Each tail varies the type, form or presence of a value. 9223372036854775807 is the largest
  // signed 64-bit integer and 9223372036854775808 the first beyond it; 18446744073709551615 is the
  // largest unsigned one.
  const char* const products[] = {
      R"("factor":12,"archivoImagen":5,"updatedAt":1714557600123)",
      R"("factor":1.5,"archivoImagen":0,"updatedAt":-1500)",
      R"("factor":1,"archivoImagen":0,"updatedAt":"2024-05-01 10:00:00")",
      R"("factor":1,"archivoImagen":0,"updatedAt":"2024-05-01T10:00:00Z","precio":9,"empresa_id":"x")",
      R"("factor":1,"archivoImagen":0,"updatedAt":"2024-05-01")",
      R"("factor":1,"archivoImagen":0,"updatedAt":"2024-05-01x")",
      R"("factor":1,"archivoImagen":0,"updatedAt":1.5e12)",
      R"("factor":1,"archivoImagen":5.0,"updatedAt":0)",
      R"("factor":"1","archivoImagen":0,"updatedAt":0)",
      R"("factor":1,"archivoImagen":0,"updatedAt":null)",
      R"("factor":1,"archivoImagen":0)",
      R"("factor":1,"archivoImagen":0,"updatedAt":0,"estado":null)",
      R"("factor":1,"archivoImagen":0,"updatedAt":0,"producto":1001)",
      R"("factor":1,"archivoImagen":0,"updatedAt":0,"estado":"B","estado":"C")",
      // Numbers at the edges: past 64 bits (which the row reader reads as
      // reals), negative zero, beyond what a date-time or a real holds.
      R"("factor":18446744073709551615,"archivoImagen":0,"updatedAt":0)",
      R"("factor":98765432109876543210,"archivoImagen":-0,"updatedAt":-0)",
      R"("factor":1e-400,"archivoImagen":9223372036854775807,"updatedAt":9223372036854775807)",
      R"("factor":1,"archivoImagen":9223372036854775808,"updatedAt":0)",
      R"("factor":1,"archivoImagen":98765432109876543210,"updatedAt":0)",
      R"("factor":1,"archivoImagen":0,"updatedAt":18446744073709551615)",
      R"("factor":1,"archivoImagen":0,"updatedAt":-9223372036854775808)",
      R"("factor":1,"archivoImagen":0,"updatedAt":98765432109876543210)",
  };
  // One decoder serves every record, so anything left over from one of them, even a refused one,
  // would show as a difference in the next.
  backend::RecordDecoder productDecoder(db::ProductosColumns::decl());
  for (const char* tail : products) {
    // The tail goes last, so an `estado` or `producto` in it repeats a key already read from
    // `product`, and both readers must settle the duplicate alike.
    const std::string record = "{" + product + "," + tail + "}";
    SCOPED_TRACE(tail);
    const auto expected = byJsonReader<db::Producto>(record);
    const auto got = byDecoder(productDecoder, record);
    EXPECT_EQ(got.first, expected.first);
    EXPECT_EQ(got.second, expected.second);
  }

  // Secondary addresses: the alternative key names, and absent nullable columns.
  const std::vector<backend::KeyAlias> aliases{{"idt", "cliente"}, {"coordenadasGps", "coordenadasgps"}};
  backend::RecordDecoder addressDecoder(db::Clientes2Columns::decl(), aliases);
  const char* const addresses[] = {
      R"({"empresaId":"001","cliente":"09","linea":1,"ubicacion":"N","direccion":"D","coordenadasgps":"-2,-79","estado":"A","updatedAt":0})",
      R"({"empresaId":"001","idt":"08","cliente":"09","linea":1,"ubicacion":"N","direccion":"D","telefono":null,"estado":"A","updatedAt":0})",
      R"({"empresaId":"001","idt":null,"cliente":"09","linea":1,"ubicacion":"N","direccion":"D","estado":"A","updatedAt":0})",
  };
  for (const char* record : addresses) {
    SCOPED_TRACE(record);
    db::Json adapted = db::Json::parse(record);
    for (const auto& alias : aliases) {
      // The value moves to `key` only when `key` is missing altogether: one present with null
      // stays null, and one with its own value keeps it.
      if (adapted.contains(alias.from) && !adapted.contains(alias.key)) adapted[alias.key] = adapted[alias.from];
    }
    const auto expected = byJsonReader<db::Clientes2Data>(adapted.dump());
    // The decoder gets the record as written and has to apply the aliases itself; only the JSON
    // reader's copy was adapted beforehand.
    const auto got = byDecoder(addressDecoder, record);
    EXPECT_EQ(got.first, expected.first);
    EXPECT_EQ(got.second, expected.second);
  }
  // Valid JSON, but not an object, so it has no members to take columns from.
  EXPECT_THROW(productDecoder.decode("42"), backend::FormatException);
  // A record that is no JSON, where the whole answer failed before: refused alone.
  EXPECT_THROW(productDecoder.decode("{\"a\":tru}"), backend::FormatException);
  // NaN and -Infinity are not JSON literals, and 1e400 is past the largest double, about 1.8e308.
  // Only the exception's type is checked here, not agreement with the JSON reader as for 1e-400
  // above.
  for (const char* tail : {R"("factor":NaN)", R"("factor":1e400)", R"("factor":-Infinity)"}) {
    SCOPED_TRACE(tail);
    const std::string record = "{" + product + R"(,"archivoImagen":0,"updatedAt":0,)" + tail + "}";
    EXPECT_THROW(productDecoder.decode(record), backend::FormatException);
  }
}

}  // namespace
