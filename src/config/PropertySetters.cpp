/*
 * Applies the property lines of a parsed form text to Qt widgets and the program's own controls. A
 * setter takes one line, compares its name with those it knows and returns false for the rest, so
 * that the setter of the base class and finally SetCommonProperty can try it. Class setters such
 * as SetLabelProperty cast the widget without a check, so a setter must be paired with widgets of
 * its class. A value of the wrong kind ends in BadValue, which throws with the line number.
 * References to other components wait in ctx.deferred until every object exists.
 */
#include "config/PropertySetters.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include <QApplication>
#include <QFont>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextOption>

#include "config/Alignment.h"
#include "config/FormWindow.h"
#include "controls/ClickableShapes.h"
#include "controls/FormWidgets.h"
#include "controls/ImageButton.h"
#include "controls/JetButton.h"
#include "controls/TextMemo.h"
#include "controls/ThumbnailGrid.h"

namespace cv {

namespace {

// Does not return, so value readers such as Bool and Enum can end with a call to it and need no
// fallback result.
[[noreturn]] void BadValue(const FormProperty& p) {
  throw FormTextError(p.line, CV_TR_NOOP("Error", "Invalid property value for %1"), {p.name});
}

// Accepts integer values only; an identifier or a string is refused rather than read as 0.
int64_t Int(const FormProperty& p) {
  if (p.value.kind != FormValue::Kind::Integer) BadValue(p);
  return p.value.integer;
}

// Strict, unlike FormBool: anything but True or False is an error on the line.
bool Bool(const FormProperty& p) {
  if (p.value.IsIdent("True")) return true;
  if (p.value.IsIdent("False")) return false;
  BadValue(p);
}

// Index of an identifier value in a list of enumeration names (any letter case).
int Enum(const FormProperty& p, std::initializer_list<const char*> names) {
  // The index counts from 0 in the order of the names. Callers cast it to an enumeration or use it
  // to pick from an array, so the order of a name list is part of its meaning.
  int i = 0;
  for (const char* n : names) {
    if (p.value.IsIdent(n)) return i;
    ++i;
  }
  // An unknown name throws, so a returned index is always within the list and callers need no
  // range check of their own.
  BadValue(p);
}

bool Is(const FormProperty& p, const char* name) { return SameText(p.name, name); }

// Checks the shape of the sequences: a lead byte, then the right number of continuation bytes.
// Latin-1 text with accents rarely passes. "Café" ending in the single byte 0xE9 fails: 0xE9 >> 4
// is 14, which asks for two more bytes, and the string ends there.
bool ValidUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The high bits of the lead byte give the number of bytes that follow: 110 one, 1110 two,
    // 11110 three. A continuation byte or any other value in lead position gives -1.
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    // The test for -1 has to come first, since extra is then added to an unsigned index. The
    // second test refuses a sequence cut off by the end of the string and keeps the loop below
    // within bounds.
    if (extra < 0 || i + extra >= s.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      // Continuation bytes have the top bits 10, which is 2 after the shift.
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
    }
    i += extra + 1;
  }
  return true;
}

// Designed forms come from Windows: text that is not UTF-8 is read as Latin-1.
QString ToQString(const std::string& s) {
  // The choice is made for the whole string: one bad sequence makes all of it Latin-1. Plain ASCII
  // reads the same either way.
  return ValidUtf8(s) ? QString::fromUtf8(s.data(), int(s.size()))
                      : QString::fromLatin1(s.data(), int(s.size()));
}

// A label shows "&x" as x (the accelerator is not underlined); "&&" is one "&".
QString StripAccelerator(const QString& s) {
  // For example "Save && E&xit" becomes "Save & Exit". A single "&" at the end of the text is
  // dropped.
  QString out;
  for (int i = 0; i < s.size(); ++i) {
    if (s[i] == '&') {
      if (i + 1 < s.size() && s[i + 1] == '&') {
        out += '&';
        // Skips the second "&" of a pair, which would otherwise be taken as the start of another
        // accelerator.
        ++i;
      }
      continue;
    }
    out += s[i];
  }
  return out;
}

