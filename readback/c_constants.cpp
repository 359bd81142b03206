#include "readback/c_constants.h"

namespace tarn {

Literal readLiteral(std::string_view text, size_t at, bool binary) {
  Literal literal;
  size_t i = at;
  unsigned base = 10;
  const std::string_view prefix = text.substr(i, 2);
  if (prefix == "0x" || prefix == "0X") {
    base = 16;
    i += 2;
    if (i >= text.size() || hexValue(text[i]) < 0) return literal;
  } else if (binary && (prefix == "0b" || prefix == "0B")) {
    base = 2;
    i += 2;
    if (i >= text.size() || (text[i] != '0' && text[i] != '1')) return literal;
  } else if (i < text.size() && text[i] == '0') {
    base = 8;
  } else if (i >= text.size() || !isDigit(text[i])) {
    return literal;
  }
  literal.hexOrOctal = base != 10;
  for (; i < text.size(); ++i) {
    const int digit = base == 16 ? hexValue(text[i]) : isDigit(text[i]) ? text[i] - '0' : -1;
    if (digit < 0 || (base == 2 && digit > 1)) break;
    if (base == 8 && digit >= 8) literal.badOctal = true;
    const uint64_t limit = (UINT64_MAX - static_cast<uint64_t>(digit)) / base;
    if (literal.value > limit) {
      literal.overflow = true;
    } else {
      literal.value = literal.value * base + static_cast<uint64_t>(digit);
    }
  }
  literal.length = i - at;
  return literal;
}

std::optional<int64_t> readSignedItem(std::string_view text) {
  const bool negative = text.starts_with('-');
  if (negative) text.remove_prefix(1);
  while (!text.empty() &&
         (text.back() == 'u' || text.back() == 'U' || text.back() == 'l' || text.back() == 'L')) {
    text.remove_suffix(1);
  }
  const Literal literal = readLiteral(text, 0, true);
  if (literal.length == 0 || literal.length != text.size() || literal.badOctal ||
      literal.overflow || literal.value > 0xFFFFFFFFu) {
    return {};
  }
  const auto magnitude = static_cast<int64_t>(literal.value);
  return negative ? -magnitude : magnitude;
}

bool appendSignedItem(std::vector<uint8_t>& out, int64_t value, unsigned width) {
  const int64_t limit = int64_t{1} << (8 * width);
  if (value >= limit || value < -(limit / 2)) return false;
  const auto bits = static_cast<uint64_t>(value);
  for (unsigned i = 0; i < width; ++i) out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
  return true;
}

// Integer constant expressions as C evaluates them on the 64-bit targets the
// tools run on (int of 32 bits, long of 64): literals take the first type of
// C's list that holds them (decimal: int, long; hexadecimal and octal: int,
// unsigned int, long, unsigned long), operands meet in the usual arithmetic
// conversions, unsigned arithmetic wraps, and signed overflow or a division
// by zero, which C leaves undefined, makes the expression one that cannot be
// evaluated. Suffixes, casts, sizeof, character constants and names are not
// read: such an expression cannot be evaluated either.
struct CValue {
  uint64_t bits = 0;  // the value, two's complement in 64 bits for signed types
  bool isUnsigned = false;
  bool isLong = false;
};

namespace {

class ExpressionEvaluator {
 public:
  explicit ExpressionEvaluator(std::string_view text) : text_(text) {}

  bool evaluate(CValue& value) {
    if (!additive(value)) return false;
    skipBlanks();
    return pos_ == text_.size();
  }

