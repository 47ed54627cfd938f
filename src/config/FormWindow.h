// The base class of every designed window: a dialog that knows the six form-level flags the
// designer writes into each form header and the components built from its text.
#pragma once

#include <string>
#include <vector>

#include <QDialog>

namespace cv {

class FormWindow : public QDialog {
  Q_OBJECT

 public:
  explicit FormWindow(QWidget* parent = nullptr);

  bool Sizeable = false;
  bool NoFrame = false;
  bool MaximizeButton = false;
  bool MinimizeButton = false;
  bool ShowButtons = false;
  bool MaximizeOnShow = false;
  // The form text's root is a frame or a data module: the window has no caption frame.
  bool FrameRoot = false;

  // Every component built from the form text, in text order (however deeply nested).
  std::vector<QWidget*> Components;
  // The component named name (any letter case), or nullptr.
  QWidget* FindComponent(const std::string& name) const;

  // Designed size of the window; the builder fills these, ApplyFormProperties uses them.
  int DesignWidth = -1, DesignHeight = -1, DesignClientWidth = -1, DesignClientHeight = -1;
  QWidget* ActiveControl = nullptr;

  // Border, caption buttons, maximized state and centring from the six flags.
  void ApplyFormProperties();

  virtual void FormCreate() {}

 protected:
  void showEvent(QShowEvent* e) override;
  // Escape does not close a designed window: only its "Close window" action and its close
  // button do.
  void keyPressEvent(QKeyEvent* e) override;
};

}  // namespace cv