// Here rgb is 0xRRGGBB, as QRgb has it. The integers in form text have red in the lowest byte
// instead, so the two must not be mixed: clMaroon is 0x800000 here and 0x000080 as a form integer.
struct NamedColor {
  const char* name;
  uint32_t rgb;
};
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
// Runs parallel to kSystemColorNames, 25 entries each: position i in both is the same system
// colour. FormColor finds a name's index in the first table and SystemColor reads the role from
// this one, so an entry added or moved in one must be added or moved in the other. Index 15, for
// example, is clBtnFace and gives QPalette::Button.
constexpr QPalette::ColorRole kSystemColorRoles[] = {
    QPalette::Button, QPalette::Window, QPalette::Highlight, QPalette::Mid, QPalette::Window,
    QPalette::Base, QPalette::Shadow, QPalette::WindowText, QPalette::Text,
    QPalette::HighlightedText, QPalette::Window, QPalette::Window, QPalette::Dark,
    QPalette::Highlight, QPalette::HighlightedText, QPalette::Button, QPalette::Dark,
    QPalette::PlaceholderText, QPalette::ButtonText, QPalette::WindowText, QPalette::Light,
    QPalette::Shadow, QPalette::Midlight, QPalette::ToolTipText, QPalette::ToolTipBase};

// An index outside the table gives an invalid colour, not an error. FormColor can pass up to 255
// from an integer's low byte, while the table ends at 24.
QColor SystemColor(int index) {
  if (index < 0 || index >= int(std::size(kSystemColorRoles))) return {};
  return QApplication::palette().color(kSystemColorRoles[index]);
}

// Codes without a case of their own, among them -2 (crArrow), end in the arrow. SetCommonProperty
// handles 0 itself and does not pass it here.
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

// Names are turned into the same codes a form may give as integers, so both spellings go through
// CursorShapeOf. crSize and crSizeAll share -22.
constexpr std::pair<const char*, int> kCursorNames[] = {
    {"crDefault", 0},     {"crNone", -1},      {"crArrow", -2},    {"crCross", -3},
    {"crIBeam", -4},      {"crSizeNESW", -6},  {"crSizeNS", -7},   {"crSizeNWSE", -8},
    {"crSizeWE", -9},     {"crUpArrow", -10},  {"crHourGlass", -11}, {"crDrag", -12},
    {"crNoDrop", -13},    {"crHSplit", -14},   {"crVSplit", -15},  {"crMultiDrag", -16},
    {"crSQLWait", -17},   {"crNo", -18},       {"crAppStart", -19}, {"crHelp", -20},
    {"crHandPoint", -21}, {"crSizeAll", -22},  {"crSize", -22}};

// Sets three roles because widgets differ in the one they draw text with: labels use WindowText,
// input fields Text, buttons ButtonText. The palette is a copy, so it has to be set back.
void SetFontColor(QWidget* w, const QColor& c) {
  QPalette pal = w->palette();
  pal.setColor(QPalette::WindowText, c);
  pal.setColor(QPalette::Text, c);
  pal.setColor(QPalette::ButtonText, c);
  w->setPalette(pal);
}

// Window is the background of ordinary widgets, Base that of text fields; setting both lets one
// function serve either kind.
void SetBackColor(QWidget* w, const QColor& c) {
  QPalette pal = w->palette();
  pal.setColor(QPalette::Window, c);
  pal.setColor(QPalette::Base, c);
  w->setPalette(pal);
  auto* label = qobject_cast<FormLabel*>(w);
  // A transparent label keeps the colour in its palette but does not paint it. SetLabelProperty
  // decides again when a Transparent line follows, so Color and Transparent may come in either
  // order.
  w->setAutoFillBackground(!label || !label->Transparent);
}

