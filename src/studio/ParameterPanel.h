// The panel of the project's values: the four wave layers, the weather, the texts and the
// water sound, and the animation speed. Every change is an undoable edit of the document
// (the speed, which the project file does not hold, goes to the live preview).
//
// Ranges, as the renderer reads the values:
//   Amplitude    0 .. picture height px   a larger displacement only clamps at the edges
//   Cycles       0 .. picture height / 2  more cycles than half the rows cannot be seen
//   Phase step   0 .. 360 degrees a frame at 100 % speed; Forward moves the waves down
//   Cycle length 1 .. 65536 degrees        the renderer's cosine tables; 0 would stop the layer
//   Jitter       0 .. picture height px   each column is shifted up by 0 .. Jitter - 1 rows
//   Weather      count 0 .. 1000 (rain and snow draw at most 1000), speed level 0 .. 20 of
//                the speed table, rain angle 0 .. 180 degrees (90 falls straight down), drop
//                length 0 .. 100 tenths of the drop's own size
//   Speed        one of the speed table's values, 10 % .. 500 %
// A value outside these that a file already holds is shown and kept until it is edited.
#pragma once

#include <functional>

#include <QWidget>

#include "picture/PictureProject.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QTabBar;
class QLabel;
class QToolButton;

namespace cv::studio {

class StudioDocument;
class WaterAnimation;
struct ProjectFields;

inline constexpr int kMaxCycleDegrees = 65536;
inline constexpr int kMaxPhaseStep = 360;
inline constexpr int kMaxWeatherCount = 1000;
inline constexpr int kMaxRainAngle = 180;
inline constexpr int kMaxDropLength = 100;

class ParameterPanel : public QWidget {
  Q_OBJECT

 public:
  ParameterPanel(StudioDocument& doc, WaterAnimation& animation, QWidget* parent = nullptr);

  // The wave layer (0..3) the layer form shows.
  int CurrentLayer() const;
  void SetCurrentLayer(int layer);

  // Presets of the current layer's wave settings: the built-in ones, then the author's own
  // (kept in the editor's settings). Applying one is one undo step; false for an unknown name.
  QStringList PresetNames() const;
  bool ApplyPreset(const QString& name);
  void SavePreset(const QString& name);
  // The current layer's wave settings to the clipboard as text, and back from it into the
  // current layer (of this project or another); false when the clipboard holds none.
  void CopyLayer();
  bool PasteLayer();

 signals:
  void speedChanged(int percent);
  // The layer tab the author chose (0..3).
  void currentLayerChanged(int layer);

 private:
  void Refresh();
  void RefreshLayer();
  // Applies change to a copy of the document's fields as one undoable edit.
  void Edit(const QString& text, int key, const std::function<void(ProjectFields&)>& change);
  void ChooseSound();
  void RebuildPresetList();
  void SetCurrentWave(const WaveParams& wave, const QString& text);

  StudioDocument& doc_;
  WaterAnimation& animation_;
  bool refreshing_ = false;

  QTabBar* layerTabs_ = nullptr;
  QSpinBox* amplitude_ = nullptr;
  QSpinBox* cycles_ = nullptr;
  QSpinBox* phaseStep_ = nullptr;
  QComboBox* direction_ = nullptr;
  QCheckBox* horizontal_ = nullptr;
  QCheckBox* vertical_ = nullptr;
  QCheckBox* perspective_ = nullptr;
  QSpinBox* cycleDegrees_ = nullptr;
  QSpinBox* jitter_ = nullptr;
  QComboBox* preset_ = nullptr;
  QToolButton* savePreset_ = nullptr;

  QComboBox* weatherKind_ = nullptr;
  QSpinBox* weatherCount_ = nullptr;
  QComboBox* weatherSpeed_ = nullptr;
  QSpinBox* rainAngle_ = nullptr;
  QSpinBox* dropLength_ = nullptr;

  QLineEdit* title_ = nullptr;
  QPlainTextEdit* description_ = nullptr;
  QLineEdit* soundFile_ = nullptr;
  QToolButton* chooseSound_ = nullptr;
  QComboBox* speed_ = nullptr;
};

}  // namespace cv::studio