 private:
  void skipBlanks() {
    while (pos_ < text_.size() && isSpace(text_[pos_])) ++pos_;
  }
  bool take(char c) {
    skipBlanks();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  static int64_t asSigned(uint64_t bits) { return static_cast<int64_t>(bits); }

  // A signed result must fit its type; an unsigned one is cut to its width.
  static bool fits(CValue& v, int64_t result) {
    if (!v.isLong && (result < INT32_MIN || result > INT32_MAX)) return false;
    v.bits = static_cast<uint64_t>(result);
    return true;
  }
  static void wrap(CValue& v, uint64_t result) {
    v.bits = v.isLong ? result : result & 0xFFFFFFFFu;
  }

  // The usual arithmetic conversions: both operands to their common type.
  static void convert(CValue& a, CValue& b) {
    CValue type;
    type.isLong = a.isLong || b.isLong;
    type.isUnsigned = type.isLong ? (a.isLong && a.isUnsigned) || (b.isLong && b.isUnsigned)
                                  : a.isUnsigned || b.isUnsigned;
    for (CValue* v : {&a, &b}) {
      // A 32-bit signed value widens by its sign; an unsigned one by zeros.
      if (!v->isLong && !v->isUnsigned) v->bits = static_cast<uint64_t>(asSigned(v->bits));
      v->isLong = type.isLong;
      v->isUnsigned = type.isUnsigned;
      if (!type.isLong && type.isUnsigned) v->bits &= 0xFFFFFFFFu;
    }
  }

  static bool apply(char op, CValue a, CValue b, CValue& out) {
    convert(a, b);
    out = a;
    if ((op == '/' || op == '%') && b.bits == 0) return false;
    if (a.isUnsigned) {
      const uint64_t x = a.bits, y = b.bits;
      const uint64_t r = op == '+'   ? x + y
                         : op == '-' ? x - y
                         : op == '*' ? x * y
                         : op == '/' ? x / y
                                     : x % y;
      wrap(out, r);
      return true;
    }
    const int64_t x = asSigned(a.bits), y = asSigned(b.bits);
    int64_t r = 0;
    switch (op) {
      case '+':
        if (__builtin_add_overflow(x, y, &r)) return false;
        break;
      case '-':
        if (__builtin_sub_overflow(x, y, &r)) return false;
        break;
      case '*':
        if (__builtin_mul_overflow(x, y, &r)) return false;
        break;
      default:
        if (x == INT64_MIN && y == -1) return false;
        r = op == '/' ? x / y : x % y;  // both truncate toward zero, as in C
        break;
    }
    return fits(out, r);
  }

  bool primary(CValue& value) {
    skipBlanks();
    if (take('(')) return additive(value) && take(')');
    const Literal literal = readLiteral(text_, pos_);
    if (literal.length == 0 || literal.overflow || literal.badOctal) return false;
    pos_ += literal.length;
    if (pos_ < text_.size() && isIdentifierChar(text_[pos_])) return false;
    const uint64_t v = literal.value;
    value.bits = v;
    value.isLong = v > (literal.hexOrOctal ? 0xFFFFFFFFu : 0x7FFFFFFFu);
    value.isUnsigned = literal.hexOrOctal && (value.isLong ? v > INT64_MAX : v > 0x7FFFFFFFu);
    // A decimal literal above the largest long has no type.
    return literal.hexOrOctal || v <= INT64_MAX;
  }

  // Parentheses and signs nest by recursion; a text deeper than any
  // declaration needs is refused instead of running out of stack.
  bool unary(CValue& value) {
    if (++depth_ > kMaxDepth) return false;
    const bool ok = signedOperand(value);
    --depth_;
    return ok;
  }

  bool signedOperand(CValue& value) {
    skipBlanks();
    if (take('+')) return unary(value);
    if (take('-')) {
      CValue operand;
      if (!unary(operand)) return false;
      return apply('-', CValue{0, false, false}, operand, value);
    }
    return primary(value);
  }

  bool multiplicative(CValue& value) {
    if (!unary(value)) return false;
    for (;;) {
      skipBlanks();
      if (pos_ >= text_.size()) return true;
      const char op = text_[pos_];
      if (op != '*' && op != '/' && op != '%') return true;
      ++pos_;
      CValue right;
      if (!unary(right) || !apply(op, value, right, value)) return false;
    }
  }

  bool additive(CValue& value) {
    if (!multiplicative(value)) return false;
    for (;;) {
      skipBlanks();
      if (pos_ >= text_.size()) return true;
      const char op = text_[pos_];
      if (op != '+' && op != '-') return true;
      ++pos_;
      CValue right;
      if (!multiplicative(right) || !apply(op, value, right, value)) return false;
    }
  }

  static constexpr int kMaxDepth = 256;

  std::string_view text_;
  size_t pos_ = 0;
  int depth_ = 0;
};

}  // namespace

Evaluated evaluateIntegerExpression(std::string_view text) {
  Evaluated evaluated;
  CValue value;
  if (!ExpressionEvaluator(text).evaluate(value)) return evaluated;
  evaluated.ok = true;
  evaluated.value = value.bits;
  evaluated.negative = !value.isUnsigned && static_cast<int64_t>(value.bits) < 0;
  return evaluated;
}

}  // namespace tarn
