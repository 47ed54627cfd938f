/*
 * Turns the parsed text of a designed form into a live tree of Qt widgets. BuildFormFromTree is
 * the entry: it makes the root window, applies the root's properties, then builds the children
 * depth first through a class registry that maps a class name to a factory, a property setter and
 * a base class. A shared FormBuildContext carries the scale, code page, diagnostics and the
 * actions that must wait until all widgets exist. Alignment goes on working after the build
 * through an event filter. The standard classes have to be registered before classes that build on
 * them.
 */
#include "config/FormBuilder.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <span>
#include <cstring>
#include <iostream>

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFont>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTextOption>

#include "config/FormWindow.h"
#include "controls/FormWidgets.h"
#include "image/ByteStream.h"
#include "image/PictureFormats.h"
#include "platform/Error.h"

namespace cv {

namespace {

// Design facts that QWidget has no member for are stored on the widget as dynamic properties. A
// property that was never set reads as an invalid QVariant, so toInt() gives 0 and toBool() gives
// false; FinishObject uses isValid() to tell an unset ShowHint from a False one.
constexpr const char* kClassProp = "cvClass";
constexpr const char* kTagProp = "cvTag";
constexpr const char* kAlignProp = "cvAlign";
constexpr const char* kHintProp = "cvHint";
constexpr const char* kShowHintProp = "cvShowHint";
constexpr const char* kTabOrderProp = "cvTabOrder";

// The order must match the name list in SetCommonProperty, which stores the index. alNone has to
// stay 0 because a widget without the property reads as 0, and alCustom has to stay last because
// AlignChildren sizes an array by it.
enum Align { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };

// The list is a function-local static, so it exists on first use whatever the order of static
// initialisation elsewhere. It holds the elements by value, so adding a class can move them.
std::vector<FormClassInfo>& Registry() {
  static std::vector<FormClassInfo> classes;
  return classes;
}

// Raises the error with the line of the property, which is what lets Guarded record it and go on
// with the next one.
[[noreturn]] void BadValue(const FormProperty& p) {
  throw FormTextError(p.line, "Invalid property value for " + p.name);
}

// Accepts a number and nothing else; an identifier or string is an error, not zero. The full 64
// bits are returned, so callers clamp or scale before narrowing to int.
int64_t Int(const FormProperty& p) {
  if (p.value.kind != FormValue::Kind::Integer) BadValue(p);
  return p.value.integer;
}

bool Bool(const FormProperty& p) {
  if (p.value.IsIdent("True")) return true;
  if (p.value.IsIdent("False")) return false;
  BadValue(p);
}

// Index of an identifier value in a list of enumeration names (any letter case).
int Enum(const FormProperty& p, std::initializer_list<const char*> names) {
  // The caller's list fixes the numbering: with "taLeftJustify", "taRightJustify", "taCenter" the
  // value taCenter gives 2. An unlisted name throws, so a result can index a table of the same
  // length directly.
  int i = 0;
  for (const char* n : names) {
    if (p.value.IsIdent(n)) return i;
    ++i;
  }
  BadValue(p);
}

bool Is(const FormProperty& p, const char* name) { return SameText(p.name, name); }

// Checks lead and continuation bytes to choose between the two readings in ToQString. Pure ASCII
// passes, and so does an empty string.
bool ValidUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The high bits of the lead byte give the number of continuation bytes. 0xC3 >> 5 is 6, so one
    // more byte must follow; a lone continuation byte such as 0xA9 matches no pattern and gives
    // -1.
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    // A sequence cut off by the end of the string is invalid. A Latin-1 text ending in 0xE9 claims
    // two more bytes, fails here and is read as Latin-1.
    if (extra < 0 || i + extra >= s.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
    }
    i += extra + 1;
  }
  return true;
}

// Designed forms come from Windows: text that is not UTF-8 is read as Latin-1.
QString ToQString(const std::string& s) {
  return ValidUtf8(s) ? QString::fromUtf8(s.data(), int(s.size()))
                      : QString::fromLatin1(s.data(), int(s.size()));
}

// A label shows "&x" as x (the accelerator is not underlined); "&&" is one "&".
QString StripAccelerator(const QString& s) {
  QString out;
  for (int i = 0; i < s.size(); ++i) {
    if (s[i] == '&') {
      // The second "&" is skipped together with the first, so "R&&D" becomes "R&D". A single "&"
      // at the very end is dropped, as nothing follows it.
      if (i + 1 < s.size() && s[i + 1] == '&') {
        out += '&';
        ++i;
      }
      continue;
    }
    out += s[i];
  }
  return out;
}

struct NamedColor {
  const char* name;
  uint32_t rgb;
};
// These values are 0xRRGGBB, as QRgb wants them. Integer colours in a form have red in the low
// byte instead, so a number copied from a form must have its bytes swapped before it goes in this
// table.
constexpr NamedColor kColors[] = {
    {"clBlack", 0x000000},  {"clMaroon", 0x800000}, {"clGreen", 0x008000},
    {"clOlive", 0x808000},  {"clNavy", 0x000080},   {"clPurple", 0x800080},
    {"clTeal", 0x008080},   {"clGray", 0x808080},   {"clSilver", 0xC0C0C0},
    {"clRed", 0xFF0000},    {"clLime", 0x00FF00},   {"clYellow", 0xFFFF00},
    {"clBlue", 0x0000FF},   {"clFuchsia", 0xFF00FF}, {"clAqua", 0x00FFFF},
    {"clWhite", 0xFFFFFF},  {"clLtGray", 0xC0C0C0}, {"clDkGray", 0x808080},
    {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xA6CAF0}, {"clCream", 0xFFFBF0},
    {"clMedGray", 0xA4A0A0},
};
// System colours added after the first set, with the palette role nearest to them.
constexpr std::pair<const char*, QPalette::ColorRole> kLaterSystemColors[] = {
    {"clHotLight", QPalette::Link},
    {"clGradientActiveCaption", QPalette::Highlight},
    {"clGradientInactiveCaption", QPalette::Mid},
    {"clMenuHighlight", QPalette::Highlight},
    {"clMenuBar", QPalette::Window},
};
// The system colours by their index, as palette roles of the running desktop.
constexpr const char* kSystemColorNames[] = {
    "clScrollBar", "clBackground", "clActiveCaption", "clInactiveCaption", "clMenu",
    "clWindow", "clWindowFrame", "clMenuText", "clWindowText", "clCaptionText",
    "clActiveBorder", "clInactiveBorder", "clAppWorkSpace", "clHighlight", "clHighlightText",
    "clBtnFace", "clBtnShadow", "clGrayText", "clBtnText", "clInactiveCaptionText",
    "clBtnHighlight", "cl3DDkShadow", "cl3DLight", "clInfoText", "clInfoBk"};
// Runs parallel to kSystemColorNames, 25 entries in the same order, because names and numeric
// colours both end up as an index into this table. Index 15, for example, is clBtnFace and gives
// QPalette::Button.
constexpr QPalette::ColorRole kSystemColorRoles[] = {
    QPalette::Button, QPalette::Window, QPalette::Highlight, QPalette::Mid, QPalette::Window,
    QPalette::Base, QPalette::Shadow, QPalette::WindowText, QPalette::Text,
    QPalette::HighlightedText, QPalette::Window, QPalette::Window, QPalette::Dark,
    QPalette::Highlight, QPalette::HighlightedText, QPalette::Button, QPalette::Dark,
    QPalette::PlaceholderText, QPalette::ButtonText, QPalette::WindowText, QPalette::Light,
    QPalette::Shadow, QPalette::Midlight, QPalette::ToolTipText, QPalette::ToolTipBase};

// An index outside the table gives an invalid QColor, not an error. The colour is taken from the
// palette at build time, so a later change of desktop theme does not reach widgets coloured
// through it.
QColor SystemColor(int index) {
  if (index < 0 || index >= int(std::size(kSystemColorRoles))) return {};
  return QApplication::palette().color(kSystemColorRoles[index]);
}