// Font.* properties, shared by every class.
bool SetFontProperty(QWidget* w, const FormProperty& p, FormBuildContext& ctx) {
  // A line that is not a Font line goes back to the caller untouched. The font read below is a
  // copy: the branches change it, and it takes effect only with setFont at the end.
  if (!StartsWithText(p.name, "Font.")) return false;
  std::string sub = p.name.substr(5);
  QFont f = w->font();
  if (SameText(sub, "Name")) {
    f.setFamily(FormString(p.value));
    f.setStyleHint(QFont::SansSerif);
  } else if (SameText(sub, "Height")) {
    // Height -11 means 11 pixels; height 15 means 15 * 4 / 5 = 12 pixels. The result is then
    // scaled to the screen and kept at 1 or more, because Qt refuses a pixel size of 0.
    int64_t h = Int(p);
    // A negative height is the character height in pixels; a positive one includes the
    // internal leading, about a fifth of it.
    int px = h < 0 ? int(-h) : int(h * 4 / 5);
    f.setPixelSize(std::max(1, ctx.Scaled(px)));
  } else if (SameText(sub, "Size")) {
    // Points are not scaled by ctx, since Qt turns them into pixels by the screen's own
    // resolution. Size and Height replace each other in a QFont, so the later line of the two
    // wins.
    f.setPointSize(std::max<int64_t>(1, std::abs(Int(p))));
  } else if (SameText(sub, "Style")) {
    // The set names the whole style, so all four attributes are cleared first: an empty set gives
    // plain text even where the widget's font was bold. Elements with other names are ignored.
    if (p.value.kind != FormValue::Kind::Set) BadValue(p);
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
    // The colour belongs to the palette and not to the QFont, so this branch returns before
    // setFont.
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

// The index is cast straight to the enumeration, so the names must stand in the order of
// FormPanel::Bevel's values.
FormPanel::Bevel PanelBevel(const FormProperty& p) {
  return FormPanel::Bevel(Enum(p, {"bvNone", "bvLowered", "bvRaised", "bvSpace"}));
}

// The styles and the names below run parallel; a name's index picks its Qt style.
Qt::BrushStyle BrushStyleOf(const FormProperty& p) {
  static const Qt::BrushStyle styles[] = {Qt::SolidPattern, Qt::NoBrush, Qt::HorPattern,
      Qt::VerPattern, Qt::FDiagPattern, Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
  return styles[Enum(p, {"bsSolid", "bsClear", "bsHorizontal", "bsVertical", "bsFDiagonal",
                         "bsBDiagonal", "bsCross", "bsDiagCross"})];
}

// Parallel lists again. Qt has no pen style for psInsideFrame, so it is drawn as a solid line;
// psClear draws no line at all.
Qt::PenStyle PenStyleOf(const FormProperty& p) {
  static const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine,
      Qt::DashDotLine, Qt::DashDotDotLine, Qt::NoPen, Qt::SolidLine};
  return styles[Enum(p, {"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear", "psInsideFrame"})];
}

// Gives nullptr for a widget that has not been put into a tab widget; SetTabSheetProperty then
// takes the line without effect.
QTabWidget* PageControlOf(QWidget* page) {
  // A page's parent is the page control's stack.
  QWidget* stack = page->parentWidget();
  return stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
}

// A picture property: "Name" or "Name.Data" with the graphic's class name and data.
bool IsPicture(const FormProperty& p, const char* name) {
  return Is(p, name) || SameText(p.name, std::string(name) + ".Data");
}

// A picture value read by decode; damaged data is a fault of the line, reported under what
// (the property's name).
QImage Decoded(const FormProperty& p, QImage (*decode)(const std::vector<uint8_t>&), const std::string& what) {
  // Checked outside the try block, so a value that is not binary is reported as an invalid value
  // and not as a decoder's failure.
  if (p.value.kind != FormValue::Kind::Binary) BadValue(p);
  try {
    return decode(p.value.bytes);
  } catch (const std::exception& e) {
    // The property's name, then the decoder's reason.
    throw FormTextError(p.line, CV_TR_NOOP("Error", "%1: %2"), {what, e.what()});
  }
}

// For data that begins with the graphic's class name. BitmapData below is for data without one, so
// the two cannot be exchanged.
QImage Picture(const FormProperty& p) { return Decoded(p, DecodeFormPicture, p.name); }
QImage BitmapData(const FormProperty& p) { return Decoded(p, DecodeFormBitmap, p.name); }

// Sizes of the grid's thumbnails beyond which the form is refused: a thumbnail is a small
// picture, and every picture of the list keeps one.
constexpr int64_t kMaxPictureSide = 2048;

// The limits hold for the size as designed, before the caller scales it to the screen.
int PictureSide(const FormProperty& p) {
  int64_t v = Int(p);
  if (v < 1 || v > kMaxPictureSide) BadValue(p);
  return static_cast<int>(v);
}

}  // namespace

// Linux faces for the Windows faces designed forms name; the name itself is kept so the
// form's font still reads as designed.
void InstallFormFontSubstitutes() {
  // Qt keeps the substitutions for the whole application, so one run serves every window and later
  // calls return at once.
  static bool done = false;
  if (done) return;
  done = true;
  // The faces are in order of preference. Qt turns to them only when the face a form names is not
  // installed, so a system that has Arial still shows Arial.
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

// Properties every control has.
bool SetCommonProperty(QWidget* w, const FormProperty& p, FormBuildContext& ctx) {
  // Font lines come first, for every control. An unknown Font line matches no name below either,
  // and the function returns false for it.
  if (SetFontProperty(w, p, ctx)) return true;
  // Pages of a page control are placed by the page control.
  bool page = qobject_cast<QStackedWidget*>(w->parentWidget()) != nullptr;
  // Left changes only x and Top only y, and Width and Height likewise keep the other side, so the
  // four lines may come in any order. For a page they are accepted without reading the value.
  if (Is(p, "Left")) {
    if (!page) w->move(ctx.Scaled(Int(p)), w->y());
  } else if (Is(p, "Top")) {
    if (!page) w->move(w->x(), ctx.Scaled(Int(p)));
  } else if (Is(p, "Width") || Is(p, "ClientWidth")) {
    // Child controls have no frame of their own to tell apart here, so Width and ClientWidth set
    // the same size. Negative sizes become 0.
    if (!page) w->resize(std::max(0, ctx.Scaled(Int(p))), w->height());
  } else if (Is(p, "Height") || Is(p, "ClientHeight")) {
    if (!page) w->resize(w->width(), std::max(0, ctx.Scaled(Int(p))));
  } else if (Is(p, "Align")) {
    // Only the index is stored, nothing moves yet: alNone 0, alTop 1, alBottom 2, alLeft 3,
    // alRight 4, alClient 5, alCustom 6. Code that reads the property depends on this order.
    w->setProperty(kAlignProp, Enum(p, {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient", "alCustom"}));
  } else if (Is(p, "Color")) {
    QColor c = FormColor(p.value);
    // clNone, clDefault and unknown names give an invalid colour; the widget then keeps the
    // background it has.
    if (c.isValid()) SetBackColor(w, c);
  } else if (Is(p, "ParentColor")) {
    if (Bool(p)) {
      // Take the parent's colour again: drop the explicit background roles.
      QPalette pal = w->palette();
      // The root window has no parent to take a colour from.
      if (QWidget* parent = w->parentWidget()) {
        pal.setColor(QPalette::Window, parent->palette().color(QPalette::Window));
      }
      w->setPalette(pal);
    }
  } else if (Is(p, "Cursor")) {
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
    // Code 0 is crDefault. Unsetting the cursor lets the widget show its parent's, where an
    // explicit arrow would hide it.
    if (code == 0) w->unsetCursor();
    else w->setCursor(CursorShapeOf(code));
  } else if (Is(p, "Hint")) {
    // Text and switch are stored as separate properties, so Hint and ShowHint may come in either
    // order. No tooltip is set here.
    w->setProperty(kHintProp, FormString(p.value));
  } else if (Is(p, "ShowHint")) {
    w->setProperty(kShowHintProp, Bool(p));
  } else if (Is(p, "Visible")) {
    // Children appear together with their window, so True needs no action. hide() marks the widget
    // as hidden on purpose, and it stays hidden when the window is shown.
    if (!Bool(p)) w->hide();
  } else if (Is(p, "Enabled")) {
    w->setEnabled(Bool(p));
  } else if (Is(p, "TabOrder")) {
    // Stored as a number only: it has meaning only in relation to the siblings, which may not
    // exist yet.
    w->setProperty(kTabOrderProp, qlonglong(Int(p)));
  } else if (Is(p, "TabStop")) {
    // True leaves the focus policy the widget's class has chosen.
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
  // Some of these names do matter to particular classes: Layout and AutoSize to labels, Ctl3D to
  // the thumbnail grid. The list must therefore be asked only after the setters have refused a
  // line; asked earlier, it would swallow those properties.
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
  // The length test asks for something after the prefix: "Constraints." has 12 characters, so
  // "Constraints.MinWidth" is quiet and the bare prefix is not. The tests below work the same way
  // with the lengths of their own prefixes.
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

bool SetRootProperty(QWidget* w, const FormProperty& p, FormBuildContext& ctx) {
  // The sizes are only noted in the Design fields, where -1 means not given.
  // FormWindow::ApplyFormProperties chooses between client and window size later, once the border
  // flags are known too.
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
    // The control named here is a child and is built after the root's own lines are read, so the
    // lookup waits. The function holds ctx by reference and must run while the context is alive.
    // An unknown name leaves ActiveControl null, which showEvent allows for.
    ctx.deferred.push_back([form, name, &ctx] { form->ActiveControl = ctx.FindComponent(name); });
  } else {
    return false;
  }
  return true;
}

bool SetLabelProperty(QWidget* w, const FormProperty& p, FormBuildContext&) {
  auto* l = static_cast<FormLabel*>(w);
  if (Is(p, "Caption")) {
    // Buttons keep the "&", because Qt reads it there as the shortcut mark.
    l->setText(StripAccelerator(FormString(p.value)));
  } else if (Is(p, "Alignment")) {
    int a = Enum(p, {"taLeftJustify", "taRightJustify", "taCenter"});
    Qt::Alignment h = a == 0 ? Qt::AlignLeft : a == 1 ? Qt::AlignRight : Qt::AlignHCenter;
    // Alignment replaces the horizontal part and keeps the vertical one; Layout below does the
    // reverse. Neither line undoes the other, whichever comes first.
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
    // Fills the background only when a colour has been set on this label, so an opaque label
    // without a Color line still shows what is behind it.
    l->setAutoFillBackground(!l->Transparent && l->palette().isBrushSet(QPalette::Active, QPalette::Window));
  } else {
    return false;
  }
  return true;
}

bool SetPanelProperty(QWidget* w, const FormProperty& p, FormBuildContext&) {
  // The branches write plain fields, which cause no repaint by themselves; update() at the end
  // does it for all of them. Widths out of range are clamped rather than refused.
  auto* panel = static_cast<FormPanel*>(w);
  if (Is(p, "Caption")) panel->Caption = FormString(p.value);
  else if (Is(p, "BevelInner")) panel->BevelInner = PanelBevel(p);
  else if (Is(p, "BevelOuter")) panel->BevelOuter = PanelBevel(p);
  else if (Is(p, "BevelWidth")) panel->BevelWidth = int(std::clamp<int64_t>(Int(p), 1, 100));
  else if (Is(p, "BorderWidth")) panel->BorderWidth = int(std::clamp<int64_t>(Int(p), 0, 100));
  else if (Is(p, "Alignment")) {
    int a = Enum(p, {"taLeftJustify", "taRightJustify", "taCenter"});
    // The designer's order is left, right, centre, so 1 is right and 2 is centre. The caption is
    // always centred vertically.
    panel->CaptionAlignment = Qt::AlignVCenter | (a == 0 ? Qt::AlignLeft : a == 1 ? Qt::AlignRight : Qt::AlignHCenter);
  } else return false;
  panel->update();
  return true;
}

bool SetImageProperty(QWidget* w, const FormProperty& p, FormBuildContext&) {
  auto* img = static_cast<FormImage*>(w);
  if (Is(p, "Picture.Data")) {
    img->SetPicture(Decoded(p, DecodeFormPicture, "Picture.Data"));
    return true;
  }
  if (Is(p, "AutoSize")) {
    img->AutoSize = Bool(p);
    // Serves forms in which AutoSize follows the picture. Without a picture the designed size
    // stays, as a null image would shrink the widget to nothing.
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
    b->SetGlyph(Decoded(p, DecodeFormBitmap, "Glyph.Data"));
  } else if (Is(p, "NumGlyphs")) {
    // Out-of-range counts are clamped to 1 to 4 instead of failing the form.
    b->SetNumGlyphs(int(std::clamp<int64_t>(Int(p), 1, 4)));
  } else {
    return false;
  }
  return true;
}

bool SetButtonProperty(QWidget* w, const FormProperty& p, FormBuildContext&) {
  // Checked, State and Alignment apply only to checkable buttons; on others they are refused here
  // and go on to the next setter. A cbGrayed state counts as not checked, since only index 1
  // checks the button.
  auto* b = static_cast<QAbstractButton*>(w);
  if (Is(p, "Caption")) b->setText(FormString(p.value));
  else if (Is(p, "Checked") && b->isCheckable()) b->setChecked(Bool(p));
  else if (Is(p, "State") && b->isCheckable()) b->setChecked(Enum(p, {"cbUnchecked", "cbChecked", "cbGrayed"}) == 1);
  else if (Is(p, "Alignment") && b->isCheckable()) {
    // The check box sits on the right of its text with taLeftJustify.
    b->setLayoutDirection(Enum(p, {"taLeftJustify", "taRightJustify", "taCenter"}) == 0 ? Qt::RightToLeft : Qt::LeftToRight);
  } else if (Is(p, "WordWrap")) {
    // The value is still read, so a malformed one is reported like any other.
    Bool(p);  // FIXME: Qt buttons do not wrap their text.
  } else return false;
  return true;
}

bool SetEditProperty(QWidget* w, const FormProperty& p, FormBuildContext&) {
  // A MaxLength of 0 or less means no limit in a form and becomes 32767, Qt's own default for a
  // line edit; larger values are cut to that. For PasswordChar only the difference between none
  // (empty or character 0) and some matters: the field then shows Qt's own mask character, not the
  // one in the form.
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
    // Checked here because the loop below would take any other kind as an empty list and clear the
    // text without an error.
    if (p.value.kind != FormValue::Kind::List) BadValue(p);
    QStringList lines;
    for (const FormValue& v : p.value.list) lines << FormString(v);
    m->setPlainText(lines.join('\n'));
  } else if (Is(p, "Text")) {
    // Windows line ends are reduced to "\n", so both ways of giving the text lead to the same line
    // breaks.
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
    // Maps the automatic values onto the plain ones, after which bit 1 is the horizontal bar and
    // bit 2 the vertical. ssAutoVertical has index 5, so bars is 2: only the vertical bar, shown
    // as needed. ssBoth has index 3, so both bars are always on.
    const int bars = s >= 4 ? s - 3 : s;
    m->setHorizontalScrollBarPolicy((bars & 1) ? on : Qt::ScrollBarAlwaysOff);
    m->setVerticalScrollBarPolicy((bars & 2) ? on : Qt::ScrollBarAlwaysOff);
  } else if (Is(p, "BorderStyle")) {
    m->setFrameShape(Enum(p, {"bsNone", "bsSingle"}) == 1 ? QFrame::StyledPanel : QFrame::NoFrame);
  } else if (Is(p, "Alignment")) {
    int a = Enum(p, {"taLeftJustify", "taRightJustify", "taCenter"});
    // The option is a copy; it keeps its other settings, such as the wrap mode, and must be set
    // back to take effect.
    QTextOption o = m->document()->defaultTextOption();
    o.setAlignment(a == 0 ? Qt::AlignLeft : a == 1 ? Qt::AlignRight : Qt::AlignHCenter);
    m->document()->setDefaultTextOption(o);
  } else if (Is(p, "MaxLength")) {
    Int(p);  // FIXME: the memo does not limit its length.
  } else return false;
  return true;
}

bool SetShapeProperty(QWidget* w, const FormProperty& p, FormBuildContext&) {
  // Shape names must follow the order of FormShape::Kind, since the index is cast. A pen width of
  // 0 is allowed: Qt draws it as a line one pixel wide at any scale.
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
  // Both bevel properties use names beginning with "bs", but each has its own list, so bsRaised is
  // an error for Shape and bsBox for Style. The Shape list must follow the order of
  // FormBevel::Kind.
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
    // Enum throws on an unknown name, so the index always fits the four positions.
    t->setTabPosition(pos[Enum(p, {"tpTop", "tpBottom", "tpLeft", "tpRight"})]);
  } else if (Is(p, "Style")) {
    // Button styles draw the tabs without the page frame.
    t->setDocumentMode(Enum(p, {"tsTabs", "tsButtons", "tsFlatButtons"}) != 0);
  } else if (Is(p, "ActivePage")) {
    std::string name = p.value.text;
    // The pages are children of the control and are built after its own lines, so the choice waits
    // until all exist. Like the root's ActiveControl, this holds ctx by reference.
    ctx.deferred.push_back([t, name, &ctx] {
      if (QWidget* page = ctx.FindComponent(name)) {
        // The name may belong to a component that is not a page of this control; the current page
        // then stays.
        if (t->indexOf(page) >= 0) t->setCurrentWidget(page);
      }
    });
  } else if (Is(p, "TabIndex")) {
    t->setCurrentIndex(int(Int(p)));
  } else return false;
  return true;
}

bool SetTabSheetProperty(QWidget* w, const FormProperty& p, FormBuildContext&) {
  // Caption and visibility belong to the tab, not to the page widget, so the page must already
  // have been added to its tab widget when these lines are applied.
  QTabWidget* t = PageControlOf(w);
  if (Is(p, "Caption")) {
    if (t) t->setTabText(t->indexOf(w), FormString(p.value));
  } else if (Is(p, "TabVisible")) {
    if (t) t->setTabVisible(t->indexOf(w), Bool(p));
  } else if (Is(p, "PageIndex")) {
    Int(p);  // pages keep text order
  } else return false;
  return true;
}

bool SetThumbnailProperty(QWidget* w, const FormProperty& p, FormBuildContext& ctx) {
  // The thumbnail sides are checked as designed, then scaled and kept at 1 or more, since a scale
  // below 1 can round a small side to 0. Ctl3D is handled here although IsQuietProperty lists it,
  // because the grid has a setting for it.
  auto* g = static_cast<ThumbnailGrid*>(w);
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
    // The grid gets its colour through its own setter; taking the line here keeps it from
    // SetCommonProperty, which would change the palette instead.
    if (c.isValid()) g->SetColor(c);
  } else {
    // Lines the grid writes about itself; the layout computes all of them.
    static const char* const gridLines[] = {"ColCount", "RowCount", "FixedCols", "FixedRows",
        "DefaultColWidth", "DefaultRowHeight", "DefaultDrawing", "GridLineWidth", "Options", "ScrollBars",
        "FixedColor"};
    // These lines are accepted without looking at their values. Any other name gives false and
    // goes on to the base class.
    return std::any_of(std::begin(gridLines), std::end(gridLines), [&](const char* n) { return Is(p, n); });
  }
  return true;
}

bool SetMyButtonProperty(QWidget* w, const FormProperty& p, FormBuildContext&) {
  // Each face goes in with a flag saying whether its data was a bitmap graphic; PNG and JPEG faces
  // get false, and so does an empty picture, which is a null image. The flag is read from the text
  // DecodeFormPicture leaves in the image, so the image must reach IsBitmapGraphic with that text
  // intact.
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
  // FormString would turn an integer into its digits and a list or binary value into an empty
  // text; the check makes these errors instead.
  if (p.value.kind != FormValue::Kind::String && p.value.kind != FormValue::Kind::Identifier) BadValue(p);
  static_cast<TextMemo*>(w)->SetText(FormString(p.value));
  return true;
}

bool SetJetButtonProperty(QWidget* w, const FormProperty& p, FormBuildContext&) {
  // The bitmaps here carry no class name, hence BitmapData rather than Picture. TransparentColor
  // is passed on even when FormColor finds no colour, as for clNone, so SetTransparentColor can
  // receive an invalid one.
  auto* b = static_cast<JetButton*>(w);
  if (Is(p, "Caption")) b->SetCaption(FormString(p.value));
  else if (Is(p, "TransparentColor")) b->SetTransparentColor(FormColor(p.value));
  else if (IsPicture(p, "BitmapUp")) b->SetBitmapUp(BitmapData(p));
  else if (IsPicture(p, "BitmapDown")) b->SetBitmapDown(BitmapData(p));
  else if (IsPicture(p, "BitmapOver")) b->SetBitmapOver(BitmapData(p));
  else if (IsPicture(p, "BitmapDisabled")) b->SetBitmapDisabled(BitmapData(p));
  else return false;
  return true;
}

// Lenient: anything other than True, even a value that is no identifier, counts as false. Bool is
// the reader that reports bad values.
bool FormBool(const FormValue& v) { return v.IsIdent("True"); }

QString FormString(const FormValue& v) {
  // Identifiers count as text, so a caption written without quotes still shows. Sets, lists and
  // binary data give an empty string.
  if (v.kind == FormValue::Kind::String || v.kind == FormValue::Kind::Identifier) return ToQString(v.text);
  if (v.kind == FormValue::Kind::Integer) return QString::number(v.integer);
  return {};
}

QColor FormColor(const FormValue& v) {
  if (v.kind == FormValue::Kind::Integer) {
    // The cast keeps the low 32 bits, so $8000000F and its signed form -2147483633 are the same
    // colour.
    uint32_t c = static_cast<uint32_t>(v.integer);
    // A top byte of 0x80 marks a system colour whose index is in the low byte: $8000000F is index
    // 15, the button face. This has to be tested before the bytes are read as blue, green and red.
    if ((c & 0xFF000000u) == 0x80000000u) return SystemColor(int(c & 0xFF));
    if (c == 0x1FFFFFFFu || c == 0x20000000u) return {};  // clNone, clDefault
    // Red is the lowest byte: $00FF8000 gives red 0, green 128, blue 255.
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
  }
  if (v.kind == FormValue::Kind::Identifier) {
    for (const auto& nc : kColors) {
      if (v.IsIdent(nc.name)) return QColor(QRgb(nc.rgb));
    }
    for (size_t i = 0; i < std::size(kSystemColorNames); ++i) {
      // System colours are read from the palette as it is now; a widget given one does not follow
      // a later change of the desktop's colours.
      if (v.IsIdent(kSystemColorNames[i])) return SystemColor(int(i));
    }
    for (const auto& [name, role] : kLaterSystemColors) {
      if (v.IsIdent(name)) return QApplication::palette().color(role);
    }
    // The web colours (clWebAliceBlue ... clWebYellowGreen, and IntraWeb's clWebBLACK) are the
    // named colours of the web.
    if (v.text.size() > 5 && StartsWithText(v.text, "clWeb")) {
      // clWebAliceBlue becomes "aliceblue", the form in which Qt lists the web colour names.
      const QString web = QString::fromStdString(Lower(v.text.substr(5)));
      if (QColor::isValidColorName(web)) return QColor::fromString(web);
    }
  }
  // An invalid colour stands for no colour as well as for an unknown name. Callers test isValid(),
  // and IsKnownColorName tells the two apart.
  return {};
}

bool IsKnownColorName(const std::string& name) {
  // These two are valid names whose colour is invalid on purpose, so they must be answered before
  // FormColor is asked. Every other name is tried through FormColor itself, which keeps this
  // answer in step with its tables.
  if (SameText(name, "clNone") || SameText(name, "clDefault")) return true;
  FormValue v;
  v.kind = FormValue::Kind::Identifier;
  v.text = name;
  return FormColor(v).isValid();
}

}  // namespace cv
