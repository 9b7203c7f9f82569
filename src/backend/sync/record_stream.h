#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace backend {

// The answer of a catalogue endpoint read as it arrives, in pieces of any
// size: a JSON object whose "registros" list is handed over element by
// element, each as its own JSON text, so that the whole answer is never held
// as one tree. Every other member of the object is checked and skipped; a
// missing or null "registros" gives no element. Malformed JSON, a body that
// is no object, "registros" that is no list, or nesting deeper than
// kMaxDepth outside the elements fail with FormatException. The elements
// themselves, with how deeply each nests ("[]" one level, a scalar none), are
// checked by the one who reads them: one bad record does not fail the rest.
// A record, or any other value, longer than kMaxValueBytes fails the answer
// (FormatException) as soon as that much of it has come: no more of it is held.
class RecordStream {
 public:
  // Deeper nesting is malformed: an answer's structure is a few levels deep.
  static constexpr int kMaxDepth = 256;
  // A record is a flat object of a few dozen short columns, a few hundred
  // bytes (the widest, a product, holds 25 columns); even with every text
  // column a long description it stays far below this. A longer value is no
  // record: held whole, one that never closed took memory up to the answer's
  // size limit.
  static constexpr size_t kMaxValueBytes = 1024 * 1024;
  using OnElement = std::function<void(std::string_view element, int depth)>;

  RecordStream(QString endpoint, OnElement onElement);
  ~RecordStream();
  RecordStream(const RecordStream&) = delete;
  RecordStream& operator=(const RecordStream&) = delete;

  // The next bytes of the answer.
  void feed(std::string_view bytes);
  // The answer ended; fails when it is incomplete.
  void finish();

 private:
  enum class State {
    BeforeRoot,
    KeyOrEnd,     // after "{"
    Key,          // after ","
    Colon,
    Value,        // a member's value
    AfterMember,  // "," or "}"
    ElementOrEnd, // after "[" of "registros"
    Element,      // after ","
    AfterElement, // "," or "]"
    AfterRoot,
  };
  // A value read across pieces: where it starts, how deep it is, and whether
  // the scan is inside a string.
  struct Span {
    size_t start = 0;
    int depth = 0;
    int maxDepth = 0;
    bool inString = false;
    bool escaped = false;
    bool active = false;
  };

  // Scans the value that starts (or goes on) at _pos; true when it is complete.
  bool scanValue();
  // After a member or an element: "," goes on to `next`, `close` ends the list.
  void separator(char c, char close, State next, State closed);
  [[noreturn]] void malformed() const;
  [[noreturn]] void tooLong() const;
  void checkJson(std::string_view text) const;
  void memberValue(std::string_view text);

  QString _endpoint;
  OnElement _onElement;
  std::string _buf;
  size_t _pos = 0;
  State _state = State::BeforeRoot;
  Span _span;
  bool _inRecords = false;      // the value being read is an element of "registros"
  bool _recordsKey = false;     // the member being read is "registros"
  bool _sawRecords = false;
  bool _started = false;        // past a leading byte-order mark
  struct Checker;
  std::unique_ptr<Checker> _checker;
};

}  // namespace backend
