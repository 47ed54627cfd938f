// The classes a form text may name for its objects, each with its widget, its base class and
// the setter of the properties it adds. The table is fixed at compile time, so every build of
// every form sees the same classes whatever was built before it.
#include <cassert>

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include "config/FormBuilder.h"
#include "config/FormWindow.h"
#include "config/PropertySetters.h"
#include "controls/ClickableShapes.h"
#include "controls/FormWidgets.h"
#include "controls/ImageButton.h"
#include "controls/JetButton.h"
#include "controls/PicturePreview.h"
#include "controls/TextMemo.h"
#include "controls/ThumbnailGrid.h"
#include "platform/Text.h"

namespace cv {

namespace {

constexpr FormClassInfo kBuiltInClasses[] = {
    {"TfmCVConfigWindow", "", [](QWidget*) -> QWidget* { return new FormWindow(); }, SetRootProperty},
    {"TForm", "",
     [](QWidget* p) -> QWidget* {
       auto* w = new QWidget(p);
       w->setAutoFillBackground(true);
       return w;
     },
     nullptr},
    {"TLabel", "", [](QWidget* p) -> QWidget* { return new FormLabel(p); }, SetLabelProperty},
    {"TPanel", "", [](QWidget* p) -> QWidget* { return new FormPanel(p); }, SetPanelProperty},
    {"TImage", "", [](QWidget* p) -> QWidget* { return new FormImage(p); }, SetImageProperty},
    {"TButton", "", [](QWidget* p) -> QWidget* { return new QPushButton(p); }, SetButtonProperty},
    {"TBitBtn", "TButton", [](QWidget* p) -> QWidget* { return new FormBitBtn(p); }, SetBitBtnProperty},
    {"TCheckBox", "TButton", [](QWidget* p) -> QWidget* { return new QCheckBox(p); }, nullptr},
    {"TEdit", "",
     [](QWidget* p) -> QWidget* {
       auto* e = new QLineEdit(p);
       e->setReadOnly(true);  // made editable when the window is shown
       return e;
     },
     SetEditProperty},
    {"TMemo", "", [](QWidget* p) -> QWidget* { return new QPlainTextEdit(p); }, SetMemoProperty},
    {"TShape", "", [](QWidget* p) -> QWidget* { return new FormShape(p); }, SetShapeProperty},
    {"TBevel", "", [](QWidget* p) -> QWidget* { return new FormBevel(p); }, SetBevelProperty},
    {"TPageControl", "", [](QWidget* p) -> QWidget* { return new QTabWidget(p); }, SetPageControlProperty},
    {"TTabSheet", "",
     [](QWidget* p) -> QWidget* {
       auto* tabs = qobject_cast<QTabWidget*>(p);
       if (!tabs) return nullptr;
       auto* page = new QWidget();
       tabs->addTab(page, QString());
       return page;
     },
     SetTabSheetProperty},
    // The picture browsing controls and the custom controls of designed forms.
    {"TCVThumbnail2", "", [](QWidget* p) -> QWidget* { return new ThumbnailGrid(p); }, SetThumbnailProperty},
    {"TCVPreview", "TImage", [](QWidget* p) -> QWidget* { return new PicturePreview(p); }, nullptr},
    {"TMyButton", "", [](QWidget* p) -> QWidget* { return new ImageButton(p); }, SetMyButtonProperty},
    {"TMyShape", "TShape", [](QWidget* p) -> QWidget* { return new ClickableShape(p); }, nullptr},
    {"TMyBevel", "TBevel", [](QWidget* p) -> QWidget* { return new ClickableBevel(p); }, nullptr},
    {"TMyMemo", "TMemo", [](QWidget* p) -> QWidget* { return new TextMemo(p); }, SetMyMemoProperty},
    {"TJetButton", "", [](QWidget* p) -> QWidget* { return new JetButton(p); }, SetJetButtonProperty},
};

// Letter case is ignored the way SameText ignores it (ASCII letters only), at compile time.
constexpr bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

constexpr const FormClassInfo* FindIn(std::span<const FormClassInfo> table, std::string_view name) {
  for (const FormClassInfo& c : table) {
    if (SameName(c.name, name)) return &c;
  }
  return nullptr;
}

// Every base a class names is in the table, and no name stands twice.
constexpr bool TableIsWhole() {
  for (const FormClassInfo& c : kBuiltInClasses) {
    if (!c.baseName.empty() && !FindIn(kBuiltInClasses, c.baseName)) return false;
    if (FindIn(kBuiltInClasses, c.name) != &c) return false;
  }
  return true;
}
static_assert(TableIsWhole());

std::span<const FormClassInfo> added;  // the classes of the living ScopedFormClasses

}  // namespace

ScopedFormClasses::ScopedFormClasses(std::span<const FormClassInfo> classes) {
  assert(added.empty());
  for ([[maybe_unused]] const FormClassInfo& c : classes) {
    assert(!FindIn(kBuiltInClasses, c.name));
    assert(c.baseName.empty() || FindIn(kBuiltInClasses, c.baseName) || FindIn(classes, c.baseName));
  }
  added = classes;
}

ScopedFormClasses::~ScopedFormClasses() { added = {}; }

const FormClassInfo* FindFormClass(std::string_view className) {
  if (const FormClassInfo* c = FindIn(kBuiltInClasses, className)) return c;
  return FindIn(added, className);
}

bool FormClassInheritsFrom(std::string_view className, std::string_view baseName) {
  const FormClassInfo* c = FindFormClass(className);
  for (int depth = 0; c && depth < 32; ++depth) {
    if (SameText(c->name, baseName)) return true;
    if (c->baseName.empty()) return false;
    c = FindFormClass(c->baseName);
  }
  return false;
}

}  // namespace cv
