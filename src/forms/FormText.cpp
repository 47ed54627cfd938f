/*
 * Turns a form text into a tree of objects in one recursive pass. Parser holds a single token of
 * lookahead drawn from Lexer and picks each rule by it; for binary data it has the same lexer read
 * raw characters instead, so position and line count stay in step. String values keep their
 * written pieces next to the decoded text, which lets a later caller decode them again once a
 * font's character set gives another code page. Faults are thrown as FormTextError with a line
 * number, so a caller gets a complete tree or none.
 */
#include "forms/FormText.h"

#include <array>
#include <charconv>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace cv {

namespace {

// Deeper nesting than any designed form needs; stops hostile texts from exhausting the stack.
constexpr int kMaxDepth = 64;

// The cast keeps bytes of 128 and above from reaching isalpha as negative numbers, for which its
// result is undefined.
bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
// A point belongs to a name, so "Font.Name" arrives as one token and ParseProperty needs no path
// handling.
bool IsIdentChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.';
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Holds 0 to 15 for hexadecimal digits of either case and -1 for other bytes. The negative mark
// lets ReadBinary test two digits at once: or-ing them is negative when either one is.
constexpr std::array<int8_t, 256> kHexTable = [] {
  std::array<int8_t, 256> t{};
  for (auto& v : t) v = -1;
  for (int i = 0; i < 10; ++i) t['0' + i] = int8_t(i);
  for (int i = 0; i < 6; ++i) t['a' + i] = t['A' + i] = int8_t(10 + i);
  return t;
}();
int HexValue(char c) { return kHexTable[static_cast<unsigned char>(c)]; }

// End is the state of a fresh Token, and Next returns it again on each call past the end, so the
// parser may meet it repeatedly.
enum class Tok { End, Ident, Integer, Double, String, Symbol };

// Only the fields that belong to type are filled; a string's contents are in parts, with text left
// empty.
struct Token {
  Tok type = Tok::End;
  std::string text;  // identifier, string contents, or the symbol character
  std::vector<FormStringPart> parts;  // a string's pieces
  int64_t integer = 0;
  double number = 0;
  int line = 1;
};

// Keeps a view, not a copy, so the text must outlive the lexer. pos_ is the next unread character
// and line_ the line it is on. Line breaks are passed only in SkipBlanks and ReadBinary, because
// strings and numbers cannot contain one; code that skips characters elsewhere must keep line_
// right too.
class Lexer {
 public:
  explicit Lexer(std::string_view s) : s_(s) {}

  [[noreturn]] void Fail(int line, const char* pattern, std::initializer_list<std::string> args = {}) const {
    throw FormTextError(line, pattern, args);
  }

  int Line() const { return line_; }

  void SkipBlanks() {
    while (pos_ < s_.size()) {
      char c = s_[pos_];
      // Only the line feed counts, so a CR LF pair adds one line.
      if (c == '\n') {
        ++line_;
      } else if (c != ' ' && c != '\t' && c != '\r' && c != '\f' && c != '\v') {
        break;
      }
      ++pos_;
    }
  }

  Token Next() {
    SkipBlanks();
    Token t;
    // Taken after the blanks are skipped, so that a message names the line of the token and not of
    // the one before it.
    t.line = line_;
    if (pos_ >= s_.size()) return t;
    char c = s_[pos_];
    if (IsIdentStart(c)) {
      size_t start = pos_;
      while (pos_ < s_.size() && IsIdentChar(s_[pos_])) ++pos_;
      t.type = Tok::Ident;
      t.text = std::string(s_.substr(start, pos_ - start));
      return t;
    }
    if (c == '\'' || c == '#') return ReadString(t);
    // A sign starts a number only when a digit or '$' follows directly. Any other '+' becomes a
    // symbol, which ParseValue needs for joining strings: "+5" is one Integer, while "+ 'b'" is a
    // symbol and a string.
    if (IsDigit(c) || c == '$' ||
        ((c == '-' || c == '+') && pos_ + 1 < s_.size() &&
         (IsDigit(s_[pos_ + 1]) || s_[pos_ + 1] == '$'))) {
      return ReadNumber(t);
    }
    // Characters with no meaning are not refused here; they become symbols, and the parser reports
    // them when no rule accepts them.
    ++pos_;
    t.type = Tok::Symbol;
    t.text = std::string(1, c);
    return t;
  }