// Codes without a case, among them -2, fall back to the arrow. Code 0 is dealt with by the caller,
// which removes the widget's own cursor instead.
Qt::CursorShape CursorShapeOf(int64_t code) {
  switch (code) {
    case -1: return Qt::BlankCursor;
    case -3: return Qt::CrossCursor;
    case -4: return Qt::IBeamCursor;
    case -6: return Qt::SizeBDiagCursor;
    case -7: return Qt::SizeVerCursor;
    case -8: return Qt::SizeFDiagCursor;
    case -9: return Qt::SizeHorCursor;
    case -10: return Qt::UpArrowCursor;
    case -11: return Qt::WaitCursor;
    case -12: return Qt::DragMoveCursor;
    case -13: return Qt::ForbiddenCursor;
    case -14: return Qt::SplitHCursor;
    case -15: return Qt::SplitVCursor;
    case -16: return Qt::DragCopyCursor;
    case -17: return Qt::BusyCursor;
    case -18: return Qt::ForbiddenCursor;
    case -19: return Qt::BusyCursor;
    case -20: return Qt::WhatsThisCursor;
    case -21: return Qt::PointingHandCursor;
    case -22: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
  }
}

// Two names may share a code, as crSizeAll and crSize do. Codes are translated by CursorShapeOf,
// so a new name with a new code needs a case there too.
constexpr std::pair<const char*, int> kCursorNames[] = {
    {"crDefault", 0},     {"crNone", -1},      {"crArrow", -2},    {"crCross", -3},
    {"crIBeam", -4},      {"crSizeNESW", -6},  {"crSizeNS", -7},   {"crSizeNWSE", -8},
    {"crSizeWE", -9},     {"crUpArrow", -10},  {"crHourGlass", -11}, {"crDrag", -12},
    {"crNoDrop", -13},    {"crHSplit", -14},   {"crVSplit", -15},  {"crMultiDrag", -16},
    {"crSQLWait", -17},   {"crNo", -18},       {"crAppStart", -19}, {"crHelp", -20},
    {"crHandPoint", -21}, {"crSizeAll", -22},  {"crSize", -22}};

// Linux faces for the Windows faces designed forms name; the name itself is kept so the
// form's font still reads as designed.
void InstallFontSubstitutes() {
  // Qt keeps the substitution table for the whole application, so filling it once is enough for
  // later forms.
  static bool done = false;
  if (done) return;
  done = true;
  const QStringList sans = {"Liberation Sans", "DejaVu Sans", "Sans Serif"};
  for (const char* face : {"MS Sans Serif", "Microsoft Sans Serif", "MS Shell Dlg", "MS Shell Dlg 2",
                           "Arial", "Tahoma", "Verdana", "Segoe UI", "Helvetica", "Small Fonts",
                           "System", "Trebuchet MS"}) {
    QFont::insertSubstitutions(face, sans);
  }
  const QStringList serif = {"Liberation Serif", "DejaVu Serif", "Serif"};
  for (const char* face : {"Times New Roman", "MS Serif", "Georgia", "Book Antiqua"}) {
    QFont::insertSubstitutions(face, serif);
  }
  const QStringList mono = {"Liberation Mono", "DejaVu Sans Mono", "Monospace"};
  for (const char* face : {"Courier New", "Courier", "Lucida Console", "Fixedsys", "Terminal"}) {
    QFont::insertSubstitutions(face, mono);
  }
}

// Different widgets paint their text with different roles: labels use WindowText, edit fields Text
// and buttons ButtonText. Setting all three lets one function serve them all.
void SetFontColor(QWidget* w, const QColor& c) {
  QPalette pal = w->palette();
  pal.setColor(QPalette::WindowText, c);
  pal.setColor(QPalette::Text, c);
  pal.setColor(QPalette::ButtonText, c);
  w->setPalette(pal);
}

// Window is the background of plain widgets and Base that of text fields, so both are set.
void SetBackColor(QWidget* w, const QColor& c) {
  QPalette pal = w->palette();
  pal.setColor(QPalette::Window, c);
  pal.setColor(QPalette::Base, c);
  w->setPalette(pal);
  auto* label = qobject_cast<FormLabel*>(w);
  // A transparent label keeps the colour in its palette but is not filled. If Transparent turns
  // out False later in the text, SetLabelProperty finds the colour there and turns filling on, so
  // the two properties may come in either order.
  w->setAutoFillBackground(!label || !label->Transparent);
}

// Font.* properties, shared by every class.
bool SetFontProperty(QWidget* w, const FormProperty& p, FormBuildContext& ctx) {
  if (!StartsWithText(p.name, "Font.")) return false;
  std::string sub = p.name.substr(5);
  // Starts from the widget's present font and changes one aspect, so Font.Name, Font.Height and
  // Font.Style add up over successive calls.
  QFont f = w->font();
  if (SameText(sub, "Name")) {
    f.setFamily(FormString(p.value));
    f.setStyleHint(QFont::SansSerif);
  } else if (SameText(sub, "Height")) {
    int64_t h = Int(p);
    // A negative height is the character height in pixels; a positive one includes the
    // internal leading, about a fifth of it.
    int px = h < 0 ? int(-h) : int(h * 4 / 5);
    // Height -11 gives 11 pixels and 15 gives 15 * 4 / 5 = 12, both before scaling. The lower
    // bound of 1 is there because Qt rejects a pixel size of zero or less.
    f.setPixelSize(std::max(1, ctx.Scaled(px)));
  } else if (SameText(sub, "Size")) {
    // Points are not passed through Scaled: Qt already converts them with the screen's resolution,
    // so scaling here would enlarge the text twice. Pixel and point size replace each other, so
    // the later of Height and Size wins.
    f.setPointSize(std::max<int64_t>(1, std::abs(Int(p))));
  } else if (SameText(sub, "Style")) {
    if (p.value.kind != FormValue::Kind::Set) BadValue(p);
    // The set states the whole style, so flags left out are switched off. An empty set therefore
    // undoes a bold font inherited from the parent.
    f.setBold(false);
    f.setItalic(false);
    f.setUnderline(false);
    f.setStrikeOut(false);
    for (const auto& e : p.value.elements) {
      if (SameText(e, "fsBold")) f.setBold(true);
      else if (SameText(e, "fsItalic")) f.setItalic(true);
      else if (SameText(e, "fsUnderline")) f.setUnderline(true);
      else if (SameText(e, "fsStrikeOut")) f.setStrikeOut(true);
    }
  } else if (SameText(sub, "Color")) {
    // Colour lives in the palette, not in the QFont, so this branch returns before setFont.
    SetFontColor(w, FormColor(p.value));
    return true;
  } else if (SameText(sub, "Charset") || SameText(sub, "Pitch") || SameText(sub, "Quality")) {
    // Character sets choose how strings are read (before the properties are applied); pitch
    // and quality have no meaning for these fonts.
    return true;
  } else {
    return false;
  }
  w->setFont(f);
  return true;
}

