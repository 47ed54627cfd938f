// How the custom controls appear to assistive technology (screen readers, switch access).
// Qt describes its own widgets; these controls paint themselves, so without their own
// descriptions a screen reader sees an unnamed "filler": the thumbnail grid is a list of
// items, named and ticked, the buttons and shapes are named by their caption or hint.
#pragma once

#include <QString>

class QWidget;

namespace cv::controls {

// Registers the descriptions with Qt's accessibility once per process; every custom control
// calls it when it is made, before anything can ask for its description.
void InstallAccessibility();

// The name a control without a caption of its own is known by: its tool tip, else the hint
// the form gave it (shown as a tool tip or not), its short part before a "|".
QString HintOf(const QWidget* w);

// A caption as a screen reader says it: the accelerator marks ("&") left out, "&&" kept as
// one "&".
QString WithoutAccelerator(const QString& caption);

}  // namespace cv::controls
