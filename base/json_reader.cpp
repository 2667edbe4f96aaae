#include "base/json_reader.h"

#include <climits>
#include <cmath>
#include <cstdint>

namespace Utils {

const JsonValue* JsonValue::Member(const std::string& key) const {
  if (type != Type::Object) return nullptr;
  for (auto it = members.rbegin(); it != members.rend(); ++it) {
    if (it->first == key) return &it->second;
  }
  return nullptr;
}

bool JsonValue::IsInt() const {
  return type == Type::Number && std::floor(number) == number && number >= INT_MIN && number <= INT_MAX;
}

namespace {

class Parser {
 public:
  Parser(const char* begin, const char* end, bool exact) : m_At(begin), m_End(end), m_Exact(exact) {}

  bool Document(JsonValue& out) {
    if (m_Exact) return Value(out, 0) && SkipSpace() && m_At == m_End;
    if (m_End - m_At >= 3 && static_cast<unsigned char>(m_At[0]) == 0xEF &&
        static_cast<unsigned char>(m_At[1]) == 0xBB && static_cast<unsigned char>(m_At[2]) == 0xBF) {
      m_At += 3;
    }
    return Value(out, 0);
  }

 private:
  bool SkipSpace() {
    while (m_At < m_End) {
      const char c = *m_At;
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
        ++m_At;
      } else if (m_Exact) {
        break;
      } else if (c == '/' && m_End - m_At >= 2 && m_At[1] == '/') {
        while (m_At < m_End && *m_At != '\n') ++m_At;
      } else if (c == '/' && m_End - m_At >= 2 && m_At[1] == '*') {
        m_At += 2;
        while (m_End - m_At >= 2 && !(m_At[0] == '*' && m_At[1] == '/')) ++m_At;
        if (m_End - m_At < 2) return false;  // an unterminated comment
        m_At += 2;
      } else {
        break;
      }
    }
    return true;
  }

  bool Literal(const char* word) {
    const char* at = m_At;
    for (; *word; ++word, ++at) {
      if (at == m_End || *at != *word) return false;
    }
    m_At = at;
    return true;
  }

  bool Value(JsonValue& out, int depth) {
    if (depth > kMaxJsonDepth || !SkipSpace() || m_At == m_End) return false;
    switch (*m_At) {
      case '{':
        return Object(out, depth);
      case '[':
        return Array(out, depth);
      case '"':
        out.type = JsonValue::Type::String;
        return String(out.text);
      case 't':
        out.type = JsonValue::Type::Bool;
        out.boolean = true;
        return Literal("true");
      case 'f':
        out.type = JsonValue::Type::Bool;
        return Literal("false");
      case 'n':
        out.type = JsonValue::Type::Null;
        return Literal("null");
      default:
        return Number(out);
    }
  }

  bool Object(JsonValue& out, int depth) {
    out.type = JsonValue::Type::Object;
    ++m_At;
    if (!SkipSpace()) return false;
    if (m_At < m_End && *m_At == '}') {
      ++m_At;
      return true;
    }
    for (;;) {
      std::string key;
      if (!SkipSpace() || m_At == m_End || *m_At != '"' || !String(key)) return false;
      if (!SkipSpace() || m_At == m_End || *m_At++ != ':') return false;
      out.members.emplace_back(std::move(key), JsonValue());
      if (!Value(out.members.back().second, depth + 1) || !SkipSpace() || m_At == m_End) return false;
      const char next = *m_At++;
      if (next == '}') return true;
      if (next != ',') return false;
    }
  }

  bool Array(JsonValue& out, int depth) {
    out.type = JsonValue::Type::Array;
    ++m_At;
    if (!SkipSpace()) return false;
    if (m_At < m_End && *m_At == ']') {
      ++m_At;
      return true;
    }
    for (;;) {
      out.items.emplace_back();
      if (!Value(out.items.back(), depth + 1) || !SkipSpace() || m_At == m_End) return false;
      const char next = *m_At++;
      if (next == ']') return true;
      if (next != ',') return false;
    }
  }