  // Reads hexadecimal digit pairs up to the closing brace; the opening brace was consumed.
  // Pictures make up most of a form text, so this loop is kept tight.
  std::vector<uint8_t> ReadBinary(int openLine) {
    // Finding the brace first gives the loop a fixed end and the buffer its size, and lets a
    // missing brace be reported on the line where the data opened.
    size_t close = s_.find('}', pos_);
    if (close == std::string_view::npos) Fail(openLine, CV_TR_NOOP("Error", "binary data without closing '}'"));
    // Room for the most bytes there can be, written through a pointer; two digits in a row
    // (nearly all of them) take the fast path.
    std::vector<uint8_t> out((close - pos_) / 2);
    uint8_t* o = out.data();
    // The first digit of a pair whose second has not come yet, or -1. Blanks may split a pair: in
    // "4 1" the fast path fails on the space, 4 is held, the space is skipped and 1 completes the
    // byte 4 * 16 + 1 = 65.
    int pending = -1;
    const char* p = s_.data() + pos_;
    const char* end = s_.data() + close;
    while (p < end) {
      if (pending < 0 && end - p >= 2) {
        const int hi = HexValue(p[0]);
        const int lo = HexValue(p[1]);
        if ((hi | lo) >= 0) {
          *o++ = static_cast<uint8_t>(hi * 16 + lo);
          p += 2;
          continue;
        }
      }
      const int v = HexValue(*p);
      if (v < 0) {
        char c = *p;
        if (c == '\n') {
          ++line_;
          ++p;
          continue;
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
          ++p;
          continue;
        }
        pos_ = size_t(p - s_.data());
        Fail(line_, CV_TR_NOOP("Error", "invalid character '%1' in binary data"), {std::string(1, c)});
      }
      if (pending < 0) {
        pending = v;
      } else {
        *o++ = static_cast<uint8_t>(pending * 16 + v);
        pending = -1;
      }
      ++p;
    }
    // Blanks and line breaks were counted as room for bytes, so the surplus is cut off.
    out.resize(static_cast<size_t>(o - out.data()));
    pos_ = close + 1;
    if (pending >= 0) Fail(line_, CV_TR_NOOP("Error", "odd number of hexadecimal digits in binary data"));
    return out;
  }

 private:
  // Quoted runs and character codes that touch form one token: 'a'#13#10'b' gives four parts. The
  // first other character, a blank included, ends it.
  Token ReadString(Token& t) {
    t.type = Tok::String;
    while (pos_ < s_.size()) {
      char c = s_[pos_];
      if (c == '\'') {
        ++pos_;
        FormStringPart part;
        while (true) {
          if (pos_ >= s_.size() || s_[pos_] == '\n' || s_[pos_] == '\r') {
            Fail(t.line, CV_TR_NOOP("Error", "unterminated string"));
          }
          char d = s_[pos_++];
          if (d == '\'') {
            // Two quotes in a row stand for one: 'It''s' gives It's.
            if (pos_ < s_.size() && s_[pos_] == '\'') {
              part.bytes += '\'';
              ++pos_;
              continue;
            }
            break;
          }
          part.bytes += d;
        }
        t.parts.push_back(std::move(part));
      } else if (c == '#') {
        ++pos_;
        uint32_t code = 0;
        size_t digits = 0;
        bool hex = pos_ < s_.size() && s_[pos_] == '$';
        if (hex) ++pos_;
        while (pos_ < s_.size()) {
          int v = hex ? HexValue(s_[pos_]) : (IsDigit(s_[pos_]) ? s_[pos_] - '0' : -1);
          if (v < 0) break;
          code = code * (hex ? 16 : 10) + static_cast<uint32_t>(v);
          // Tested after every digit, so code is at most 0x10FFFF before the next one is added and
          // cannot wrap round 32 bits, however long the digits run.
          if (code > 0x10FFFF) Fail(line_, CV_TR_NOOP("Error", "character code out of range"));
          ++pos_;
          ++digits;
        }
        if (digits == 0) Fail(line_, CV_TR_NOOP("Error", "'#' without a character code"));
        FormStringPart part;
        // A code below 256 stays a raw byte because its meaning depends on the code page: #233 is
        // decoded later in TextIn, whereas #1071 already names one character.
        if (code < 256) {
          part.kind = FormStringPart::Kind::Byte;
          part.bytes = std::string(1, static_cast<char>(code));
        } else {
          part.kind = FormStringPart::Kind::Unicode;
          // Half of a surrogate pair has no valid UTF-8 form, so the replacement character takes
          // its place.
          part.code = (code >= 0xD800 && code <= 0xDFFF) ? 0xFFFD : code;
        }
        t.parts.push_back(std::move(part));
      } else {
        break;
      }
    }
    return t;
  }

