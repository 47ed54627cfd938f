// The studio's main window: the canvas in the middle, the tools and their options in tool
// bars, the project's values and the live preview in docks, the menus, recent files, drag
// and drop, and the "save changes?" question on close.
#pragma once

#include <string>

#include <QMainWindow>
#include <QStringList>

class QAction;
class QActionGroup;
class QCheckBox;
class QComboBox;
class QDockWidget;
class QLabel;
class QMenu;
class QSlider;
class QSpinBox;
class QToolBar;

namespace cv::studio {

class FullScreenPreview;
class LayerPanel;
class MaskCanvas;
class ParameterPanel;
class StudioDocument;
class WaterAnimation;
class WaterPreview;

// Where the live water shows.
enum class PreviewPlacement {
  Beside,  // in its own panel beside the editor
  Over,    // on the canvas itself, under the mask overlay
  Hidden,
};

inline constexpr int kMaxRecentFiles = 8;

class StudioWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit StudioWindow(QWidget* parent = nullptr);
  ~StudioWindow() override;

  // Opens a file after asking to save the current project's changes. Shows the error and
  // returns false when the file cannot be opened (or the user cancelled).
  bool OpenFile(const QString& path);
  // Saves to the project's file, asking for one when it has none. False when not saved.
  bool Save();
  bool SaveAs();
  // Asks whether to save changes when there are any; false when the user cancelled.
  bool MaybeSave();
  // The file Save writes when the project has none yet (the -o of the command line).
  void SetOutputPath(const QString& path);
  // The engine Make Screensaver copies, as --engine names it.
  void SetEngine(const std::string& engine) { engine_ = engine; }

  PreviewPlacement Placement() const { return placement_; }
  void SetPlacement(PreviewPlacement placement);

  StudioDocument& Document() { return *doc_; }
  MaskCanvas& Canvas() { return *canvas_; }
  ParameterPanel& Parameters() { return *panel_; }
  WaterAnimation& Animation() { return *animation_; }
  WaterPreview& Preview() { return *preview_; }
  QAction* Action(const QString& name) const;
  FullScreenPreview& FullScreen() { return *fullScreen_; }

  QStringList RecentFiles() const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void CreateActions();
  void CreateMenus();
  void CreateToolBars();
  void CreateDocks();
  void UpdateTitle();
  void UpdateToolOptions();
  void UpdateAnimationShown();
  void UpdateStatusCounts();
  void AddRecentFile(const QString& path);
  void RebuildRecentMenu();
  void OpenDialog();
  void MakeScreensaver();
  void RunFullScreen();
  void ShowAbout();
  void ShowManual();
  void ExportMask();
  void ImportMask();

 public:
  // Mask export and import without the file dialogs (false after showing the error).
  bool ExportMaskTo(const QString& path);
  bool ImportMaskFrom(const QString& path);
  // The Help ▸ Manual page: the steps of a first project, every tool with its key and use,
  // every other key.
  QString ManualHtml() const;

 private:

  StudioDocument* doc_ = nullptr;
  WaterAnimation* animation_ = nullptr;
  MaskCanvas* canvas_ = nullptr;
  ParameterPanel* panel_ = nullptr;
  LayerPanel* layers_ = nullptr;
  QDockWidget* layerDock_ = nullptr;
  QDockWidget* historyDock_ = nullptr;
  WaterPreview* preview_ = nullptr;
  FullScreenPreview* fullScreen_ = nullptr;
  QDockWidget* panelDock_ = nullptr;
  QDockWidget* previewDock_ = nullptr;
  QMenu* recentMenu_ = nullptr;
  QActionGroup* toolGroup_ = nullptr;
  QActionGroup* placementGroup_ = nullptr;
  QComboBox* layerBox_ = nullptr;
  QSpinBox* radiusBox_ = nullptr;
  QSpinBox* toleranceBox_ = nullptr;
  QCheckBox* contiguousBox_ = nullptr;
  QSlider* opacitySlider_ = nullptr;
  QLabel* positionLabel_ = nullptr;
  QLabel* zoomLabel_ = nullptr;
  QLabel* countsLabel_ = nullptr;
  QAction* radiusAction_ = nullptr;
  QAction* toleranceAction_ = nullptr;
  QAction* contiguousAction_ = nullptr;
  PreviewPlacement placement_ = PreviewPlacement::Beside;
  QString outputPath_;
  std::string engine_;
  bool countsPending_ = false;
  bool resumeAfterFullScreen_ = false;
};

}  // namespace cv::studio
