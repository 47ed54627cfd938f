// The property setters of the built-in form classes: each applies one property line to its
// widget and returns false for a property its class does not know, so that its base class,
// and finally the properties every control has, get their turn.
#pragma once

#include <string>

#include "config/FormBuilder.h"
#include "controls/ControlSupport.h"

class QWidget;

namespace cv {

// What a setter keeps on a widget for the builder, which settles hints, tab order and the
// designed class once all of an object's properties are in.
inline constexpr const char* kClassProp = "cvClass";
inline constexpr const char* kTagProp = "cvTag";
inline constexpr const char* kHintProp = controls::kFormHintProperty;
inline constexpr const char* kShowHintProp = "cvShowHint";
inline constexpr const char* kTabOrderProp = "cvTabOrder";

// Geometry, colour, font, cursor, hint, visibility, tab order and Tag.
bool SetCommonProperty(QWidget* w, const FormProperty& p, FormBuildContext& ctx);
// Lines the designer writes for every control that change nothing visible here.
bool IsQuietProperty(const std::string& name);

bool SetRootProperty(QWidget* w, const FormProperty& p, FormBuildContext& ctx);
bool SetLabelProperty(QWidget* w, const FormProperty& p, FormBuildContext& ctx);
bool SetPanelProperty(QWidget* w, const FormProperty& p, FormBuildContext& ctx);
bool SetImageProperty(QWidget* w, const FormProperty& p, FormBuildContext& ctx);
bool SetButtonProperty(QWidget* w, const FormProperty& p, FormBuildContext& ctx);
bool SetBitBtnProperty(QWidget* w, const FormProperty& p, FormBuildContext& ctx);
bool SetEditProperty(QWidget* w, const FormProperty& p, FormBuildContext& ctx);
bool SetMemoProperty(QWidget* w, const FormProperty& p, FormBuildContext& ctx);
bool SetShapeProperty(QWidget* w, const FormProperty& p, FormBuildContext& ctx);
bool SetBevelProperty(QWidget* w, const FormProperty& p, FormBuildContext& ctx);
bool SetPageControlProperty(QWidget* w, const FormProperty& p, FormBuildContext& ctx);
bool SetTabSheetProperty(QWidget* w, const FormProperty& p, FormBuildContext& ctx);
// The custom controls of designed forms.
bool SetThumbnailProperty(QWidget* w, const FormProperty& p, FormBuildContext& ctx);
bool SetMyButtonProperty(QWidget* w, const FormProperty& p, FormBuildContext& ctx);
bool SetMyMemoProperty(QWidget* w, const FormProperty& p, FormBuildContext& ctx);
bool SetJetButtonProperty(QWidget* w, const FormProperty& p, FormBuildContext& ctx);

}  // namespace cv