  Token ReadNumber(Token& t) {
    size_t start = pos_;
    bool negative = false;
    // negative serves only the hexadecimal branch; a decimal number is converted from start, with
    // its sign still in the text.
    if (s_[pos_] == '-' || s_[pos_] == '+') negative = s_[pos_++] == '-';
    if (pos_ < s_.size() && s_[pos_] == '$') {
      ++pos_;
      uint64_t v = 0;
      size_t digits = 0;
      while (pos_ < s_.size() && HexValue(s_[pos_]) >= 0) {
        // Any of the top four bits set means that another digit would push bits out. Sixteen
        // digits still fit, so $FFFFFFFFFFFFFFFF passes and is stored as -1; a seventeenth digit
        // after them fails.
        if (v >> 60) Fail(line_, CV_TR_NOOP("Error", "number out of range"));
        v = v * 16 + static_cast<uint64_t>(HexValue(s_[pos_++]));
        ++digits;
      }
      if (digits == 0) Fail(line_, CV_TR_NOOP("Error", "'$' without hexadecimal digits"));
      t.type = Tok::Integer;
      t.integer = negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
      return t;
    }
    while (pos_ < s_.size() && IsDigit(s_[pos_])) ++pos_;
    bool isDouble = false;
    // A point counts only with a digit behind it. In "1." it stays unread, and the check after the
    // suffix refuses the number.
    if (pos_ + 1 < s_.size() && s_[pos_] == '.' && IsDigit(s_[pos_ + 1])) {
      isDouble = true;
      ++pos_;
      while (pos_ < s_.size() && IsDigit(s_[pos_])) ++pos_;
    }
    if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
      // Looks ahead without moving pos_, so an 'e' with no exponent digits stays unread and is
      // refused below as part of an invalid number.
      size_t p = pos_ + 1;
      if (p < s_.size() && (s_[p] == '+' || s_[p] == '-')) ++p;
      if (p < s_.size() && IsDigit(s_[p])) {
        isDouble = true;
        pos_ = p;
        while (pos_ < s_.size() && IsDigit(s_[pos_])) ++pos_;
      }
    }
    // Copied before the suffix is passed, so the conversion sees only the number.
    std::string digits(s_.substr(start, pos_ - start));
    // Single, currency and date values carry a one-letter suffix.
    if (isDouble && pos_ < s_.size() &&
        (s_[pos_] == 's' || s_[pos_] == 'c' || s_[pos_] == 'd' || s_[pos_] == 'S' ||
         s_[pos_] == 'C' || s_[pos_] == 'D')) {
      ++pos_;
    }
    // Without this, "12abc" would split into a number and a name, and the fault would surface
    // later in a confusing place.
    if (pos_ < s_.size() && IsIdentChar(s_[pos_])) Fail(line_, CV_TR_NOOP("Error", "invalid number"));
    if (isDouble) {
      t.type = Tok::Double;
      // Not strtod: the toolkit sets the user's locale at start, and in a locale whose
      // decimal separator is a comma strtod would stop at the point ("1.25" read as 1).
      const char* first = digits.data() + (digits[0] == '+' ? 1 : 0);
      // from_chars accepts a leading minus but not a plus, hence first steps over a plus.
      // Comparing end makes sure that the whole text was used.
      const auto [end, ec] = std::from_chars(first, digits.data() + digits.size(), t.number);
      if (ec != std::errc() || end != digits.data() + digits.size() || !std::isfinite(t.number))
        Fail(line_, CV_TR_NOOP("Error", "number out of range"));
      return t;
    }
    // strtoll sets errno only on failure, so a leftover ERANGE would make a good number fail.
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(digits.c_str(), &end, 10);
    if (errno == ERANGE) Fail(line_, CV_TR_NOOP("Error", "number out of range"));
    t.type = Tok::Integer;
    t.integer = v;
    return t;
  }

  std::string_view s_;
  size_t pos_ = 0;
  int line_ = 1;
};

// Each Parse method starts with tok_ on the first token of its construct and returns with tok_ on
// the first token after it. New rules must keep to this, or the caller's loop misreads what
// follows.
class Parser {
 public:
  // Whether the text is UTF-8 is decided once for the whole text, since a single string may be too
  // short to tell. Reading the first token can already throw.
  explicit Parser(std::string_view text) : lex_(text), utf8Text_(IsUtf8Text(text)) { Advance(); }

