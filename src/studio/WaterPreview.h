// The live preview view: the water animation's frame, scaled to the view with its aspect
// ratio kept.
#pragma once

#include <QWidget>

namespace cv::studio {

class WaterAnimation;

class WaterPreview : public QWidget {
  Q_OBJECT

 public:
  WaterPreview(WaterAnimation& animation, QWidget* parent = nullptr);

  QSize sizeHint() const override { return {480, 300}; }
  // Where the frame lands in the widget.
  QRect FrameRect() const;

 signals:
  void shownChanged(bool shown);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  WaterAnimation& animation_;
  QRect lastFrameRect_;
};

}  // namespace cv::studio