// Properties every control has.
bool SetCommonProperty(QWidget* w, const FormProperty& p, FormBuildContext& ctx) {
  // Fonts go first because their names share a prefix; an unknown Font.* name comes back false,
  // matches nothing below and ends as an unknown property.
  if (SetFontProperty(w, p, ctx)) return true;
  // Pages of a page control are placed by the page control.
  bool page = qobject_cast<QStackedWidget*>(w->parentWidget()) != nullptr;
  if (Is(p, "Left")) {
    // Position and size are changed one number at a time, keeping the other, so Left, Top, Width
    // and Height may arrive in any order. On a page the number is ignored and the property still
    // counts as handled.
    if (!page) w->move(ctx.Scaled(Int(p)), w->y());
  } else if (Is(p, "Top")) {
    if (!page) w->move(w->x(), ctx.Scaled(Int(p)));
  } else if (Is(p, "Width") || Is(p, "ClientWidth")) {
    if (!page) w->resize(std::max(0, ctx.Scaled(Int(p))), w->height());
  } else if (Is(p, "Height") || Is(p, "ClientHeight")) {
    if (!page) w->resize(w->width(), std::max(0, ctx.Scaled(Int(p))));
  } else if (Is(p, "Align")) {
    // Stores the index, which has the same values as the Align enumeration. No geometry changes
    // yet; that waits for the container's next resize or for the child being shown or hidden.
    w->setProperty(kAlignProp, Enum(p, {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient", "alCustom"}));
  } else if (Is(p, "Color")) {
    QColor c = FormColor(p.value);
    // clNone, clDefault and unknown names give an invalid colour and leave the background as it
    // was.
    if (c.isValid()) SetBackColor(w, c);
  } else if (Is(p, "ParentColor")) {
    if (Bool(p)) {
      // Take the parent's colour again: drop the explicit background roles.
      QPalette pal = w->palette();
      if (QWidget* parent = w->parentWidget()) {
        pal.setColor(QPalette::Window, parent->palette().color(QPalette::Window));
      }
      w->setPalette(pal);
    }
  } else if (Is(p, "Cursor")) {
    // The value may be a number such as -21 or a name such as crHandPoint; both lead to the same
    // code. Only an unknown name is an error, while an unknown number shows an arrow.
    int64_t code = 0;
    if (p.value.kind == FormValue::Kind::Integer) {
      code = p.value.integer;
    } else {
      bool found = false;
      for (const auto& [name, value] : kCursorNames) {
        if (p.value.IsIdent(name)) {
          code = value;
          found = true;
        }
      }
      if (!found) BadValue(p);
    }
    // Without a cursor of its own the widget shows its parent's, which is what the default code
    // means.
    if (code == 0) w->unsetCursor();
    else w->setCursor(CursorShapeOf(code));
  } else if (Is(p, "Hint")) {
    w->setProperty(kHintProp, FormString(p.value));
  } else if (Is(p, "ShowHint")) {
    w->setProperty(kShowHintProp, Bool(p));
  } else if (Is(p, "Visible")) {
    // True needs no action, as a child that was not hidden appears with its parent. The explicit
    // hide() is also what makes AlignChildren leave the child out.
    if (!Bool(p)) w->hide();
  } else if (Is(p, "Enabled")) {
    w->setEnabled(Bool(p));
  } else if (Is(p, "TabOrder")) {
    // The number is only kept here; siblings built later may come earlier in the order, so
    // SetTabOrders links them at the end.
    w->setProperty(kTabOrderProp, qlonglong(Int(p)));
  } else if (Is(p, "TabStop")) {
    // True leaves the focus policy that the widget class chose, so a label does not become a tab
    // stop by it.
    if (!Bool(p)) w->setFocusPolicy(Qt::NoFocus);
  } else if (Is(p, "Tag")) {
    w->setProperty(kTagProp, qlonglong(Int(p)));
  } else {
    return false;
  }
  return true;
}

// Lines the designer writes for every control that change nothing visible here.
bool IsQuietProperty(const std::string& name) {
  // Consulted only after the class setters and SetCommonProperty have declined the name. AutoSize,
  // Layout and Default can therefore stand here and still be obeyed by a class whose setter takes
  // them.
  static const char* const names[] = {
      "ParentFont", "ParentShowHint", "ParentCtl3D", "Ctl3D", "ParentBiDiMode", "BiDiMode",
      "Anchors", "DragCursor", "DragKind", "DragMode", "HelpContext", "HelpKeyword",
      "HelpType", "DockSite", "UseDockManager", "FullRepaint", "Locked", "ImeMode", "ImeName",
      "AutoSelect", "OldCreateOrder", "Scaled", "DesignSize", "AlignWithMargins",
      "ShowAccelChar", "FocusControl", "ModalResult", "Default", "Cancel", "Spacing",
      "Margin", "IncrementalDisplay", "KeyPreview", "Position", "WindowState", "AutoScroll",
      "Menu", "Icon.Data", "HotTrack", "MultiLine", "TabHeight", "TabWidth", "ImageIndex",
      "Tabs.Strings", "Tabs", "ParentBackground", "DoubleBuffered", "PopupMenu", "Images",
      "ScrollOpposite", "OwnerDraw", "RaggedRight", "Pen.Mode", "HideSelection",
      "OEMConvert", "CharCase", "Layout", "Kind", "Ctl3d", "PixelsPerInch", "TextHeight",
      "AutoSize", "DefaultMonitor", "PrintScale", "LCLVersion", "DesignLeft", "DesignTop",
      "DesignTimePPI", "DefaultCaption"};
  for (const char* n : names) {
    if (SameText(name, n)) return true;
  }
  // The length test requires something after the prefix, so the bare word "Constraints." would
  // still be reported. The same holds for the prefixes below.
  if (name.size() > 12 && StartsWithText(name, "Constraints.")) return true;
  if (name.size() > 8 && StartsWithText(name, "Explicit")) return true;
  if (name.size() > 8 && StartsWithText(name, "Margins.")) return true;
  // Lazarus layout lines: automatic spacing of children and borders around a control.
  if (name.size() > 12 && StartsWithText(name, "ChildSizing.")) return true;
  if (name.size() > 14 && StartsWithText(name, "BorderSpacing.")) return true;
  // Lazarus anchors to siblings, and the scroll bar ranges of scrolling containers.
  if (name.size() > 10 && StartsWithText(name, "AnchorSide")) return true;
  if (name.size() > 14 && (StartsWithText(name, "HorzScrollBar.") || StartsWithText(name, "VertScrollBar."))) return true;
  return false;
}

// Realigns a container when it is resized, and when one of its aligned children is shown or
// hidden.
class AlignWatcher : public QObject {
 public:
  using QObject::QObject;
  // One filter serves all widgets and is owned by the application object, so a QApplication must
  // exist before the first call.
  static AlignWatcher* Instance() {
    static AlignWatcher* w = new AlignWatcher(qApp);
    return w;
  }

 protected:
  // Moving children with setGeometry can resize containers inside them; their own Resize events
  // come back here and carry the alignment down the tree.
  bool eventFilter(QObject* o, QEvent* e) override {
    auto* w = qobject_cast<QWidget*>(o);
    if (!w) return false;
    if (e->type() == QEvent::Resize) {
      AlignChildren(w);
    } else if ((e->type() == QEvent::ShowToParent || e->type() == QEvent::HideToParent) &&
               w->property(kAlignProp).toInt() != alNone && w->parentWidget()) {
      AlignChildren(w->parentWidget());
    }
    // The event is never consumed, so the widget still handles its own resize, show and hide.
    return false;
  }
};

// The standard classes.

bool SetRootProperty(QWidget* w, const FormProperty& p, FormBuildContext& ctx) {
  // The cast holds because this setter belongs to TfmCVConfigWindow, whose widgets are FormWindow
  // objects. Sizes are recorded in the window's fields rather than applied with resize().
  auto* form = static_cast<FormWindow*>(w);
  if (Is(p, "Caption")) form->setWindowTitle(FormString(p.value));
  else if (Is(p, "Width")) form->DesignWidth = ctx.Scaled(Int(p));
  else if (Is(p, "Height")) form->DesignHeight = ctx.Scaled(Int(p));
  else if (Is(p, "ClientWidth")) form->DesignClientWidth = ctx.Scaled(Int(p));
  else if (Is(p, "ClientHeight")) form->DesignClientHeight = ctx.Scaled(Int(p));
  else if (Is(p, "Left") || Is(p, "Top")) {}  // windows open centred
  else if (Is(p, "Sizeable")) form->Sizeable = Bool(p);
  else if (Is(p, "NoFrame")) form->NoFrame = Bool(p);
  else if (Is(p, "MaximizeButton")) form->MaximizeButton = Bool(p);
  else if (Is(p, "MinimizeButton")) form->MinimizeButton = Bool(p);
  else if (Is(p, "ShowButtons")) form->ShowButtons = Bool(p);
  else if (Is(p, "MaximizeOnShow")) form->MaximizeOnShow = Bool(p);
  else if (Is(p, "Color")) {
    QColor c = FormColor(p.value);
    if (c.isValid()) SetBackColor(w, c);
  } else if (Is(p, "ActiveControl")) {
    std::string name = p.value.text;
    // The named control is a child, and children are built after the root's properties, so the
    // lookup has to wait. The context is captured by reference; BuildFormFromTree runs the
    // deferred actions while it is still alive.
    ctx.deferred.push_back([form, name, &ctx] { form->ActiveControl = ctx.FindComponent(name); });
  } else {
    return false;
  }
  return true;
}

bool SetLabelProperty(QWidget* w, const FormProperty& p, FormBuildContext&) {
  auto* l = static_cast<FormLabel*>(w);
  if (Is(p, "Caption")) {
    l->setText(StripAccelerator(FormString(p.value)));
  } else if (Is(p, "Alignment")) {
    int a = Enum(p, {"taLeftJustify", "taRightJustify", "taCenter"});
    Qt::Alignment h = a == 0 ? Qt::AlignLeft : a == 1 ? Qt::AlignRight : Qt::AlignHCenter;
    // Horizontal and vertical alignment share one value in Qt but are two properties in the form,
    // so the other half is masked in and kept. Layout below does the same the other way round.
    l->setAlignment(h | (l->alignment() & Qt::AlignVertical_Mask));
  } else if (Is(p, "Layout")) {
    int a = Enum(p, {"tlTop", "tlCenter", "tlBottom"});
    Qt::Alignment v = a == 0 ? Qt::AlignTop : a == 1 ? Qt::AlignVCenter : Qt::AlignBottom;
    l->setAlignment(v | (l->alignment() & Qt::AlignHorizontal_Mask));
  } else if (Is(p, "WordWrap")) {
    l->setWordWrap(Bool(p));
  } else if (Is(p, "AutoSize")) {
    l->AutoSize = Bool(p);
  } else if (Is(p, "Transparent")) {
    l->Transparent = Bool(p);
    // Turns filling on only if a background was set explicitly; a label without its own Color goes
    // on showing its parent.
    l->setAutoFillBackground(!l->Transparent && l->palette().isBrushSet(QPalette::Active, QPalette::Window));
  } else {
    return false;
  }
  return true;
}

FormPanel::Bevel PanelBevel(const FormProperty& p) {
  // The index is cast straight to the enumeration, so the name list must follow the order of
  // FormPanel::Bevel. Shape in SetShapeProperty and SetBevelProperty depends on its enumeration in
  // the same way.
  return FormPanel::Bevel(Enum(p, {"bvNone", "bvLowered", "bvRaised", "bvSpace"}));
}

bool SetPanelProperty(QWidget* w, const FormProperty& p, FormBuildContext&) {
  auto* panel = static_cast<FormPanel*>(w);
  if (Is(p, "Caption")) panel->Caption = FormString(p.value);
  else if (Is(p, "BevelInner")) panel->BevelInner = PanelBevel(p);
  else if (Is(p, "BevelOuter")) panel->BevelOuter = PanelBevel(p);
  else if (Is(p, "BevelWidth")) panel->BevelWidth = int(std::clamp<int64_t>(Int(p), 1, 100));
  else if (Is(p, "BorderWidth")) panel->BorderWidth = int(std::clamp<int64_t>(Int(p), 0, 100));
  else if (Is(p, "Alignment")) {
    int a = Enum(p, {"taLeftJustify", "taRightJustify", "taCenter"});
    panel->CaptionAlignment = Qt::AlignVCenter | (a == 0 ? Qt::AlignLeft : a == 1 ? Qt::AlignRight : Qt::AlignHCenter);
  } else return false;
  // The fields are plain data that do not repaint by themselves, so one update() follows whichever
  // was set.
  panel->update();
  return true;
}

bool SetImageProperty(QWidget* w, const FormProperty& p, FormBuildContext&) {
  auto* img = static_cast<FormImage*>(w);
  if (Is(p, "Picture.Data")) {
    if (p.value.kind != FormValue::Kind::Binary) BadValue(p);
    try {
      img->SetPicture(DecodeFormPicture(p.value.bytes));
    } catch (const FormTextError&) {
      // An error that already has its line passes unchanged. Others are wrapped below, because
      // Guarded collects FormTextError alone and a decoding error of another type would end the
      // whole build.
      throw;
    } catch (const std::exception& e) {
      throw FormTextError(p.line, std::string("Picture.Data: ") + e.what());
    }
    return true;
  }
  if (Is(p, "AutoSize")) {
    img->AutoSize = Bool(p);
    // Resizes at once if the picture is already there; without one there is no size to take.
    if (img->AutoSize && !img->Picture().isNull()) img->resize(img->Picture().size());
  } else if (Is(p, "Center")) img->Center = Bool(p);
  else if (Is(p, "Stretch")) img->Stretch = Bool(p);
  else if (Is(p, "Proportional")) img->Proportional = Bool(p);
  else if (Is(p, "Transparent")) img->Transparent = Bool(p);
  else return false;
  img->update();
  return true;
}

bool SetBitBtnProperty(QWidget* w, const FormProperty& p, FormBuildContext&) {
  auto* b = static_cast<FormBitBtn*>(w);
  if (Is(p, "Glyph.Data")) {
    if (p.value.kind != FormValue::Kind::Binary) BadValue(p);
    try {
      b->SetGlyph(DecodeFormBitmap(p.value.bytes));
    } catch (const std::exception& e) {
      throw FormTextError(p.line, std::string("Glyph.Data: ") + e.what());
    }
  } else if (Is(p, "NumGlyphs")) {
    // The count is limited to 1 through 4, so a wrong number in the form cannot ask for no glyph
    // or for an endless row of them.
    b->SetNumGlyphs(int(std::clamp<int64_t>(Int(p), 1, 4)));
  } else {
    return false;
  }
  return true;
}

bool SetButtonProperty(QWidget* w, const FormProperty& p, FormBuildContext&) {
  auto* b = static_cast<QAbstractButton*>(w);
  if (Is(p, "Caption")) b->setText(FormString(p.value));
  else if (Is(p, "Checked") && b->isCheckable()) b->setChecked(Bool(p));
  else if (Is(p, "State") && b->isCheckable()) b->setChecked(Enum(p, {"cbUnchecked", "cbChecked", "cbGrayed"}) == 1);
  else if (Is(p, "Alignment") && b->isCheckable()) {
    // The check box sits on the right of its text with taLeftJustify.
    b->setLayoutDirection(Enum(p, {"taLeftJustify", "taRightJustify", "taCenter"}) == 0 ? Qt::RightToLeft : Qt::LeftToRight);
  } else if (Is(p, "WordWrap")) {
    Bool(p);  // FIXME: Qt buttons do not wrap their text.
  } else return false;
  return true;
}

bool SetEditProperty(QWidget* w, const FormProperty& p, FormBuildContext&) {
  auto* e = static_cast<QLineEdit*>(w);
  if (Is(p, "Text")) e->setText(FormString(p.value));
  else if (Is(p, "ReadOnly")) e->setReadOnly(Bool(p));
  else if (Is(p, "MaxLength")) e->setMaxLength(Int(p) > 0 ? int(std::min<int64_t>(Int(p), 32767)) : 32767);
  else if (Is(p, "PasswordChar")) e->setEchoMode(FormString(p.value) == QString(QChar(0)) || FormString(p.value).isEmpty() ? QLineEdit::Normal : QLineEdit::Password);
  else if (Is(p, "BorderStyle")) e->setFrame(Enum(p, {"bsNone", "bsSingle"}) == 1);
  else return false;
  return true;
}

bool SetMemoProperty(QWidget* w, const FormProperty& p, FormBuildContext&) {
  auto* m = static_cast<QPlainTextEdit*>(w);
  if (Is(p, "Lines.Strings")) {
    if (p.value.kind != FormValue::Kind::List) BadValue(p);
    QStringList lines;
    for (const FormValue& v : p.value.list) lines << FormString(v);
    m->setPlainText(lines.join('\n'));
  } else if (Is(p, "Text")) {
    // QPlainTextEdit separates blocks at a line feed, so the pair is reduced to one character
    // first.
    m->setPlainText(FormString(p.value).replace("\r\n", "\n"));
  } else if (Is(p, "WordWrap")) {
    m->setLineWrapMode(Bool(p) ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
  } else if (Is(p, "ReadOnly")) {
    m->setReadOnly(Bool(p));
  } else if (Is(p, "ScrollBars")) {
    // The Lazarus values ssAuto* show a bar only when the text needs it.
    int s = Enum(p, {"ssNone", "ssHorizontal", "ssVertical", "ssBoth", "ssAutoHorizontal",
                     "ssAutoVertical", "ssAutoBoth"});
    const Qt::ScrollBarPolicy on = s >= 4 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOn;
    // Bit 1 stands for the horizontal bar and bit 2 for the vertical one. The automatic values sit
    // three higher: ssAutoVertical is 5, becomes 2, and gives a vertical bar when needed and no
    // horizontal one.
    const int bars = s >= 4 ? s - 3 : s;
    m->setHorizontalScrollBarPolicy((bars & 1) ? on : Qt::ScrollBarAlwaysOff);
    m->setVerticalScrollBarPolicy((bars & 2) ? on : Qt::ScrollBarAlwaysOff);
  } else if (Is(p, "BorderStyle")) {
    m->setFrameShape(Enum(p, {"bsNone", "bsSingle"}) == 1 ? QFrame::StyledPanel : QFrame::NoFrame);
  } else if (Is(p, "Alignment")) {
    int a = Enum(p, {"taLeftJustify", "taRightJustify", "taCenter"});
    // defaultTextOption() returns a copy, so it is changed and written back; starting from the
    // present option keeps its other settings, such as wrapping.
    QTextOption o = m->document()->defaultTextOption();
    o.setAlignment(a == 0 ? Qt::AlignLeft : a == 1 ? Qt::AlignRight : Qt::AlignHCenter);
    m->document()->setDefaultTextOption(o);
  } else if (Is(p, "MaxLength")) {
    Int(p);  // FIXME: the memo does not limit its length.
  } else return false;
  return true;
}

Qt::BrushStyle BrushStyleOf(const FormProperty& p) {
  static const Qt::BrushStyle styles[] = {Qt::SolidPattern, Qt::NoBrush, Qt::HorPattern,
      Qt::VerPattern, Qt::FDiagPattern, Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
  // Table and name list are matched by position, and Enum throws on an unknown name, so the index
  // stays in range. PenStyleOf works alike, with psInsideFrame drawn as an ordinary solid line.
  return styles[Enum(p, {"bsSolid", "bsClear", "bsHorizontal", "bsVertical", "bsFDiagonal",
                         "bsBDiagonal", "bsCross", "bsDiagCross"})];
}

Qt::PenStyle PenStyleOf(const FormProperty& p) {
  static const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine,
      Qt::DashDotLine, Qt::DashDotDotLine, Qt::NoPen, Qt::SolidLine};
  return styles[Enum(p, {"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear", "psInsideFrame"})];
}

bool SetShapeProperty(QWidget* w, const FormProperty& p, FormBuildContext&) {
  auto* s = static_cast<FormShape*>(w);
  if (Is(p, "Shape")) s->Shape = FormShape::Kind(Enum(p, {"stRectangle", "stSquare", "stRoundRect", "stRoundSquare", "stEllipse", "stCircle"}));
  else if (Is(p, "Brush.Color")) s->Brush.setColor(FormColor(p.value));
  else if (Is(p, "Brush.Style")) s->Brush.setStyle(BrushStyleOf(p));
  else if (Is(p, "Pen.Color")) s->Pen.setColor(FormColor(p.value));
  else if (Is(p, "Pen.Width")) s->Pen.setWidth(int(std::clamp<int64_t>(Int(p), 0, 1000)));
  else if (Is(p, "Pen.Style")) s->Pen.setStyle(PenStyleOf(p));
  else return false;
  s->update();
  return true;
}

bool SetBevelProperty(QWidget* w, const FormProperty& p, FormBuildContext&) {
  auto* b = static_cast<FormBevel*>(w);
  if (Is(p, "Shape")) b->Shape = FormBevel::Kind(Enum(p, {"bsBox", "bsFrame", "bsTopLine", "bsBottomLine", "bsLeftLine", "bsRightLine", "bsSpacer"}));
  else if (Is(p, "Style")) b->Raised = Enum(p, {"bsLowered", "bsRaised"}) == 1;
  else return false;
  b->update();
  return true;
}

bool SetPageControlProperty(QWidget* w, const FormProperty& p, FormBuildContext& ctx) {
  auto* t = static_cast<QTabWidget*>(w);
  if (Is(p, "TabPosition")) {
    static const QTabWidget::TabPosition pos[] = {QTabWidget::North, QTabWidget::South, QTabWidget::West, QTabWidget::East};
    t->setTabPosition(pos[Enum(p, {"tpTop", "tpBottom", "tpLeft", "tpRight"})]);
  } else if (Is(p, "Style")) {
    // Button styles draw the tabs without the page frame.
    t->setDocumentMode(Enum(p, {"tsTabs", "tsButtons", "tsFlatButtons"}) != 0);
  } else if (Is(p, "ActivePage")) {
    std::string name = p.value.text;
    // The pages do not exist yet when the page control's own properties are applied. The indexOf()
    // test makes sure that the named component is a page of this very control before it is
    // selected.
    ctx.deferred.push_back([t, name, &ctx] {
      if (QWidget* page = ctx.FindComponent(name)) {
        if (t->indexOf(page) >= 0) t->setCurrentWidget(page);
      }
    });
  } else if (Is(p, "TabIndex")) {
    t->setCurrentIndex(int(Int(p)));
  } else return false;
  return true;
}

// Climbs two levels, since QTabWidget keeps its pages in an inner QStackedWidget. Gives null when
// the widget is not a page, and SetTabSheetProperty then accepts the property without effect.
QTabWidget* PageControlOf(QWidget* page) {
  // A page's parent is the page control's stack.
  QWidget* stack = page->parentWidget();
  return stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
}

bool SetTabSheetProperty(QWidget* w, const FormProperty& p, FormBuildContext&) {
  QTabWidget* t = PageControlOf(w);
  if (Is(p, "Caption")) {
    // Title and visibility belong to the tab bar, not to the page widget, so they go through the
    // page's index.
    if (t) t->setTabText(t->indexOf(w), FormString(p.value));
  } else if (Is(p, "TabVisible")) {
    if (t) t->setTabVisible(t->indexOf(w), Bool(p));
  } else if (Is(p, "PageIndex")) {
    Int(p);  // pages keep text order
  } else return false;
  return true;
}

// Hint, ShowHint (inherited from the parent unless set), label sizes: settled once all of an
// object's properties are in.
void FinishObject(QWidget* w) {
  if (!w->property(kShowHintProp).isValid() && w->parentWidget()) {
    QVariant inherited = w->parentWidget()->property(kShowHintProp);
    // The inherited value is written onto the widget itself, so its own children can read it in
    // turn; this works because BuildChildren finishes a parent before it goes into its children.
    if (inherited.isValid()) w->setProperty(kShowHintProp, inherited);
  }
  QString hint = w->property(kHintProp).toString();
  if (w->property(kShowHintProp).toBool() && !hint.isEmpty()) {
    // A hint may hold a short and a long text divided by "|": "Save|Saves the file" shows "Save".
    w->setToolTip(hint.section('|', 0, 0));
  }
  if (auto* label = qobject_cast<FormLabel*>(w)) {
    // An aligned label gets its size from AlignChildren, so fitting it to its text is left to
    // labels placed by hand.
    if (label->property(kAlignProp).toInt() == alNone) label->AdjustToText();
  }
  if (w->property(kAlignProp).toInt() != alNone) {
    // The child is watched for being shown or hidden, the parent for being resized. Qt keeps a
    // filter once per object even when it is installed again, so several aligned children do not
    // cause several passes.
    w->installEventFilter(AlignWatcher::Instance());
    if (QWidget* parent = w->parentWidget()) parent->installEventFilter(AlignWatcher::Instance());
  }
}

// Links siblings pairwise in ascending TabOrder: numbers 2, 0, 1 give the chain 0 to 1 to 2. Equal
// numbers keep their order among the children, thanks to the stable sort.
void SetTabOrders(QWidget* parent) {
  std::vector<std::pair<qlonglong, QWidget*>> order;
  for (QObject* o : parent->children()) {
    auto* c = qobject_cast<QWidget*>(o);
    if (!c) continue;
    QVariant v = c->property(kTabOrderProp);
    if (v.isValid()) order.emplace_back(v.toLongLong(), c);
    // Goes into children that have no TabOrder too; the pages of a page control sit below Qt's own
    // inner widgets and are reached that way.
    SetTabOrders(c);
  }
  std::stable_sort(order.begin(), order.end(), [](auto& a, auto& b) { return a.first < b.first; });
  for (size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1].second, order[i].second);
}

// The code page of an object's strings: its own font's character set; without one, the
// parent's when it takes the parent's font (the default), else the default code page.
int CodePageOf(const FormObject& obj, int parentCodePage) {
  if (const FormProperty* charset = obj.Find("Font.Charset")) {
    const int page = CodePageOfCharset(charset->value);
    // A character set without a code page of its own gives 0 and is read with the default, not
    // with the parent's page.
    return page != 0 ? page : kFormDefaultCodePage;
  }
  if (const FormProperty* parentFont = obj.Find("ParentFont")) {
    if (parentFont->value.IsIdent("False")) return kFormDefaultCodePage;
  }
  return parentCodePage;
}

// A property whose value is a colour ("Color", "Font.Color", "Brush.Color", ...), not a flag
// about one ("ParentColor").
bool IsColorProperty(const std::string& name) {
  // The length test comes first because size() - 5 would wrap around for a shorter name.
  if (name.size() < 5 || !SameText(std::string_view(name).substr(name.size() - 5), "Color")) return false;
  const size_t dot = name.rfind('.');
  // The prefix is tested on the part after the last dot. "Brush.Color" leaves "Color" and passes;
  // "ParentColor" has no dot, is tested whole and is refused.
  return !StartsWithText(std::string_view(name).substr(dot == std::string::npos ? 0 : dot + 1), "Parent");
}

// Runs fn; with diagnostics that keep going, a FormTextError becomes a collected error and
// false is returned, otherwise it propagates.
template <typename Fn>
bool Guarded(FormBuildContext& ctx, Fn&& fn) {
  // Without diagnostics the build is strict and stops at the first error. Exceptions other than
  // FormTextError leave this function in both modes, and whatever fn did before it threw stays
  // done.
  if (!ctx.diagnostics || !ctx.diagnostics->keepGoing) {
    fn();
    return true;
  }
  try {
    fn();
    return true;
  } catch (const FormTextError& e) {
    ctx.diagnostics->items.push_back({e.Line(), true, e.Message()});
    return false;
  }
}

void ApplyProperties(QWidget* w, const FormObject& obj, const FormClassInfo& info, FormBuildContext& ctx) {
  ctx.objectName = obj.name;
  for (const FormProperty& written : obj.properties) {
    // Strings are read in the code page of the object's font.
    FormProperty p = written;
    if (ctx.codePage != kFormDefaultCodePage) p.value = written.value.InCodePage(ctx.codePage);
    // Guarding one property at a time means a bad value costs that property and no more; the next
    // one is still applied.
    Guarded(ctx, [&] {
      bool handled = false;
      // Asks the class first, then its bases, and stops at the first setter that returns true. For
      // a TBitBtn, Glyph.Data is taken by its own setter, Caption by that of TButton, and Left by
      // neither, so it goes on to SetCommonProperty. True means the name is known, even if the
      // value had no effect.
      for (const FormClassInfo* c = &info; c && !handled; c = c->baseName.empty() ? nullptr : FindFormClass(c->baseName)) {
        if (c->setProperty) handled = c->setProperty(w, p, ctx);
      }
      if (!handled) handled = SetCommonProperty(w, p, ctx);
      if (!handled && !IsQuietProperty(p.name)) {
        ctx.Warn(p.line, (obj.name.empty() ? obj.className : obj.name) + ": unknown property " + p.name);
      } else if (handled && IsColorProperty(p.name) && p.value.kind == FormValue::Kind::Identifier &&
                 !IsKnownColorName(p.value.text)) {
        ctx.Warn(p.line, (obj.name.empty() ? obj.className : obj.name) + ": unknown colour " + p.value.text +
                             " in " + p.name);
      }
    });
  }
}

const FormClassInfo& ClassOf(const FormObject& obj) {
  // The root is looked up outside Guarded, so an unknown root class ends the build even with
  // diagnostics that keep going. For a child it costs that child and what it contains.
  const FormClassInfo* info = FindFormClass(obj.className);
  if (!info) throw FormTextError(obj.line, "Class " + obj.className + " not found");
  return *info;
}

void BuildChildren(const FormObject& obj, QWidget* parent, FormBuildContext& ctx) {
  // Remembered so it can be restored after each child; otherwise a character set on one control
  // would also govern the siblings after it.
  const int parentCodePage = ctx.codePage;
  for (const auto& child : obj.children) {
    QWidget* w = nullptr;
    const FormClassInfo* info = nullptr;
    // An object that cannot be made is left out with its children when the build goes on.
    if (!Guarded(ctx, [&] {
          info = &ClassOf(*child);
          // A window class makes a top-level window and ignores the parent, so it is refused
          // before its factory runs.
          if (FormClassInheritsFrom(info->name, "TfmCVConfigWindow")) {
            throw FormTextError(child->line, "Class " + child->className + " cannot be placed on a form");
          }
          w = info->create(parent);
          // A factory may decline a parent by returning null, as TTabSheet does outside a page
          // control.
          if (!w) throw FormTextError(child->line, "Class " + child->className + " cannot be placed here");
        })) {
      continue;
    }
    w->setObjectName(QString::fromStdString(child->name));
    // Stores the registry's spelling of the class, so later comparisons do not depend on the
    // letter case used in the form.
    w->setProperty(kClassProp, QString::fromStdString(info->name));
    ctx.root->Components.push_back(w);
    ctx.codePage = CodePageOf(*child, parentCodePage);
    // The order matters: CodePageOf must come before the strings are read, FinishObject needs all
    // properties, and the children take hint settings and code page from the finished parent.
    ApplyProperties(w, *child, *info, ctx);
    FinishObject(w);
    BuildChildren(*child, w, ctx);
    ctx.codePage = parentCodePage;
  }
}

}  // namespace

int FormDiagnostics::Errors() const {
  return int(std::count_if(items.begin(), items.end(), [](const FormDiagnostic& d) { return d.error; }));
}

// Whatever is not marked as an error counts as a warning.
int FormDiagnostics::Warnings() const { return int(items.size()) - Errors(); }

void FormBuildContext::Warn(int line, const std::string& message) {
  if (diagnostics) {
    diagnostics->items.push_back({line, false, message});
  } else {
    std::cerr << "Warning: line " << line << ": " << message << "\n";
  }
}

int FormBuildContext::Scaled(int64_t v) const {
  // The clamp keeps absurd numbers from overflowing the int on the way back. Rounding is to the
  // nearest pixel: 7 at a scale of 1.25 is 8.75 and becomes 9.
  double s = double(std::clamp<int64_t>(v, -1000000, 1000000)) * scale;
  return int(std::lround(s));
}

QWidget* FormBuildContext::FindComponent(const std::string& name) const {
  return root ? root->FindComponent(name) : nullptr;
}

// The factory must make a widget that the setters of the base classes can handle, because those
// cast to their own type without a check. A TBitBtn, for instance, must be a QAbstractButton for
// TButton's setter.
void RegisterFormClass(const std::string& className, const std::string& baseClassName,
                       FormWidgetFactory create, FormPropertySetter setProperty) {
  assert(baseClassName.empty() || FindFormClass(baseClassName));
  auto& reg = Registry();
  for (auto& c : reg) {
    if (SameText(c.name, className)) {
      // Registering a name again replaces the entry in place, so repeated registration leaves no
      // duplicates and a class can be swapped for another implementation. Names are compared
      // without regard to case.
      c = {className, baseClassName, std::move(create), std::move(setProperty)};
      return;
    }
  }
  reg.push_back({className, baseClassName, std::move(create), std::move(setProperty)});
}

// The pointer goes into the registry's vector, so it holds only until a new class is added. Do not
// keep it across a call to RegisterFormClass.
const FormClassInfo* FindFormClass(const std::string& className) {
  for (const auto& c : Registry()) {
    if (SameText(c.name, className)) return &c;
  }
  return nullptr;
}

bool FormClassInheritsFrom(const std::string& className, const std::string& baseName) {
  const FormClassInfo* c = FindFormClass(className);
  // A class counts as inheriting from itself. The limit of 32 steps ends the walk if base names
  // form a circle, and an unknown class gives false.
  for (int depth = 0; c && depth < 32; ++depth) {
    if (SameText(c->name, baseName)) return true;
    if (c->baseName.empty()) return false;
    c = FindFormClass(c->baseName);
  }
  return false;
}

// Gives an empty string for a widget that was not built from a form; FormTagOf likewise gives 0
// when no Tag was set.
std::string FormClassOf(const QWidget* w) { return w->property(kClassProp).toString().toStdString(); }
int64_t FormTagOf(const QWidget* w) { return w->property(kTagProp).toLongLong(); }

void RegisterStandardFormClasses() {
  // BuildFormFromTree calls this for each form. Without the flag, a repeat would overwrite a
  // standard class that had been replaced in the meantime.
  static bool done = false;
  if (done) return;
  done = true;
  InstallFontSubstitutes();
  RegisterFormClass("TfmCVConfigWindow", "", [](QWidget*) -> QWidget* { return new FormWindow(); }, SetRootProperty);
  // A TForm inside a form is an ordinary child widget. It is filled explicitly, since a plain
  // QWidget otherwise lets its parent's background show through.
  RegisterFormClass("TForm", "", [](QWidget* p) -> QWidget* {
    auto* w = new QWidget(p);
    w->setAutoFillBackground(true);
    return w;
  }, nullptr);
  RegisterFormClass("TLabel", "", [](QWidget* p) -> QWidget* { return new FormLabel(p); }, SetLabelProperty);
  RegisterFormClass("TPanel", "", [](QWidget* p) -> QWidget* { return new FormPanel(p); }, SetPanelProperty);
  RegisterFormClass("TImage", "", [](QWidget* p) -> QWidget* { return new FormImage(p); }, SetImageProperty);
  RegisterFormClass("TButton", "", [](QWidget* p) -> QWidget* { return new QPushButton(p); }, SetButtonProperty);
  // TButton has to be registered before the two classes based on it, as the assertion in
  // RegisterFormClass expects.
  RegisterFormClass("TBitBtn", "TButton", [](QWidget* p) -> QWidget* { return new FormBitBtn(p); }, SetBitBtnProperty);
  RegisterFormClass("TCheckBox", "TButton", [](QWidget* p) -> QWidget* { return new QCheckBox(p); }, nullptr);
  RegisterFormClass("TEdit", "", [](QWidget* p) -> QWidget* {
    auto* e = new QLineEdit(p);
    e->setReadOnly(true);  // made editable when the window is shown
    return e;
  }, SetEditProperty);
  RegisterFormClass("TMemo", "", [](QWidget* p) -> QWidget* { return new QPlainTextEdit(p); }, SetMemoProperty);
  RegisterFormClass("TShape", "", [](QWidget* p) -> QWidget* { return new FormShape(p); }, SetShapeProperty);
  RegisterFormClass("TBevel", "", [](QWidget* p) -> QWidget* { return new FormBevel(p); }, SetBevelProperty);
  RegisterFormClass("TPageControl", "", [](QWidget* p) -> QWidget* { return new QTabWidget(p); }, SetPageControlProperty);
  RegisterFormClass("TTabSheet", "", [](QWidget* p) -> QWidget* {
    auto* tabs = qobject_cast<QTabWidget*>(p);
    if (!tabs) return nullptr;
    // The page is made without a parent because addTab() gives it one. Pages are appended, so
    // their order is that of the text, and the empty title is filled in by Caption.
    auto* page = new QWidget();
    tabs->addTab(page, QString());
    return page;
  }, SetTabSheetProperty);
}

// Unlike Bool above, this does not throw: any value other than True counts as false.
bool FormBool(const FormValue& v) { return v.IsIdent("True"); }

// Numbers are returned as decimal digits. Lists, sets and binary data have no text form and give a
// null string.
QString FormString(const FormValue& v) {
  if (v.kind == FormValue::Kind::String || v.kind == FormValue::Kind::Identifier) return ToQString(v.text);
  if (v.kind == FormValue::Kind::Integer) return QString::number(v.integer);
  return {};
}

QColor FormColor(const FormValue& v) {
  if (v.kind == FormValue::Kind::Integer) {
    uint32_t c = static_cast<uint32_t>(v.integer);
    // A top byte of 0x80 marks a system colour with its index in the low byte. The number
    // -2147483633 is 0x8000000F, so index 15, the button face.
    if ((c & 0xFF000000u) == 0x80000000u) return SystemColor(int(c & 0xFF));
    if (c == 0x1FFFFFFFu || c == 0x20000000u) return {};  // clNone, clDefault
    // Red is in the low byte: 255 is pure red and 16711680, or 0xFF0000, is pure blue. The top
    // byte plays no part any more.
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
  }
  if (v.kind == FormValue::Kind::Identifier) {
    for (const auto& nc : kColors) {
      if (v.IsIdent(nc.name)) return QColor(QRgb(nc.rgb));
    }
    for (size_t i = 0; i < std::size(kSystemColorNames); ++i) {
      if (v.IsIdent(kSystemColorNames[i])) return SystemColor(int(i));
    }
    for (const auto& [name, role] : kLaterSystemColors) {
      if (v.IsIdent(name)) return QApplication::palette().color(role);
    }
    // The web colours (clWebAliceBlue ... clWebYellowGreen, and IntraWeb's clWebBLACK) are the
    // named colours of the web.
    if (v.text.size() > 5 && StartsWithText(v.text, "clWeb")) {
      // "clWebAliceBlue" becomes "aliceblue", a name Qt knows. Names it does not know fall through
      // to the invalid colour.
      const QString web = QString::fromStdString(Lower(v.text.substr(5)));
      if (QColor::isValidColorName(web)) return QColor::fromString(web);
    }
  }
  return {};
}

bool IsKnownColorName(const std::string& name) {
  // These two are proper names although FormColor has no colour for them; without this test
  // ApplyProperties would warn about them.
  if (SameText(name, "clNone") || SameText(name, "clDefault")) return true;
  FormValue v;
  v.kind = FormValue::Kind::Identifier;
  v.text = name;
  return FormColor(v).isValid();
}

namespace {

QImage ToQImage(const Bitmap32& bmp) {
  if (bmp.Empty()) return {};
  // The QImage first only points into the bitmap's memory, which may be a temporary, as in
  // DecodeFormGraphic. copy() gives it pixels of its own.
  return QImage(reinterpret_cast<const uchar*>(bmp.Data()), bmp.Width(), bmp.Height(),
                qsizetype(bmp.Stride()), QImage::Format_RGB32).copy();
}

// The graphic's bytes: the toolkit writes a 32-bit length before bitmap and JPEG data; other
// graphics write their file directly.
std::span<const uint8_t> GraphicBytes(std::span<const uint8_t> data) {
  ByteStream in(data, "Picture data truncated");
  // The first four bytes count as a length only if they match what follows exactly: in ten bytes
  // they must say 6, and the last six are returned. Otherwise they belong to the file itself.
  if (data.size() >= 4 && in.U32() == data.size() - 4) return in.Bytes(in.Remaining());
  return data;
}

// Form pictures are drawn as stored, as the form designer showed them.
QImage DecodeFormGraphic(std::span<const uint8_t> bytes) {
  return ToQImage(DecodePicture(bytes, Orientation::AsStored));
}

}  // namespace

namespace {

constexpr uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool IsPngData(std::span<const uint8_t> bytes) {
  return bytes.size() >= sizeof(kPngSignature) && std::memcmp(bytes.data(), kPngSignature, sizeof(kPngSignature)) == 0;
}

// A PNG file with its alpha channel.
QImage DecodePng(std::span<const uint8_t> bytes) {
  QImage img = QImage::fromData(bytes.data(), int(std::min<size_t>(bytes.size(), INT32_MAX)), "PNG");
  if (img.isNull()) throw Error("Invalid PNG image");
  // Settles on two pixel formats, so callers meet either 32-bit with alpha or 32-bit without,
  // never a palette image.
  return img.convertToFormat(img.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

// Keeps the name of the graphic class in the image's text data, where IsBitmapGraphic looks for
// it. The key must be the same in both places.
QImage Tagged(QImage img, const std::string& cls) {
  if (!img.isNull()) img.setText(QStringLiteral("FormGraphic"), QString::fromStdString(cls));
  return img;
}

}  // namespace

bool IsBitmapGraphic(const QImage& picture) {
  return !picture.isNull() && picture.text(QStringLiteral("FormGraphic")) == QStringLiteral("TBitmap");
}

QImage DecodeFormBitmap(const std::vector<uint8_t>& data) {
  std::span<const uint8_t> all(data);
  // Tested on the whole data first, because a PNG written without a length would have its
  // signature taken for one.
  if (IsPngData(all)) return Tagged(DecodePng(all), "TPortableNetworkGraphic");
  ByteStream in(data, "Bitmap data too short");
  const uint32_t len = in.U32();
  if (len == 0) return {};
  // Data shorter than its stated length is an error, while bytes beyond it are ignored.
  if (len > in.Remaining()) throw Error("Bitmap data truncated");
  const std::span<const uint8_t> bytes = in.Bytes(len);
  if (IsPngData(bytes)) return Tagged(DecodePng(bytes), "TPortableNetworkGraphic");
  return Tagged(DecodeFormGraphic(bytes), "TBitmap");
}

QImage DecodeFormPicture(const std::vector<uint8_t>& data) {
  if (data.empty()) return {};
  ByteStream in(data, "Picture data truncated");
  // The data begins with one byte for the length of the class name, then the name, for example 7
  // and "TBitmap", then the graphic.
  const size_t nameLen = in.U8();
  if (nameLen == 0) return {};  // no graphic class: an empty picture
  const std::span<const uint8_t> name = in.Bytes(nameLen);
  const std::string cls(name.begin(), name.end());
  const std::span<const uint8_t> rest = in.Bytes(in.Remaining());
  // A graphic of length 0 is an empty picture, whatever its class. It must be caught before the
  // decoders, which would call it damaged.
  if (rest.size() >= 4 && ByteStream(rest, "Picture data truncated").U32() == 0) return {};
  if (SameText(cls, "TMetafile")) return {};  // FIXME: metafiles are not drawn
  std::span<const uint8_t> bytes = GraphicBytes(rest);
  if (bytes.empty()) return {};
  // PNG classes of the toolkits: some write a length first, some do not; the data says which.
  if (IsPngData(bytes) || IsPngData(rest)) return Tagged(DecodePng(IsPngData(bytes) ? bytes : rest), cls);
  // A PNG class whose data lacks the signature is reported here by its own message, before the
  // general search by class name.
  if (SameText(cls, "TPngImage") || SameText(cls, "TPNGObject") || SameText(cls, "TPortableNetworkGraphic")) {
    throw Error("Invalid PNG image");
  }
  if (PictureFormatForGraphicClass(cls)) return Tagged(DecodeFormGraphic(bytes), cls);
  if (SameText(cls, "TIcon")) {
    QImage img = QImage::fromData(bytes.data(), int(bytes.size()), "ICO");
    if (img.isNull()) throw Error("Invalid icon");
    return Tagged(img, cls);
  }
  throw Error("Unknown picture format " + cls);
}

// Gives each aligned child a strip of the remaining rectangle, in the fixed order top, bottom,
// left, right, and the rest to alClient. In 200 by 100, a top child 20 high takes the full width,
// a left child 50 wide then gets 50 by 80, and the client 150 by 80.
void AlignChildren(QWidget* parent) {
  QRect r = parent->rect();
  if (auto* panel = qobject_cast<FormPanel*>(parent)) {
    int f = panel->FrameWidth();
    r.adjust(f, f, -f, -f);
  }
  std::vector<QWidget*> byKind[alCustom];
  for (QObject* o : parent->children()) {
    auto* c = qobject_cast<QWidget*>(o);
    // isHidden() asks whether the child itself was hidden; isVisible() would be false for all of
    // them until the window is shown, and nothing would be laid out.
    if (!c || c->isWindow() || c->isHidden()) continue;
    int a = c->property(kAlignProp).toInt();
    // Both bounds matter: alNone children keep their place, and alCustom is one past the end of
    // the array.
    if (a > alNone && a < alCustom) byKind[a].push_back(c);
  }
  auto sortBy = [](std::vector<QWidget*>& v, auto key) {
    std::stable_sort(v.begin(), v.end(), [&](QWidget* a, QWidget* b) { return key(a) < key(b); });
  };
  // Children on the same edge are ordered by where they stand now, not by creation, with the one
  // nearest the edge first. Layout keeps that order, so repeated passes give the same result.
  sortBy(byKind[alTop], [](QWidget* w) { return w->y(); });
  sortBy(byKind[alBottom], [](QWidget* w) { return -(w->y() + w->height()); });
  sortBy(byKind[alLeft], [](QWidget* w) { return w->x(); });
  sortBy(byKind[alRight], [](QWidget* w) { return -(w->x() + w->width()); });
  for (QWidget* w : byKind[alTop]) {
    int h = std::min(w->height(), std::max(0, r.height()));
    w->setGeometry(r.left(), r.top(), std::max(0, r.width()), h);
    r.setTop(r.top() + h);
  }
  for (QWidget* w : byKind[alBottom]) {
    int h = std::min(w->height(), std::max(0, r.height()));
    // QRect::bottom() is the last row inside, hence the + 1. With 100 rows and a height of 10,
    // bottom() is 99, the child starts at 90 and the rest ends at 89. right() below works the same
    // way.
    w->setGeometry(r.left(), r.bottom() + 1 - h, std::max(0, r.width()), h);
    r.setBottom(r.bottom() - h);
  }
  for (QWidget* w : byKind[alLeft]) {
    int wd = std::min(w->width(), std::max(0, r.width()));
    w->setGeometry(r.left(), r.top(), wd, std::max(0, r.height()));
    r.setLeft(r.left() + wd);
  }
  for (QWidget* w : byKind[alRight]) {
    int wd = std::min(w->width(), std::max(0, r.width()));
    w->setGeometry(r.right() + 1 - wd, r.top(), wd, std::max(0, r.height()));
    r.setRight(r.right() - wd);
  }
  for (QWidget* w : byKind[alClient]) {
    // The rectangle is not reduced here, so several alClient children lie on top of each other at
    // the same size.
    w->setGeometry(r.left(), r.top(), std::max(0, r.width()), std::max(0, r.height()));
  }
}

bool IsFrameRoot(const FormObject& root) {
  if (SameText(root.className, "TFrame") || SameText(root.className, "TDataModule")) return true;
  // These properties belong to controls placed in something else or to the design surface of a
  // frame, so one of them on a root is enough to tell.
  if (root.Find("TabOrder") || root.Find("DesignLeft") || root.Find("DesignTop")) return true;
  // A data module: the form's creation order, but no caption, client size or text scale.
  return root.Find("OldCreateOrder") && !root.Find("Caption") && !root.Find("ClientWidth") &&
         !root.Find("ClientHeight") && !root.Find("PixelsPerInch");
}

std::unique_ptr<FormWindow> BuildFormFromTree(const FormObject& tree,
                                              const std::function<FormWindow*()>& createRoot,
                                              FormDiagnostics* diagnostics) {
  // Must come before ClassOf, which would otherwise find no class in a program that has registered
  // none yet.
  RegisterStandardFormClasses();
  const FormClassInfo& info = ClassOf(tree);
  // Checked before anything is created, because the root's setter and the cast below rely on a
  // FormWindow.
  if (!FormClassInheritsFrom(info.name, "TfmCVConfigWindow")) {
    throw FormTextError(tree.line, "Class " + tree.className + " is not a window class");
  }
  FormBuildContext ctx;
  ctx.diagnostics = diagnostics;
  ctx.codePage = CodePageOf(tree, kFormDefaultCodePage);
  // A layout designed at another text size is scaled to the screen's.
  if (const FormProperty* ppi = tree.Find("PixelsPerInch")) {
    QScreen* screen = QGuiApplication::primaryScreen();
    double screenDpi = screen ? screen->logicalDotsPerInch() : 96.0;
    // Resolutions outside 24 to 960 are taken as nonsense and ignored, and a difference up to half
    // a dot causes no scaling. A form designed at 96 on a screen of 120 gets 1.25, so a width of
    // 100 becomes 125.
    if (ppi->value.kind == FormValue::Kind::Integer && ppi->value.integer >= 24 &&
        ppi->value.integer <= 960 && std::abs(screenDpi - double(ppi->value.integer)) > 0.5) {
      ctx.scale = screenDpi / double(ppi->value.integer);
    }
  }
  // The new window belongs to the unique_ptr from here on, so an error thrown later destroys it
  // with the children built so far. A createRoot function must therefore hand over a fresh window,
  // not one that somebody else owns.
  std::unique_ptr<FormWindow> root(createRoot ? createRoot() : static_cast<FormWindow*>(info.create(nullptr)));
  ctx.root = root.get();
  root->setObjectName(QString::fromStdString(tree.name));
  root->setProperty(kClassProp, QString::fromStdString(info.name));
  ApplyProperties(root.get(), tree, info, ctx);
  // A frame or data module has no caption frame: its size is the size of its contents.
  if (IsFrameRoot(tree)) root->FrameRoot = true;
  FinishObject(root.get());
  root->installEventFilter(AlignWatcher::Instance());
  BuildChildren(tree, root.get(), ctx);
  // Runs after the last child exists, so references by name can be resolved, and before the
  // return, since the actions hold references to ctx.
  for (auto& fn : ctx.deferred) fn();
  SetTabOrders(root.get());
  return root;
}

}  // namespace cv