  std::unique_ptr<FormObject> ParseRoot() {
    if (!IsObjectKeyword()) Fail(tok_.line, CV_TR_NOOP("Error", "expected \"object\""));
    auto root = ParseObject(0);
    if (tok_.type != Tok::End) Fail(tok_.line, CV_TR_NOOP("Error", "text after the final \"end\""));
    return root;
  }

 private:
  [[noreturn]] void Fail(int line, const char* pattern, std::initializer_list<std::string> args = {}) {
    throw FormTextError(line, pattern, args);
  }

  void Advance() { tok_ = lex_.Next(); }

  bool IsSymbol(char c) const { return tok_.type == Tok::Symbol && tok_.text[0] == c; }
  bool IsKeyword(std::string_view k) const { return tok_.type == Tok::Ident && SameText(tok_.text, k); }
  bool IsObjectKeyword() const {
    return IsKeyword("object") || IsKeyword("inherited") || IsKeyword("inline");
  }

  std::string Describe() const {
    switch (tok_.type) {
      case Tok::End: return CV_TR_NOOP("Error", "end of text");
      case Tok::Ident: return "'" + tok_.text + "'";
      case Tok::Symbol: return "'" + tok_.text + "'";
      case Tok::String: return CV_TR_NOOP("Error", "a string");
      default: return CV_TR_NOOP("Error", "a number");
    }
  }

  void Expect(char c) {
    if (!IsSymbol(c)) Fail(tok_.line, CV_TR_NOOP("Error", "expected '%1' but found %2"), {std::string(1, c), Describe()});
    Advance();
  }

  std::string ExpectIdent(const char* what) {
    if (tok_.type != Tok::Ident) Fail(tok_.line, CV_TR_NOOP("Error", "expected %1 but found %2"), {what, Describe()});
    std::string s = tok_.text;
    Advance();
    return s;
  }

  std::unique_ptr<FormObject> ParseObject(int depth) {
    if (depth > kMaxDepth) Fail(tok_.line, CV_TR_NOOP("Error", "objects nested too deeply"));
    auto obj = std::make_unique<FormObject>();
    obj->line = tok_.line;
    obj->keyword = tok_.text;
    Advance();
    std::string first = ExpectIdent(CV_TR_NOOP("Error", "an object name"));
    // With a colon the first word is the object's name; without one it is the class, and name
    // stays empty.
    if (IsSymbol(':')) {
      Advance();
      obj->name = first;
      obj->className = ExpectIdent(CV_TR_NOOP("Error", "a class name"));
    } else {
      obj->className = first;
    }
    // The index is checked for form and then dropped; the tree does not carry it.
    if (IsSymbol('[')) {  // position index of an inherited child
      Advance();
      if (tok_.type != Tok::Integer) Fail(tok_.line, CV_TR_NOOP("Error", "expected an index"));
      Advance();
      Expect(']');
    }
    while (true) {
      // Reported on the object's own header line, as the end of the text would not show which
      // object was left open.
      if (tok_.type == Tok::End) Fail(obj->line, CV_TR_NOOP("Error", "object %1 has no \"end\""), {obj->name});
      // "end" and the object keywords are identifiers too, so they must be tested before
      // ParseProperty, which would take them for property names.
      if (IsKeyword("end")) {
        Advance();
        break;
      }
      if (IsObjectKeyword()) {
        obj->children.push_back(ParseObject(depth + 1));
      } else {
        obj->properties.push_back(ParseProperty(depth));
      }
    }
    return obj;
  }

  FormProperty ParseProperty(int depth) {
    FormProperty p;
    p.line = tok_.line;
    p.name = ExpectIdent(CV_TR_NOOP("Error", "a property name"));
    if (p.name.front() == '.' || p.name.back() == '.') Fail(p.line, CV_TR_NOOP("Error", "invalid property name %1"), {p.name});
    Expect('=');
    p.value = ParseValue(depth);
    return p;
  }

