#pragma once

#include <string>
#include <utility>
#include <vector>

namespace Utils {

// A parsed JSON value. Reading only: the installer reads small documents of
// its own (the skin's language texts); the analytics writer has its own
// text forms. Numbers are kept as double.
struct JsonValue {
  enum class Type { Null, Bool, Number, String, Array, Object };
  Type type = Type::Null;
  bool boolean = false;
  double number = 0.0;
  std::string text;                                        // String, UTF-8
  std::vector<JsonValue> items;                            // Array
  std::vector<std::pair<std::string, JsonValue>> members;  // Object, in document order

  // The member named `key` (the last one when the document repeats it);
  // null when there is none or this is no object.
  const JsonValue* Member(const std::string& key) const;
  // A number without a fraction within the range of int.
  bool IsInt() const;
};

// Nesting deeper than this fails the parse: the parser recurses, and a
// document is never that deep.
constexpr int kMaxJsonDepth = 256;

// Parses the UTF-8 text [begin, end) into `out`; false for malformed text.
// Lenient where a hand-edited file may differ: a leading byte order mark,
// comments ("//" to the end of the line and "/* */") and anything after the
// first complete value are skipped.
bool ParseJson(const char* begin, const char* end, JsonValue& out);

// The same without the leniency: the text is one JSON value, with nothing
// around it but white space (no byte order mark, no comments).
bool ParseJsonExact(const char* begin, const char* end, JsonValue& out);

}  // namespace Utils
