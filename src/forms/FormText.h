// The form text reader: turns the textual form of a designed form ("object X: TClass",
// property lines, nested objects, "end") into a tree of objects and typed values. No Qt here:
// the widget builder walks the tree afterwards, so parsing can be tested and fuzzed alone.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Error.h"
#include "platform/Text.h"

namespace cv {

// A form text that does not parse. The message starts with "Line N: ", N counting from 1.
class FormTextError : public Error {
 public:
  FormTextError(int line, const std::string& what);
  // what made of a marked pattern and the texts that fill it.
  FormTextError(int line, const char* pattern, std::initializer_list<std::string> args);
  int Line() const { return line_; }
  // The message without its "Line N: " prefix.
  const std::string& Message() const { return message_; }

 private:
  int line_;
  std::string message_;
};

struct FormProperty;

// One item of a collection value ("<item ... end>").
struct FormCollectionItem {
  std::vector<FormProperty> properties;
};

// One piece of a string value as it was written: quoted text (the bytes of the file), a
// character code below 256 (a byte of the form's code page) or a code of 256 and more (a
// Unicode character).
struct FormStringPart {
  enum class Kind { Quoted, Byte, Unicode };
  Kind kind = Kind::Quoted;
  std::string bytes;  // Quoted and Byte
  char32_t code = 0;  // Unicode
};

// The code page of the default character set: what a designer on a Western Windows wrote.
inline constexpr int kFormDefaultCodePage = 1252;

struct FormValue {
  enum class Kind { Integer, Double, Identifier, String, Set, Binary, List, Collection };
  Kind kind = Kind::Integer;
  int64_t integer = 0;
  double number = 0;
  // Identifier text, or string contents in UTF-8 read in the default code page (TextIn gives
  // them in another).
  std::string text;
  // The pieces of a string, for reading it again in the code page of its control's font.
  std::vector<FormStringPart> parts;
  // The whole form text is UTF-8 with characters beyond ASCII (a Lazarus form, or one saved
  // again as UTF-8): its quoted bytes are UTF-8 whatever the code page.
  bool utf8Text = false;
  // Set elements (identifiers).
  std::vector<std::string> elements;
  std::vector<uint8_t> bytes;
  // Elements of a parenthesised list, in order.
  std::vector<FormValue> list;
  std::vector<FormCollectionItem> items;
  int line = 0;

  bool IsString() const { return kind == Kind::String; }
  // The string in UTF-8, its bytes read in codePage (a code page CodePageToUtf8 knows; any
  // other reads as the default). Other kinds give text.
  std::string TextIn(int codePage) const;
  // The same value with every string in it (list elements and collection items included)
  // read in codePage.
  FormValue InCodePage(int codePage) const;
  bool IsIdent(std::string_view name) const;  // identifier equal to name, any letter case
};

struct FormProperty {
  std::string name;  // as written, dotted path included ("Font.Name")
  FormValue value;
  int line = 0;
};

struct FormObject {
  std::string name;       // empty when the header names only a class
  std::string className;
  std::string keyword;    // "object", "inherited" or "inline"
  std::vector<FormProperty> properties;
  std::vector<std::unique_ptr<FormObject>> children;
  int line = 0;

  // The last property named name (any letter case), or nullptr.
  const FormProperty* Find(std::string_view name) const;
};

// The code page of a font character set (Font.Charset: an identifier such as
// "RUSSIAN_CHARSET" or its number), or 0 for the default character set and for sets that name
// no code page.
int CodePageOfCharset(const FormValue& charset);

// Parses one root object. Throws FormTextError naming the line of the first fault; trailing
// blank text after the root's "end" is allowed, anything else is an error.
std::unique_ptr<FormObject> ParseFormText(std::string_view text);

}  // namespace cv
