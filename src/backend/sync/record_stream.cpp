/*
 * Splits a JSON object arriving in arbitrary pieces into keys, member values and the elements of
 * its "registros" list, without gathering the whole body. feed() appends to _buf and runs a state
 * machine that opens a span where a value starts. scanValue() finds the span's end, possibly
 * several feeds later, and the text is then checked as JSON or handed to _onElement. finish() must
 * come last, to refuse a body that stopped early.
 */
#include "backend/sync/record_stream.h"

#include "backend/sync/format_exception.h"

#include <simdjson.h>

namespace backend {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

struct RecordStream::Checker {
  simdjson::dom::parser parser{};
};

RecordStream::RecordStream(QString endpoint, OnElement onElement)
    : _endpoint(std::move(endpoint)), _onElement(std::move(onElement)), _checker(std::make_unique<Checker>()) {}

RecordStream::~RecordStream() = default;

void RecordStream::malformed() const {
  // A body that is not whole, well-formed JSON is, as before, no JSON object at all.
  throw FormatException(QStringLiteral("La respuesta de %1 no es un objeto JSON").arg(_endpoint));
}

void RecordStream::tooLong() const {
  // Opening a span leaves _state as it is, so a list's first element is scanned under ElementOrEnd
  // and later ones under Element.
  const bool element = _state == State::Element || _state == State::ElementOrEnd;
  throw FormatException(QStringLiteral("La respuesta de %1 trae un %2 de más de %3 bytes")
                            .arg(_endpoint, element ? QStringLiteral("registro") : QStringLiteral("valor"))
                            .arg(kMaxValueBytes));
}

// Used for keys and member values only. Elements go to _onElement unchecked, so their receiver can
// refuse one without ending the answer.
void RecordStream::checkJson(std::string_view text) const {
  simdjson::dom::element element;
  if (_checker->parser.parse(text.data(), text.size(), true).get(element) != simdjson::SUCCESS) {
    malformed();
  }
}

void RecordStream::memberValue(std::string_view text) {
  checkJson(text);
  // A null list counts as no records and leaves _sawRecords false, so a later "registros" member
  // can still bring the list.
  if (_recordsKey && text != "null") {
    throw FormatException(QStringLiteral("\"registros\" de %1 no es una lista").arg(_endpoint));
  }
}

// True leaves _pos just past a string, object or list, or on the byte that ends a number or
// literal. False means the bytes ran out, and _pos and _span hold the place to resume. Brackets
// are only counted, so `{]` passes here and is left to the parser that reads the text.
bool RecordStream::scanValue() {
  const char* p = _buf.data();
  const size_t n = _buf.size();
  const bool element = _state == State::Element || _state == State::ElementOrEnd;
  const int base = element ? 2 : 1;
  while (_pos < n) {
    const char c = p[_pos];
    if (_span.inString) {
      ++_pos;
      // The flag outlives the call: a backslash ending one piece still escapes the first byte of
      // the next.
      if (_span.escaped) {
        _span.escaped = false;
      } else if (c == '\\') {
        _span.escaped = true;
      } else if (c == '"') {
        _span.inString = false;
        if (_span.depth == 0) return true;
      }
      continue;
    }
    switch (c) {
      case '"':
        _span.inString = true;
        ++_pos;
        break;
      case '{':
      case '[':
        // Counting the levels needs no stack: an element may nest as deep as
        // it likes here, its reader refuses it alone.
        if (++_span.depth > _span.maxDepth) _span.maxDepth = _span.depth;
        if (!element && base + _span.depth > kMaxDepth) malformed();
        ++_pos;
        break;
      case '}':
      case ']':
        if (_span.depth == 0) return true;  // a number or literal ends here
        ++_pos;
        if (--_span.depth == 0) return true;
        break;
      case ',':
        if (_span.depth == 0) return true;
        ++_pos;
        break;
      default:
        if (isSpace(c) && _span.depth == 0) return true;
        ++_pos;
    }
  }
  return false;
}

// A comma leads to Key or Element, not to the states that allow an end, so a trailing comma as in
// `[1,]` is refused.
void RecordStream::separator(char c, char close, State next, State closed) {
  if (c == ',') {
    _state = next;
  } else if (c == close) {
    _state = closed;
  } else {
    malformed();
  }
  ++_pos;
}

void RecordStream::feed(std::string_view bytes) {
  _buf.append(bytes);
  for (;;) {
    if (_span.active) {
      const bool complete = scanValue();
      // Tested even while the value is incomplete, so an endless one is refused instead of being
      // gathered further.
      if (_pos - _span.start > kMaxValueBytes) tooLong();
      if (!complete) break;
      // This view points into _buf and holds only during the handler's call, since the erase below
      // moves the bytes.
      const std::string_view text(_buf.data() + _span.start, _pos - _span.start);
      const int depth = _span.maxDepth;
      _span = Span();
      switch (_state) {
        case State::KeyOrEnd:
        case State::Key: {
          checkJson(text);
          _recordsKey = !_sawRecords && text == "\"registros\"";
          _state = State::Colon;
          break;
        }
        case State::Value:
          memberValue(text);
          _state = State::AfterMember;
          break;
        default:
          _onElement(text, depth);
          _state = State::AfterElement;
          break;
      }
      continue;
    }
    if (_state == State::BeforeRoot && !_started) {
      // A leading byte-order mark is allowed, as the whole-answer parser allowed it.
      const std::string_view head(_buf.data() + _pos, std::min(_buf.size() - _pos, kByteOrderMark.size()));
      // One or two bytes that could begin the mark, or none at all, decide nothing yet: wait for
      // the next piece.
      if (head.size() < kByteOrderMark.size() && kByteOrderMark.substr(0, head.size()) == head) break;
      if (head == kByteOrderMark) _pos += kByteOrderMark.size();
      _started = true;
    }
    while (_pos < _buf.size() && isSpace(_buf[_pos])) ++_pos;
    if (_pos >= _buf.size()) break;
    const char c = _buf[_pos];
    const auto startSpan = [this] {
      _span = Span();
      _span.start = _pos;
      _span.active = true;
    };
    switch (_state) {
      case State::BeforeRoot:
        if (c != '{') malformed();
        ++_pos;
        _state = State::KeyOrEnd;
        break;
      case State::KeyOrEnd:
        if (c == '}') {
          ++_pos;
          _state = State::AfterRoot;
          break;
        }
        [[fallthrough]];
      case State::Key:
        if (c != '"') malformed();
        startSpan();
        break;
      case State::Colon:
        if (c != ':') malformed();
        ++_pos;
        _state = State::Value;
        break;
      case State::Value:
        // The bracket is consumed without opening a span, which is what lets the elements be
        // handed out one at a time.
        if (_recordsKey && c == '[') {
          ++_pos;
          _sawRecords = true;
          _state = State::ElementOrEnd;
          break;
        }
        startSpan();
        break;
      case State::AfterMember:
        separator(c, '}', State::Key, State::AfterRoot);
        break;
      case State::ElementOrEnd:
        if (c == ']') {
          ++_pos;
          _state = State::AfterMember;
          break;
        }
        [[fallthrough]];
      case State::Element:
        // Without this, scanValue() would stop at once on the second comma of `[1,,2]` and an
        // empty element would be handed out.
        if (c == ']' || c == ',') malformed();
        startSpan();
        break;
      case State::AfterElement:
        separator(c, ']', State::Element, State::AfterMember);
        break;
      case State::AfterRoot:
        malformed();
    }
  }
  // Keep only what is not read yet: the value under way, or nothing.
  const size_t keep = _span.active ? _span.start : _pos;
  // With a span begun at 90 and _pos at 100, 90 bytes go, _pos becomes 10 and the start 0, so
  // scanning resumes at the same byte.
  _buf.erase(0, keep);
  _pos -= keep;
  if (_span.active) _span.start = 0;
}

void RecordStream::finish() {
  while (_pos < _buf.size() && isSpace(_buf[_pos])) ++_pos;
  // An empty body is refused too, as its state is still BeforeRoot.
  if (_span.active || _state != State::AfterRoot || _pos != _buf.size()) malformed();
}

}  // namespace backend
