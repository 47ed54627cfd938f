// The layers of the mask, one row each: shown or hidden on the canvas, locked against every
// tool, the colour the canvas shows it in, and a button that clears it (one undo step).
#pragma once

#include <array>
#include <cstdint>

#include <QWidget>

class QCheckBox;
class QLabel;
class QToolButton;

namespace cv::studio {

class MaskCanvas;
class StudioDocument;

class LayerPanel : public QWidget {
  Q_OBJECT

 public:
  LayerPanel(StudioDocument& doc, MaskCanvas& canvas, QWidget* parent = nullptr);

  // Sets the colour of layer code 1..4 (0x00RRGGBB) as the colour button does.
  void SetLayerColour(int code, uint32_t rgb);
  // Clears layer code 1..4 as its button does.
  void ClearLayer(int code);

 signals:
  // A layer's overlay colour changed (the swatches elsewhere follow).
  void colourChanged(int code, uint32_t rgb);

 private:
  void UpdateRow(int code);

  StudioDocument& doc_;
  MaskCanvas& canvas_;
  std::array<QCheckBox*, 5> shown_{};
  std::array<QCheckBox*, 5> locked_{};
  std::array<QToolButton*, 5> colour_{};
  std::array<QToolButton*, 5> clear_{};
};

}  // namespace cv::studio
