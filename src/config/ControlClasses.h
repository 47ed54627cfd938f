// Registers the picture browsing controls and the custom controls of designed forms with the
// form builder's class registry: ThumbnailGrid, PicturePreview, ImageButton, ClickableShape, ClickableBevel,
// TextMemo and JetButton. Call once before building a designed window; harmless twice.
#pragma once

namespace cv {

void RegisterBrowseFormClasses();

}  // namespace cv
