// The standard configuration windows: the form definition file a screensaver carries when its
// author brings none (data/forms/Standard.cvu, compiled in). "MainWindow" shows the product
// name, the thumbnail grid with ticks, the preview and the Previous / Next / Preview /
// Settings / Set as wallpaper / About / Close buttons; "AboutWindow" the product name, the
// publisher and the web site.
#pragma once

#include <string>

namespace cv {

// The form definition file as stored in the repository.
std::string StandardFormsTemplate();

// The form definition file for one screensaver. The publisher line and the web site link of
// the About window are hidden when the author left them empty, and the About button too when
// both are empty: the form text cannot test a placeholder, so the choice is made here, when
// packing, by giving those controls a Tag that hides them.
std::string StandardForms(const std::string& publisher, const std::string& website);

}  // namespace cv
