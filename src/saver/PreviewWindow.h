// Drawing the preview picture into a window of another program (the X11 window whose id
// the screensaver host passes after "/P").
#pragma once

#include <string>

namespace cv {

// The window id of the preview mode's second argument: decimal digits only. Throws cv::Error
// "Invalid window id <text>." for anything else (empty, signs, hex, overflow).
unsigned long ParseWindowId(const std::string& text);

// Waits until the window is viewable (blocking on the X connection, never spinning), then
// draws the picture file stretched over the window's whole area. Throws cv::Error when the
// display cannot be opened ("Cannot open the X display."), when no window has that id or it
// disappears while waited for ("No window with id <id>."), for an unsupported window format,
// and the decoder's errors for the picture.
void DrawPreviewInto(unsigned long windowId, const std::string& pictureFile);

}  // namespace cv
