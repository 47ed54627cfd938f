#include "config/FormBuilder.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include <QGuiApplication>
#include <QScreen>

#include "config/Alignment.h"
#include "config/FormWindow.h"
#include "config/PropertySetters.h"
#include "controls/FormWidgets.h"

namespace cv {

namespace {

// Hint, ShowHint (inherited from the parent unless set), label sizes: settled once all of an
// object's properties are in.
void FinishObject(QWidget* w) {
  if (!w->property(kShowHintProp).isValid() && w->parentWidget()) {
    QVariant inherited = w->parentWidget()->property(kShowHintProp);
    if (inherited.isValid()) w->setProperty(kShowHintProp, inherited);
  }
  QString hint = w->property(kHintProp).toString();
  if (w->property(kShowHintProp).toBool() && !hint.isEmpty()) {
    w->setToolTip(hint.section('|', 0, 0));
  }
  if (auto* label = qobject_cast<FormLabel*>(w)) {
    if (label->property(kAlignProp).toInt() == alNone) label->AdjustToText();
  }
  if (w->property(kAlignProp).toInt() != alNone) {
    WatchAlignment(w);
    if (QWidget* parent = w->parentWidget()) WatchAlignment(parent);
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
  const FormClassInfo* info = FindFormClass(obj.className);
  if (!info) throw FormTextError(obj.line, CV_TR_NOOP("Error", "Class %1 not found"), {obj.className});
  return *info;
}

void BuildChildren(const FormObject& obj, QWidget* parent, FormBuildContext& ctx) {
  const int parentCodePage = ctx.codePage;
  for (const auto& child : obj.children) {
    QWidget* w = nullptr;
    const FormClassInfo* info = nullptr;
    // An object that cannot be made is left out with its children when the build goes on.
    if (!Guarded(ctx, [&] {
          info = &ClassOf(*child);
          if (FormClassInheritsFrom(info->name, "TfmCVConfigWindow")) {
            throw FormTextError(child->line, CV_TR_NOOP("Error", "Class %1 cannot be placed on a form"), {child->className});
          }
          w = info->create(parent);
          if (!w) throw FormTextError(child->line, CV_TR_NOOP("Error", "Class %1 cannot be placed here"), {child->className});
        })) {
      continue;
    }
    w->setObjectName(QString::fromStdString(child->name));
    w->setProperty(kClassProp, QString::fromUtf8(info->name.data(), qsizetype(info->name.size())));
    ctx.root->Components.push_back(w);
    ctx.codePage = CodePageOf(*child, parentCodePage);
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

// Gives an empty string for a widget that was not built from a form; FormTagOf likewise gives 0
// when no Tag was set.
std::string FormClassOf(const QWidget* w) { return w->property(kClassProp).toString().toStdString(); }
int64_t FormTagOf(const QWidget* w) { return w->property(kTagProp).toLongLong(); }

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
  InstallFormFontSubstitutes();
  const FormClassInfo& info = ClassOf(tree);
  if (!FormClassInheritsFrom(info.name, "TfmCVConfigWindow")) {
    throw FormTextError(tree.line, CV_TR_NOOP("Error", "Class %1 is not a window class"), {tree.className});
  }
  FormBuildContext ctx;
  ctx.diagnostics = diagnostics;
  ctx.codePage = CodePageOf(tree, kFormDefaultCodePage);
  // A layout designed at another text size is scaled to the screen's.
  if (const FormProperty* ppi = tree.Find("PixelsPerInch")) {
    QScreen* screen = QGuiApplication::primaryScreen();
    double screenDpi = screen ? screen->logicalDotsPerInch() : 96.0;
    if (ppi->value.kind == FormValue::Kind::Integer && ppi->value.integer >= 24 &&
        ppi->value.integer <= 960 && std::abs(screenDpi - double(ppi->value.integer)) > 0.5) {
      ctx.scale = screenDpi / double(ppi->value.integer);
    }
  }
  std::unique_ptr<FormWindow> root(createRoot ? createRoot() : static_cast<FormWindow*>(info.create(nullptr)));
  ctx.root = root.get();
  root->setObjectName(QString::fromStdString(tree.name));
  root->setProperty(kClassProp, QString::fromUtf8(info.name.data(), qsizetype(info.name.size())));
  ApplyProperties(root.get(), tree, info, ctx);
  // A frame or data module has no caption frame: its size is the size of its contents.
  if (IsFrameRoot(tree)) root->FrameRoot = true;
  FinishObject(root.get());
  WatchAlignment(root.get());
  BuildChildren(tree, root.get(), ctx);
  for (auto& fn : ctx.deferred) fn();
  SetTabOrders(root.get());
  return root;
}

}  // namespace cv