  FormValue ParseValue(int depth) {
    // Objects and values share one count: a property of an object at depth 60 starts its value at
    // 60, so its lists can hold values only four levels further down.
    if (depth > kMaxDepth) Fail(tok_.line, CV_TR_NOOP("Error", "values nested too deeply"));
    FormValue v;
    v.line = tok_.line;
    switch (tok_.type) {
      case Tok::Integer:
        v.kind = FormValue::Kind::Integer;
        v.integer = tok_.integer;
        Advance();
        return v;
      case Tok::Double:
        v.kind = FormValue::Kind::Double;
        v.number = tok_.number;
        Advance();
        return v;
      case Tok::Ident:
        // Reserved words cannot be values: a value left empty runs into the next line.
        if (IsKeyword("end") || IsObjectKeyword()) Fail(tok_.line, CV_TR_NOOP("Error", "missing value before %1"), {Describe()});
        v.kind = FormValue::Kind::Identifier;
        v.text = tok_.text;
        Advance();
        return v;
      case Tok::String:
        v.kind = FormValue::Kind::String;
        v.utf8Text = utf8Text_;
        // The pieces are moved out of the token, so this has to come before Advance replaces it.
        v.parts = std::move(tok_.parts);
        Advance();
        // Blanks are skipped between tokens, so a long string may continue over several lines with
        // '+'.
        while (IsSymbol('+')) {
          Advance();
          if (tok_.type != Tok::String) Fail(tok_.line, CV_TR_NOOP("Error", "expected a string after '+'"));
          for (auto& part : tok_.parts) v.parts.push_back(std::move(part));
          Advance();
        }
        v.text = v.TextIn(kFormDefaultCodePage);
        return v;
      case Tok::End:
        Fail(tok_.line, CV_TR_NOOP("Error", "missing value"));
      case Tok::Symbol:
        break;
    }
    char c = tok_.text[0];
    if (c == '[') {
      v.kind = FormValue::Kind::Set;
      Advance();
      // An empty set "[]" is valid, but after a comma another element must follow, so "[a,]"
      // fails.
      if (!IsSymbol(']')) {
        while (true) {
          if (tok_.type != Tok::Ident && tok_.type != Tok::Integer) {
            Fail(tok_.line, CV_TR_NOOP("Error", "expected a set element but found %1"), {Describe()});
          }
          // Numbers are stored as text so that a set has one kind of element.
          v.elements.push_back(tok_.type == Tok::Ident ? tok_.text : std::to_string(tok_.integer));
          Advance();
          if (IsSymbol(']')) break;
          Expect(',');
        }
      }
      Advance();
      return v;
    }
    if (c == '{') {
      v.kind = FormValue::Kind::Binary;
      // The lexer is still right behind the '{' because tok_ has not been advanced. Advancing
      // first would turn the leading digits into a token and lose them.
      v.bytes = lex_.ReadBinary(tok_.line);
      Advance();
      return v;
    }
    if (c == '(') {
      v.kind = FormValue::Kind::List;
      Advance();
      // Elements follow one another without separators, as in "(1 2 3)", and may be lists
      // themselves.
      while (!IsSymbol(')')) {
        if (tok_.type == Tok::End) Fail(v.line, CV_TR_NOOP("Error", "list without closing ')'"));
        v.list.push_back(ParseValue(depth + 1));
      }
      Advance();
      return v;
    }
    if (c == '<') {
      v.kind = FormValue::Kind::Collection;
      Advance();
      while (!IsSymbol('>')) {
        if (!IsKeyword("item")) Fail(tok_.line, CV_TR_NOOP("Error", "expected \"item\" but found %1"), {Describe()});
        Advance();
        FormCollectionItem item;
        // Items hold properties only; depth grows by one for each, so collections nested in items
        // also meet the limit.
        while (!IsKeyword("end")) {
          if (tok_.type == Tok::End) Fail(v.line, CV_TR_NOOP("Error", "collection item without \"end\""));
          item.properties.push_back(ParseProperty(depth + 1));
        }
        Advance();
        v.items.push_back(std::move(item));
      }
      Advance();
      return v;
    }
    Fail(tok_.line, CV_TR_NOOP("Error", "invalid value %1"), {Describe()});
  }

  // Plain ASCII counts as not UTF-8. TextIn then keeps quoted text and byte codes in one run,
  // which double-byte code pages depend on.
  static bool IsUtf8Text(std::string_view text) {
    const size_t first = FirstNonAscii(text);
    return first < text.size() && IsValidUtf8(text.substr(first));
  }

  Lexer lex_;
  Token tok_;
  bool utf8Text_;
};

