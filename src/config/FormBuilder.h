// The widget builder: turns a parsed form text into Qt widgets through a fixed table of the
// classes designed forms may name, looked up without regard to letter case. Each class names
// its base class, so a class derived from another (the preview from the image, the clickable
// shape and bevel from theirs) inherits the property handling of its base and only adds its
// own.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <QColor>
#include <QImage>
#include <QPointer>

#include "forms/FormText.h"

class QWidget;

namespace cv {

class FormWindow;

// An error or warning about one line of a form text.
struct FormDiagnostic {
  int line = 0;
  bool error = false;
  std::string message;
};

// Where a build reports what it finds. Without keepGoing the first error ends the build (it
// is thrown as FormTextError) and only warnings are collected; with keepGoing an object of an
// unknown class is left out with its children, a property value that cannot be used is
// skipped, each is collected as an error, and the build goes on, so one pass finds every
// fault of a form.
struct FormDiagnostics {
  bool keepGoing = false;
  std::vector<FormDiagnostic> items;
  int Errors() const;
  int Warnings() const;
};

// State of one build: the root window, every created component by name, and the scale from
// the designed pixels per inch to the screen's.
struct FormBuildContext {
  FormWindow* root = nullptr;
  double scale = 1.0;
  std::string objectName;  // object whose properties are being applied, for warnings
  // Code page of the strings of the object being built: its font's character set, or its
  // parent's when the object takes the parent's font.
  int codePage = kFormDefaultCodePage;
  FormDiagnostics* diagnostics = nullptr;  // nullptr: warnings go to stderr
  void Warn(int line, const std::string& message);
  // Object references ("ActiveControl = BitBtn6") resolved once every object exists.
  std::vector<std::function<void()>> deferred;

  int Scaled(int64_t v) const;
  QWidget* FindComponent(const std::string& name) const;
};

// Creates the widget of a class as a child of parent (nullptr only for the root window).
using FormWidgetFactory = QWidget* (*)(QWidget* parent);
// Applies one property line; returns false when the class does not know the property, so
// that its base class (and finally the common control properties) get their turn.
using FormPropertySetter = bool (*)(QWidget* w, const FormProperty& p, FormBuildContext& ctx);

struct FormClassInfo {
  std::string_view name;
  std::string_view baseName;  // empty for a class without a base in the table
  FormWidgetFactory create;
  FormPropertySetter setProperty;  // nullptr: the class adds no properties to its base's
};

// The class a form text names (any letter case): one of the built-in classes of designed
// forms, or of the classes a ScopedFormClasses adds; nullptr when there is none.
const FormClassInfo* FindFormClass(std::string_view className);
// True when className is baseName or derives from it through the bases of the table.
bool FormClassInheritsFrom(std::string_view className, std::string_view baseName);

// Adds classes to those FindFormClass knows while it lives, after the built-in ones: a test
// puts its stand-ins for the browsing controls in through it. One at a time; classes (not
// copied) must outlive it, and their bases must be built-in or among them.
class ScopedFormClasses {
 public:
  explicit ScopedFormClasses(std::span<const FormClassInfo> classes);
  ~ScopedFormClasses();
  ScopedFormClasses(const ScopedFormClasses&) = delete;
  ScopedFormClasses& operator=(const ScopedFormClasses&) = delete;
};

// Installs, once, Linux faces for the Windows faces designed forms name (the name itself is
// kept, so a form's font still reads as designed). The builder calls it; so does any window
// that uses those faces without being built from form text.
void InstallFormFontSubstitutes();

// The designed class name, Tag and Align of a built component.
std::string FormClassOf(const QWidget* w);
int64_t FormTagOf(const QWidget* w);

// Value helpers for property setters of other classes.
bool FormBool(const FormValue& v);                 // True/False identifiers
QColor FormColor(const FormValue& v);              // clXXX names and $00BBGGRR integers
// True when an identifier names a colour FormColor knows (clNone and clDefault included).
bool IsKnownColorName(const std::string& name);
QString FormString(const FormValue& v);            // strings and identifiers as text
// Decodes a picture property's data (class name, then the graphic's data). An empty or
// metafile picture gives a null image. PNG pictures (TPngImage, TPNGObject,
// TPortableNetworkGraphic, or any class whose data is a PNG file) keep their alpha. The image's
// text "FormGraphic" holds the graphic's class name. Throws cv::Error for damaged data.
QImage DecodeFormPicture(const std::vector<uint8_t>& data);
// Decodes bitmap-only data (a 32-bit length, then a BMP file; or a PNG file, with or without
// the length).
QImage DecodeFormBitmap(const std::vector<uint8_t>& data);
// True when a decoded picture came from a bitmap graphic (the kind whose transparent colour
// buttons leave out).
bool IsBitmapGraphic(const QImage& picture);
// Arranges the children of parent that have an Align value, in the toolkit's order: top,
// bottom, left, right, then client in the space left.
void AlignChildren(QWidget* parent);

// Builds the root window described by a parsed form text. The root's class must be a
// root window class (TfmCVConfigWindow). Throws FormTextError naming the line of an
// unknown class (unless diagnostics keep going); unknown property lines and unknown colour
// names are skipped with a warning, collected in diagnostics or, without them, one line on
// stderr. createRoot makes the root window (the configuration window passes its own class;
// without it the root is a plain FormWindow). The caller owns the returned window.
std::unique_ptr<FormWindow> BuildFormFromTree(const FormObject& tree,
                                              const std::function<FormWindow*()>& createRoot = {},
                                              FormDiagnostics* diagnostics = nullptr);
// True when a root object is a frame or a data module rather than a form: its class is TFrame
// or TDataModule, or it carries what only those roots carry (TabOrder, DesignLeft, DesignTop),
// or it has none of a form's caption and client size. Such a root has no caption frame.
bool IsFrameRoot(const FormObject& root);

}  // namespace cv
