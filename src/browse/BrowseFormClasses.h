// Registers the picture browsing controls and the custom controls of designed forms with the
// form builder's class registry: TCVThumbnail2, TCVPreview, TMyButton, TMyShape, TMyBevel,
// TMyMemo and TJetButton. Call once before building a designed window; harmless twice.
#pragma once

namespace cv {

void RegisterBrowseFormClasses();

}  // namespace cv
