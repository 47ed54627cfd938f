// The toolkit's Align property: the values a control may carry and the watcher that keeps a
// container's aligned children in place as it and they change.
#pragma once

class QWidget;

namespace cv {

// A control's Align value, stored as an int in its kAlignProp property.
enum FormAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
inline constexpr const char* kAlignProp = "cvAlign";

// Realigns the children of w (AlignChildren) when it is resized, and its parent's when w is
// an aligned control shown or hidden.
void WatchAlignment(QWidget* w);

}  // namespace cv