  static int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  bool Hex4(uint32_t& unit) {
    if (m_End - m_At < 4) return false;
    unit = 0;
    for (int i = 0; i < 4; ++i) {
      const int digit = HexDigit(*m_At++);
      if (digit < 0) return false;
      unit = unit * 16 + static_cast<uint32_t>(digit);
    }
    return true;
  }

  static void AppendUtf8(std::string& out, uint32_t point) {
    if (point < 0x80) {
      out += static_cast<char>(point);
    } else if (point < 0x800) {
      out += static_cast<char>(0xC0 | (point >> 6));
      out += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
      out += static_cast<char>(0xE0 | (point >> 12));
      out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (point >> 18));
      out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (point & 0x3F));
    }
  }

  // At the opening quote; the bytes between the quotes are taken as they
  // are, escapes decoded (a "\u" surrogate pair into one character).
  bool String(std::string& out) {
    ++m_At;
    while (m_At < m_End) {
      const char c = *m_At++;
      if (c == '"') return true;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (m_At == m_End) return false;
      switch (*m_At++) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          uint32_t point = 0;
          if (!Hex4(point)) return false;
          if (point >= 0xD800 && point <= 0xDBFF) {
            uint32_t low = 0;
            if (m_End - m_At < 2 || m_At[0] != '\\' || m_At[1] != 'u') return false;
            m_At += 2;
            if (!Hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
            point = 0x10000 + ((point - 0xD800) << 10) + (low - 0xDC00);
          } else if (point >= 0xDC00 && point <= 0xDFFF) {
            return false;  // half a pair
          }
          AppendUtf8(out, point);
          break;
        }
        default:
          return false;
      }
    }
    return false;
  }

  // JSON's number grammar. The value is built digit by digit rather than
  // with strtod, whose decimal point follows the process's locale.
  bool Number(JsonValue& out) {
    out.type = JsonValue::Type::Number;
    const bool negative = *m_At == '-';
    if (negative) ++m_At;
    if (m_At == m_End || *m_At < '0' || *m_At > '9') return false;
    double value = 0.0;
    if (*m_At == '0') {
      ++m_At;
    } else {
      while (m_At < m_End && *m_At >= '0' && *m_At <= '9') value = value * 10.0 + (*m_At++ - '0');
    }
    int exponent = 0;
    if (m_At < m_End && *m_At == '.') {
      ++m_At;
      if (m_At == m_End || *m_At < '0' || *m_At > '9') return false;
      while (m_At < m_End && *m_At >= '0' && *m_At <= '9') {
        value = value * 10.0 + (*m_At++ - '0');
        --exponent;
      }
    }
    if (m_At < m_End && (*m_At == 'e' || *m_At == 'E')) {
      ++m_At;
      const bool negativeExponent = m_At < m_End && *m_At == '-';
      if (m_At < m_End && (*m_At == '-' || *m_At == '+')) ++m_At;
      if (m_At == m_End || *m_At < '0' || *m_At > '9') return false;
      int written = 0;
      while (m_At < m_End && *m_At >= '0' && *m_At <= '9') {
        if (written < 100000) written = written * 10 + (*m_At - '0');
        ++m_At;
      }
      exponent += negativeExponent ? -written : written;
    }
    // Dividing by an exact power of ten keeps short fractions such as 0.125 exact.
    if (exponent > 0) value *= std::pow(10.0, exponent);
    if (exponent < 0) value /= std::pow(10.0, -exponent);
    out.number = negative ? -value : value;
    return true;
  }

  const char* m_At;
  const char* m_End;
  bool m_Exact;
};

}  // namespace

bool ParseJson(const char* begin, const char* end, JsonValue& out) {
  out = JsonValue();
  if (!begin || begin > end) return false;
  Parser parser(begin, end, false);
  return parser.Document(out);
}

bool ParseJsonExact(const char* begin, const char* end, JsonValue& out) {
  out = JsonValue();
  if (!begin || begin > end) return false;
  Parser parser(begin, end, true);
  return parser.Document(out);
}

}  // namespace Utils
