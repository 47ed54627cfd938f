/*
 * Connects class names found in form files with the widgets that stand for them, and translates
 * property lines into setter calls. Each registration pairs a factory with an optional property
 * function, which relies on getting the widget type that its factory makes. The property functions
 * share small readers that check a value's kind and throw an error carrying the form line when it
 * does not fit. A property function returns true for a property it accepts and false for a name it
 * does not know.
 */
#include "config/ControlClasses.h"

#include <algorithm>

#include "controls/TextMemo.h"
#include "controls/ClickableShapes.h"
#include "controls/JetButton.h"
#include "controls/PicturePreview.h"
#include "controls/ThumbnailGrid.h"
#include "controls/ImageButton.h"
#include "config/FormBuilder.h"
#include "forms/FormText.h"

namespace cv {

namespace {

bool Is(const FormProperty& p, const char* name) { return SameText(p.name, name); }

// Declared as never returning, so the readers can call it in place of a return value. The error
// carries the property's line, which lets the caller point to the place in the form.
[[noreturn]] void BadValue(const FormProperty& p) {
  throw FormTextError(p.line, "Invalid property value for " + p.name);
}

int64_t Int(const FormProperty& p) {
  if (p.value.kind != FormValue::Kind::Integer) BadValue(p);
  return p.value.integer;
}

bool Bool(const FormProperty& p) {
  // Only the two bare words pass; a number or a quoted string is refused.
  if (p.value.kind != FormValue::Kind::Identifier ||
      !(p.value.IsIdent("True") || p.value.IsIdent("False"))) {
    BadValue(p);
  }
  return FormBool(p.value);
}

// A picture property: "Name" or "Name.Data" with the graphic's class name and data.
bool IsPicture(const FormProperty& p, const char* name) {
  return Is(p, name) || SameText(p.name, std::string(name) + ".Data");
}

QImage Picture(const FormProperty& p) {
  if (p.value.kind != FormValue::Kind::Binary) BadValue(p);
  try {
    return DecodeFormPicture(p.value.bytes);
  } catch (const std::exception& e) {
    throw FormTextError(p.line, p.name + ": " + e.what());
  }
}

QImage BitmapData(const FormProperty& p) {
  if (p.value.kind != FormValue::Kind::Binary) BadValue(p);
  try {
    return DecodeFormBitmap(p.value.bytes);
  } catch (const std::exception& e) {
    throw FormTextError(p.line, p.name + ": " + e.what());
  }
}

// Sizes of the grid's thumbnails beyond which the form is refused: a thumbnail is a small
// picture, and every picture of the list keeps one.
constexpr int64_t kMaxPictureSide = 2048;

int PictureSide(const FormProperty& p) {
  int64_t v = Int(p);
  // Checked while still 64 bits wide: narrowed first, 4294967297 would turn into 1 and pass. 2048
  // is the largest side accepted.
  if (v < 1 || v > kMaxPictureSide) BadValue(p);
  return static_cast<int>(v);
}

bool SetThumbnailProperty(QWidget* w, const FormProperty& p, FormBuildContext& ctx) {
  auto* g = static_cast<ThumbnailGrid*>(w);
  // The limit applies to the designed size, before scaling. Scaling down can round a small side to
  // 0, so the result is held at 1 or more.
  if (Is(p, "PictureWidth")) g->SetPictureWidth(std::max(1, ctx.Scaled(PictureSide(p))));
  else if (Is(p, "PictureHeight")) g->SetPictureHeight(std::max(1, ctx.Scaled(PictureSide(p))));
  else if (Is(p, "ShowCheckBox")) g->SetShowCheckBox(Bool(p));
  else if (Is(p, "ShowTitle")) g->SetShowTitle(Bool(p));
  else if (Is(p, "MultiRows")) g->SetMultiRows(Bool(p));
  else if (Is(p, "Ctl3D")) g->SetCtl3D(Bool(p));
  else if (Is(p, "BorderStyle")) {
    if (p.value.IsIdent("bsNone")) g->SetBorderSingle(false);
    else if (p.value.IsIdent("bsSingle")) g->SetBorderSingle(true);
    else BadValue(p);
  } else if (Is(p, "Color")) {
    QColor c = FormColor(p.value);
    // A value that gives no valid colour leaves the grid's present colour in place.
    if (c.isValid()) g->SetColor(c);
  } else {
    // Lines the grid writes about itself; the layout computes all of them.
    static const char* const gridLines[] = {"ColCount", "RowCount", "FixedCols", "FixedRows",
        "DefaultColWidth", "DefaultRowHeight", "DefaultDrawing", "GridLineWidth", "Options", "ScrollBars",
        "FixedColor"};
    // These names count as accepted and their values are not even read. Any other name gives
    // false.
    return std::any_of(std::begin(gridLines), std::end(gridLines), [&](const char* n) { return Is(p, n); });
  }
  return true;
}

bool SetMyButtonProperty(QWidget* w, const FormProperty& p, FormBuildContext&) {
  auto* b = static_cast<ImageButton*>(w);
  if (Is(p, "Caption")) b->SetCaption(FormString(p.value));
  else if (Is(p, "ShowCaption")) b->SetShowCaption(Bool(p));
  else if (Is(p, "AutoSize")) b->SetAutoSize(Bool(p));
  else if (Is(p, "Transparent")) b->SetTransparent(Bool(p));
  else if (Is(p, "AllowDown")) b->SetAllowDown(Bool(p));
  else if (Is(p, "Down")) b->SetDown(Bool(p));
  // The transparent colour applies to bitmap faces only.
  else if (IsPicture(p, "ButtonUp")) { QImage f = Picture(p); b->SetButtonUp(f, IsBitmapGraphic(f)); }
  else if (IsPicture(p, "ButtonDown")) { QImage f = Picture(p); b->SetButtonDown(f, IsBitmapGraphic(f)); }
  else if (IsPicture(p, "ButtonOver")) { QImage f = Picture(p); b->SetButtonOver(f, IsBitmapGraphic(f)); }
  else if (IsPicture(p, "ButtonDisable")) { QImage f = Picture(p); b->SetButtonDisable(f, IsBitmapGraphic(f)); }
  else if (Is(p, "MouseInControl")) Bool(p);  // state, kept by the button itself
  else return false;
  return true;
}

bool SetMyMemoProperty(QWidget* w, const FormProperty& p, FormBuildContext&) {
  if (!Is(p, "Text")) return false;
  // A bare word is taken as text as well as a quoted string; other kinds are refused.
  if (p.value.kind != FormValue::Kind::String && p.value.kind != FormValue::Kind::Identifier) BadValue(p);
  static_cast<TextMemo*>(w)->SetText(FormString(p.value));
  return true;
}

bool SetJetButtonProperty(QWidget* w, const FormProperty& p, FormBuildContext&) {
  auto* b = static_cast<JetButton*>(w);
  // Unlike the image button above, this one reads its faces with the form bitmap decoder and
  // passes no flag about their kind.
  if (Is(p, "Caption")) b->SetCaption(FormString(p.value));
  else if (Is(p, "TransparentColor")) b->SetTransparentColor(FormColor(p.value));
  else if (IsPicture(p, "BitmapUp")) b->SetBitmapUp(BitmapData(p));
  else if (IsPicture(p, "BitmapDown")) b->SetBitmapDown(BitmapData(p));
  else if (IsPicture(p, "BitmapOver")) b->SetBitmapOver(BitmapData(p));
  else if (IsPicture(p, "BitmapDisabled")) b->SetBitmapDisabled(BitmapData(p));
  else return false;
  return true;
}

}  // namespace

void RegisterBrowseFormClasses() {
  // Comes first because the classes below name standard ones, such as TImage and TShape, as their
  // bases.
  RegisterStandardFormClasses();
  RegisterFormClass("TCVThumbnail2", "", [](QWidget* p) -> QWidget* { return new ThumbnailGrid(p); },
                    SetThumbnailProperty);
  // No property function is given, as the preview adds no properties of its own to those of its
  // base. The shape and the bevel below do the same.
  RegisterFormClass("TCVPreview", "TImage", [](QWidget* p) -> QWidget* { return new PicturePreview(p); }, nullptr);
  RegisterFormClass("TMyButton", "", [](QWidget* p) -> QWidget* { return new ImageButton(p); }, SetMyButtonProperty);
  RegisterFormClass("TMyShape", "TShape", [](QWidget* p) -> QWidget* { return new ClickableShape(p); }, nullptr);
  RegisterFormClass("TMyBevel", "TBevel", [](QWidget* p) -> QWidget* { return new ClickableBevel(p); }, nullptr);
  RegisterFormClass("TMyMemo", "TMemo", [](QWidget* p) -> QWidget* { return new TextMemo(p); }, SetMyMemoProperty);
  RegisterFormClass("TJetButton", "", [](QWidget* p) -> QWidget* { return new JetButton(p); },
                    SetJetButtonProperty);
}

}  // namespace cv
