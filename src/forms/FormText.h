// The form text reader: turns the textual form of a designed form ("object X: TClass",
// property lines, nested objects, "end") into a tree of objects and typed values. No Qt here:
// the widget builder walks the tree afterwards, so parsing can be tested and fuzzed alone.
#pragma once

#include <cstdint>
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
  int Line() const { return line_; }

 private:
  int line_;
};

struct FormProperty;

// One item of a collection value ("<item ... end>").
struct FormCollectionItem {
  std::vector<FormProperty> properties;
};

struct FormValue {
  enum class Kind { Integer, Double, Identifier, String, Set, Binary, List, Collection };
  Kind kind = Kind::Integer;
  int64_t integer = 0;
  double number = 0;
  // Identifier text, or string contents in UTF-8 (#nn codes become their code point; quoted
  // bytes are kept as written).
  std::string text;
  // Set elements (identifiers).
  std::vector<std::string> elements;
  std::vector<uint8_t> bytes;
  // Elements of a parenthesised list, in order.
  std::vector<FormValue> list;
  std::vector<FormCollectionItem> items;
  int line = 0;

  bool IsString() const { return kind == Kind::String; }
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

// Parses one root object. Throws FormTextError naming the line of the first fault; trailing
// blank text after the root's "end" is allowed, anything else is an error.
std::unique_ptr<FormObject> ParseFormText(std::string_view text);

}  // namespace cv