struct CharsetCodePage {
  const char* name;
  int number;
  int codePage;
};
// A 0 in the last column marks a set for which no code page is given. Two spellings share number
// 129 with the same code page, so it does not matter which of them matches first.
constexpr CharsetCodePage kCharsets[] = {
    {"ANSI_CHARSET", 0, 1252},        {"DEFAULT_CHARSET", 1, 0},       {"SYMBOL_CHARSET", 2, 0},
    {"MAC_CHARSET", 77, 0},           {"SHIFTJIS_CHARSET", 128, 932},  {"HANGEUL_CHARSET", 129, 949},
    {"HANGUL_CHARSET", 129, 949},     {"JOHAB_CHARSET", 130, 0},       {"GB2312_CHARSET", 134, 936},
    {"CHINESEBIG5_CHARSET", 136, 950}, {"GREEK_CHARSET", 161, 1253},   {"TURKISH_CHARSET", 162, 1254},
    {"VIETNAMESE_CHARSET", 163, 0},   {"HEBREW_CHARSET", 177, 1255},   {"ARABIC_CHARSET", 178, 1256},
    {"BALTIC_CHARSET", 186, 1257},    {"RUSSIAN_CHARSET", 204, 1251},  {"THAI_CHARSET", 222, 874},
    {"EASTEUROPE_CHARSET", 238, 1250}, {"OEM_CHARSET", 255, 0},
};

}  // namespace

// An integer is matched by number and an identifier by name; any other kind of value matches
// nothing and gives 0.
int CodePageOfCharset(const FormValue& charset) {
  for (const CharsetCodePage& c : kCharsets) {
    if (charset.kind == FormValue::Kind::Integer ? charset.integer == c.number : charset.IsIdent(c.name)) {
      return c.codePage;
    }
  }
  return 0;
}

std::string FormValue::TextIn(int codePage) const {
  if (kind != Kind::String) return text;
  if (!KnownCodePage(codePage)) codePage = kFormDefaultCodePage;
  std::string out;
  // Bytes are gathered across pieces and decoded together, because a double-byte character may be
  // split between them: in code page 932, #131'A' is the bytes 0x83 0x41, a single character.
  // Decoding each piece alone would break it.
  std::string run;  // bytes of the code page waiting to be read
  auto flush = [&] {
    if (!run.empty()) out += CodePageToUtf8(run, codePage);
    run.clear();
  };
  for (const FormStringPart& part : parts) {
    switch (part.kind) {
      case FormStringPart::Kind::Quoted:
        if (utf8Text) {
          // What is waiting in run was written earlier, so it must go out before this text to keep
          // the order.
          flush();
          out += part.bytes;
        } else {
          run += part.bytes;
        }
        break;
      case FormStringPart::Kind::Byte:
        run += part.bytes;
        break;
      case FormStringPart::Kind::Unicode:
        flush();
        AppendUtf8(out, part.code);
        break;
    }
  }
  flush();
  return out;
}

// Works on a copy and leaves this value as it was. The parts stay in the copy, so it can be read
// again in yet another code page.
FormValue FormValue::InCodePage(int codePage) const {
  FormValue v = *this;
  if (kind == Kind::String) v.text = TextIn(codePage);
  for (FormValue& e : v.list) e = e.InCodePage(codePage);
  for (FormCollectionItem& item : v.items) {
    for (FormProperty& p : item.properties) p.value = p.value.InCodePage(codePage);
  }
  return v;
}

// The line prefix is a pattern of its own, so a box translates both it and the message.
FormTextError::FormTextError(int line, const std::string& what)
    : Error(Error::Format(CV_TR_NOOP("Error", "Line %1: %2"), {std::to_string(line), what})),
      line_(line),
      message_(what) {}

// Fills the pattern first and hands the finished message on, so message_ holds it without the line
// prefix.
FormTextError::FormTextError(int line, const char* pattern, std::initializer_list<std::string> args)
    : FormTextError(line, std::string(Error::Format(pattern, args).what())) {}

bool FormValue::IsIdent(std::string_view name) const {
  return kind == Kind::Identifier && SameText(text, name);
}

const FormProperty* FormObject::Find(std::string_view n) const {
  // Searching from the back makes the last of several equal names win: "Left = 1" followed by
  // "Left = 5" gives 5. The pointer refers into properties and is good only until that vector
  // changes.
  for (auto it = properties.rbegin(); it != properties.rend(); ++it) {
    if (SameText(it->name, n)) return &*it;
  }
  return nullptr;
}

// The tree holds its own copies of all strings and bytes, so text need only last for this call.
std::unique_ptr<FormObject> ParseFormText(std::string_view text) { return Parser(text).ParseRoot(); }

}  // namespace cv
