/*
 * Joins the document, the mask canvas, the docks and the water animation into the editor's main
 * window. Commands are QActions with object names: CreateActions makes the bulk of them, and
 * menus, tool bars and state updates look them up through Action(). Signals of the document drive
 * the title, the layer counts and which actions are enabled, while signals of the canvas keep the
 * tool options in step. Opening another file and closing the window both pass MaybeSave, which may
 * stop them. The animation also holds the speed and water quality that the full-screen show and
 * the screensaver dialog take over.
 */
#include "studio/StudioWindow.h"

#include <algorithm>
#include <array>
#include <exception>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>
#include <QUndoView>
#include <QVBoxLayout>

#include "picture/MaskEditing.h"
#include "i18n/Translations.h"
#include "image/PictureFormats.h"
#include "picture/MaskSelection.h"
#include "platform/Error.h"
#include "studio/FullScreenPreview.h"
#include "studio/LayerPanel.h"
#include "studio/MakeScreensaverDialog.h"
#include "studio/MaskCanvas.h"
#include "studio/ParameterPanel.h"
#include "studio/StudioDocument.h"
#include "studio/StudioIcons.h"
#include "studio/WaterAnimation.h"
#include "studio/WaterPreview.h"

namespace cv::studio {
namespace {

// The settings key shared by RecentFiles, AddRecentFile and Clear List. Another value would leave
// the lists users already have behind.
const char kRecentKey[] = "recentFiles";

// Two semicolons part the entries, and the dialog starts with the first one, so pictures and
// projects show together. The last entry matters for a project with another extension, which the
// document can still tell by its first bytes.
QString PictureFilter() {
  return QObject::tr("Pictures and projects (*.cvp *.jpg *.jpeg *.bmp *.gif *.png *.webp);;"
                     "Picture projects (*.cvp);;"
                     "Pictures (*.jpg *.jpeg *.bmp *.gif *.png *.webp);;All files (*)");
}

// The style's own pixmap steps in when the icon theme has no icon of that name or there is no
// theme, so the action does not end up without a picture.
QIcon ThemeIcon(const char* name, QStyle::StandardPixmap fallback, const QWidget* w) {
  return QIcon::fromTheme(name, w->style()->standardIcon(fallback));
}

// One pixel of three gives "33.3 %". An empty whole returns early instead of dividing by zero.
QString PercentText(int64_t part, int64_t whole) {
  if (whole <= 0) return QStringLiteral("0 %");
  return QObject::tr("%1 %").arg(100.0 * static_cast<double>(part) / static_cast<double>(whole), 0, 'f', 1);
}

}  // namespace

StudioWindow::StudioWindow(QWidget* parent) : QMainWindow(parent) {
  setObjectName("studioWindow");
  setAcceptDrops(true);
  doc_ = new StudioDocument(this);
  animation_ = new WaterAnimation(*doc_, this);
  // primaryScreen() is null when no screen is attached; the animation then keeps the rate it has.
  if (const QScreen* screen = QApplication::primaryScreen()) animation_->SetRate(screen->refreshRate());
  canvas_ = new MaskCanvas(*doc_, this);
  setCentralWidget(canvas_);
  fullScreen_ = new FullScreenPreview(this);
  // RunFullScreen pauses the studio's water and notes in resumeAfterFullScreen_ whether it was
  // playing. Water that was paused before the show therefore stays paused after it.
  connect(fullScreen_, &FullScreenPreview::finished, this, [this] {
    if (resumeAfterFullScreen_) animation_->SetPlaying(true);
  });

  // The order of these four calls matters. CreateDocks puts the play and full-screen actions on
  // buttons, so CreateActions comes first; CreateMenus needs the docks for their toggle actions,
  // and CreateToolBars connects to the panel that CreateDocks makes.
  CreateActions();
  CreateDocks();
  CreateMenus();
  CreateToolBars();

  positionLabel_ = new QLabel;
  zoomLabel_ = new QLabel;
  countsLabel_ = new QLabel;
  countsLabel_->setToolTip(tr("Share of the picture in each wave layer"));
  statusBar()->addWidget(positionLabel_, 1);
  statusBar()->addPermanentWidget(countsLabel_);
  statusBar()->addPermanentWidget(zoomLabel_);

  connect(doc_, &StudioDocument::fileStateChanged, this, &StudioWindow::UpdateTitle);
  connect(doc_, &StudioDocument::projectReplaced, this, [this] {
    UpdateTitle();
    UpdateStatusCounts();
    UpdateAnimationShown();
    const bool has = doc_->HasProject();
    // These actions make no sense without a picture. Make Screensaver is not among them, since its
    // dialog also opens with an empty list of pictures.
    for (const char* name : {"save", "saveAs", "fullScreen", "zoomIn", "zoomOut", "zoomFit", "zoom100", "play",
                             "importMask", "exportMask", "selectAll", "selectNone", "invertSelection"})
      Action(name)->setEnabled(has);
  });
  connect(doc_, &StudioDocument::maskChanged, this, [this] {
    // Counting every pixel on each dab would cost more than the dab: once the stroke rests.
    if (countsPending_) return;
    countsPending_ = true;
    // Later changes do not restart the timer. A dab at 0 ms starts it, the dabs up to 150 ms are
    // covered by the one count at its end, and the next dab starts it anew, so during a long
    // stroke the counts refresh about every 150 ms.
    QTimer::singleShot(150, this, [this] {
      countsPending_ = false;
      UpdateStatusCounts();
    });
  });
  // Below a tenth the text gets one decimal, because whole percents are too coarse there: 0.055
  // reads "5.5 %", while 0.5 reads "50 %".
  connect(canvas_, &MaskCanvas::zoomChanged, this,
          [this](double zoom) { zoomLabel_->setText(tr("%1 %").arg(zoom * 100, 0, 'f', zoom < 0.1 ? 1 : 0)); });
  connect(canvas_, &MaskCanvas::cursorMoved, this, [this](int x, int y, bool inside) {
    // The return has to come before the pixel is read, because outside the picture x and y name no
    // pixel of the mask.
    if (!inside) {
      positionLabel_->clear();
      return;
    }
    const int code = RegionCodeOf(doc_->Mask().Pixel(x, y));
    positionLabel_->setText(code == 0 ? tr("%1, %2 — no layer").arg(x).arg(y)
                                      : tr("%1, %2 — layer %3").arg(x).arg(y).arg(code));
  });
  connect(canvas_, &MaskCanvas::toolSettingsChanged, this, &StudioWindow::UpdateToolOptions);
  // The frame to show is the renderer's water or weather bitmap, or the still picture before
  // the first frame: which one can change from frame to frame.
  connect(animation_, &WaterAnimation::frameAdvanced, this, [this] {
    if (placement_ == PreviewPlacement::Over) canvas_->SetLiveFrame(&animation_->Frame());
  });
  connect(canvas_, &MaskCanvas::liveFramePainted, animation_, &WaterAnimation::FrameShown);

  // Every tooltip of an action with a key names the key.
  for (QAction* a : findChildren<QAction*>()) {
    // The tool actions are passed over because CreateActions has already put their key into the
    // tooltip. The loop has to run after the menus are built, so that it also finds the actions
    // made there, such as the manual's.
    if (a->shortcut().isEmpty() || a->actionGroup() == toolGroup_) continue;
    const QString key = a->shortcut().toString(QKeySequence::NativeText);
    QString tip = a->toolTip();
    if (tip.isEmpty() || tip == QString(a->text()).remove('&')) tip = QString(a->text()).remove('&');
    // A tip that names its key already stays as it is; otherwise "Save" with Ctrl+S becomes "Save
    // (Ctrl+S)".
    if (!tip.contains(key)) a->setToolTip(QStringLiteral("%1 (%2)").arg(tip, key));
  }

  resize(1280, 800);
  // The keys of the tools work at once.
  canvas_->setFocus();
  UpdateTitle();
  UpdateToolOptions();
  RebuildRecentMenu();
  // No project is open yet. Sending the signal once by hand runs the handler above, which disables
  // the actions that need a picture and empties the counts, so the first state needs no code of
  // its own.
  emit doc_->projectReplaced();
}

StudioWindow::~StudioWindow() {
  // The children outlive this part of the window; their signals must no longer reach it
  // (hiding the docks while they are destroyed would call back into a half-gone window).
  for (QObject* child : std::initializer_list<QObject*>{doc_, animation_, canvas_, preview_, previewDock_, panelDock_,
                                                        layers_, layerDock_, fullScreen_})
    disconnect(child, nullptr, this, nullptr);
}

// Searches the whole tree below the window by object name and gives null when nothing matches. The
// callers here use the result unchecked, so a name must be spelled as in setObjectName and its
// action must exist before the lookup.
QAction* StudioWindow::Action(const QString& name) const { return findChild<QAction*>(name); }

// ---- Actions, menus, tool bars -----------------------------------------------------------------

void StudioWindow::CreateActions() {
  auto make = [this](const char* name, const QString& text, const QKeySequence& key = {}) {
    auto* a = new QAction(text, this);
    a->setObjectName(name);
    if (!key.isEmpty()) a->setShortcut(key);
    return a;
  };
  QAction* open = make("open", tr("&Open…"), QKeySequence::Open);
  open->setIcon(ThemeIcon("document-open", QStyle::SP_DialogOpenButton, this));
  open->setToolTip(tr("Open a picture to start a project, or a picture project"));
  connect(open, &QAction::triggered, this, &StudioWindow::OpenDialog);
  QAction* save = make("save", tr("&Save"), QKeySequence::Save);
  save->setIcon(ThemeIcon("document-save", QStyle::SP_DialogSaveButton, this));
  connect(save, &QAction::triggered, this, &StudioWindow::Save);
  QAction* saveAs = make("saveAs", tr("Save &As…"));
  // Not every platform theme has a Save As key; Ctrl+Shift+S is the one authors expect.
  QList<QKeySequence> saveAsKeys = QKeySequence::keyBindings(QKeySequence::SaveAs);
  // The first key of the list is the main one, which the menu, the tooltip and the manual show.
  // That is why the missing key is put in front; a list that holds it already keeps the platform's
  // order.
  if (!saveAsKeys.contains(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)))
    saveAsKeys.prepend(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  saveAs->setShortcuts(saveAsKeys);
  saveAs->setIcon(ThemeIcon("document-save-as", QStyle::SP_DialogSaveButton, this));
  connect(saveAs, &QAction::triggered, this, &StudioWindow::SaveAs);
  QAction* makeSaver = make("makeScreensaver", tr("&Make Screensaver…"), QKeySequence(Qt::CTRL | Qt::Key_M));
  connect(makeSaver, &QAction::triggered, this, &StudioWindow::MakeScreensaver);
  QAction* quit = make("quit", tr("&Quit"), QKeySequence::Quit);
  connect(quit, &QAction::triggered, this, &QWidget::close);

  QUndoStack& undo = doc_->UndoStack();
  QAction* undoAction = undo.createUndoAction(this, tr("&Undo"));
  undoAction->setObjectName("undo");
  undoAction->setShortcut(QKeySequence::Undo);
  undoAction->setIcon(ThemeIcon("edit-undo", QStyle::SP_ArrowBack, this));
  QAction* redoAction = undo.createRedoAction(this, tr("&Redo"));
  redoAction->setObjectName("redo");
  redoAction->setShortcuts({QKeySequence::Redo, QKeySequence(Qt::CTRL | Qt::Key_Y)});
  redoAction->setIcon(ThemeIcon("edit-redo", QStyle::SP_ArrowForward, this));
  // A stroke still under the mouse becomes its own step before it can be undone.
  for (QAction* a : {undoAction, redoAction}) disconnect(a, &QAction::triggered, nullptr, nullptr);
  // createUndoAction had connected the action to the stack itself. That connection is cut above,
  // or one press would undo twice: once through the stack's own slot and once here. The stack
  // still enables, disables and renames the action, since those connections run the other way.
  connect(undoAction, &QAction::triggered, this, [this] {
    canvas_->FinishGesture();
    doc_->UndoStack().undo();
  });
  connect(redoAction, &QAction::triggered, this, [this] {
    canvas_->FinishGesture();
    doc_->UndoStack().redo();
  });

  QAction* copyLayer = make("copyLayer", tr("&Copy Layer Waves"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
  copyLayer->setToolTip(tr("Copy the current layer's wave settings, to paste into another layer or project"));
  connect(copyLayer, &QAction::triggered, this, [this] { panel_->CopyLayer(); });
  QAction* pasteLayer = make("pasteLayer", tr("&Paste Layer Waves"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V));
  connect(pasteLayer, &QAction::triggered, this, [this] {
    if (!panel_->PasteLayer()) statusBar()->showMessage(tr("The clipboard holds no layer's wave settings"), 3000);
  });

  QAction* zoomIn = make("zoomIn", tr("Zoom &In"), QKeySequence::ZoomIn);
  zoomIn->setIcon(ThemeIcon("zoom-in", QStyle::SP_ArrowUp, this));
  connect(zoomIn, &QAction::triggered, canvas_, &MaskCanvas::ZoomIn);
  QAction* zoomOut = make("zoomOut", tr("Zoom &Out"), QKeySequence::ZoomOut);
  zoomOut->setIcon(ThemeIcon("zoom-out", QStyle::SP_ArrowDown, this));
  connect(zoomOut, &QAction::triggered, canvas_, &MaskCanvas::ZoomOut);
  QAction* fit = make("zoomFit", tr("&Fit in Window"), QKeySequence(Qt::CTRL | Qt::Key_0));
  fit->setIcon(ThemeIcon("zoom-fit-best", QStyle::SP_TitleBarMaxButton, this));
  connect(fit, &QAction::triggered, canvas_, &MaskCanvas::ZoomToFit);
  QAction* actual = make("zoom100", tr("&Actual Size (100 %)"), QKeySequence(Qt::CTRL | Qt::Key_1));
  actual->setIcon(ThemeIcon("zoom-original", QStyle::SP_TitleBarNormalButton, this));
  connect(actual, &QAction::triggered, canvas_, &MaskCanvas::ZoomActualSize);

  QAction* play = make("play", tr("&Play"), QKeySequence(Qt::CTRL | Qt::Key_Space));
  play->setCheckable(true);
  play->setChecked(animation_->Playing());
  play->setToolTip(tr("Play or pause the live water"));
  auto playLook = [this, play](bool playing) {
    // A click emits toggled, SetPlaying changes the animation, and playingChanged comes back here.
    // Without the blocker, setChecked could emit toggled again and call SetPlaying while the
    // animation is still reporting its change.
    const QSignalBlocker block(play);
    play->setChecked(playing);
    play->setText(playing ? tr("&Pause") : tr("&Play"));
    play->setIcon(playing ? ThemeIcon("media-playback-pause", QStyle::SP_MediaPause, this)
                          : ThemeIcon("media-playback-start", QStyle::SP_MediaPlay, this));
  };
  playLook(animation_->Playing());
  connect(play, &QAction::toggled, animation_, &WaterAnimation::SetPlaying);
  connect(animation_, &WaterAnimation::playingChanged, this, playLook);
  QAction* full = make("fullScreen", tr("&Full-Screen Preview"), QKeySequence(Qt::Key_F5));
  full->setIcon(ThemeIcon("view-fullscreen", QStyle::SP_TitleBarMaxButton, this));
  full->setToolTip(tr("Show the project as the screensaver shows it, on the whole screen"));
  connect(full, &QAction::triggered, this, &StudioWindow::RunFullScreen);
  QAction* smooth = make("smoothWater", tr("&Smooth Water"));
  smooth->setCheckable(true);
  smooth->setChecked(animation_->Quality() == WaterQuality::Smooth);
  smooth->setToolTip(tr("Preview and make the screensaver with smooth water (sub-pixel waves kept to their "
                        "layers); off: the classic water of older screensavers"));
  // The choice is kept in the animation and nowhere else in the window. RunFullScreen and
  // MakeScreensaver read it from there, so the show and the dialog start with the quality of the
  // preview.
  connect(smooth, &QAction::toggled, this, [this](bool on) {
    animation_->SetQuality(on ? WaterQuality::Smooth : WaterQuality::Classic);
  });

  // A QActionGroup is exclusive by default: checking one action unchecks the others. SetPlacement
  // and the handler of the preview dock rely on this and check just the new one.
  placementGroup_ = new QActionGroup(this);
  const std::array<std::tuple<const char*, QString, PreviewPlacement>, 3> placements = {{
      {"previewBeside", tr("Preview &Beside the Editor"), PreviewPlacement::Beside},
      {"previewOver", tr("Preview &Over the Editor"), PreviewPlacement::Over},
      {"previewHidden", tr("&No Preview"), PreviewPlacement::Hidden},
  }};
  for (const auto& [name, text, placement] : placements) {
    QAction* a = make(name, text);
    a->setCheckable(true);
    a->setChecked(placement == placement_);
    a->setActionGroup(placementGroup_);
    // Connected to triggered and not to toggled: SetPlacement calls setChecked on these actions,
    // which emits toggled but not triggered, so it does not call itself. The value is copied into
    // the lambda because the loop variable is gone by the time of a click.
    connect(a, &QAction::triggered, this, [this, placement = placement] { SetPlacement(placement); });
  }
  Action("previewOver")->setShortcut(QKeySequence(Qt::Key_F6));

  toolGroup_ = new QActionGroup(this);
  // The order of the rows is the order in the Tools menu, on the tool bar and in the manual, which
  // all go through the group's actions. UpdateToolOptions finds the actions by the names given
  // here.
  const std::array<std::tuple<const char*, QString, MaskTool, Qt::Key, QString>, 8> tools = {{
      {"toolBrush", tr("&Brush"), MaskTool::Brush, Qt::Key_B, tr("Paint the layer with a round brush")},
      {"toolEraser", tr("&Eraser"), MaskTool::Eraser, Qt::Key_E, tr("Take pixels out of every layer")},
      {"toolPolygon", tr("&Polygon"), MaskTool::Polygon, Qt::Key_P,
       tr("Click the corners; double-click, Enter or a click on the first corner fills the shape")},
      {"toolRectangle", tr("&Rectangle"), MaskTool::Rectangle, Qt::Key_R, tr("Drag to fill a rectangle")},
      {"toolFill", tr("&Fill"), MaskTool::Fill, Qt::Key_F, tr("Fill the pixels of a colour similar to the clicked one")},
      {"toolSelectRectangle", tr("Rectangle &Select"), MaskTool::SelectRectangle, Qt::Key_M,
       tr("Drag to select a rectangle, also from outside the picture; Shift adds, Ctrl subtracts, both intersect")},
      {"toolLasso", tr("&Lasso"), MaskTool::Lasso, Qt::Key_L,
       tr("Drag around an area, or click its corners; Shift adds, Ctrl subtracts, both intersect")},
      {"toolWand", tr("Magic &Wand"), MaskTool::Wand, Qt::Key_W,
       tr("Select the pixels of a colour near the clicked one (Tolerance, Contiguous); Shift adds, Ctrl subtracts, both intersect")},
  }};
  const QColor ink = palette().color(QPalette::WindowText);
  for (const auto& [name, text, tool, key, tip] : tools) {
    QAction* a = make(name, text, QKeySequence(key));
    a->setCheckable(true);
    a->setChecked(tool == canvas_->Tools().Tool);
    a->setIcon(ToolIcon(tool, ink));
    // The line break tag makes this tooltip rich text. The status tip set next holds the bare
    // sentence, which the status bar shows and ManualHtml puts into its table of tools, so both
    // are needed.
    a->setToolTip(QStringLiteral("%1 (%2)<br>%3").arg(QString(text).remove('&'),
                                                        QKeySequence(key).toString(QKeySequence::NativeText), tip));
    a->setStatusTip(tip);
    a->setActionGroup(toolGroup_);
    connect(a, &QAction::triggered, canvas_, [this, tool = tool] { canvas_->SetTool(tool); });
    // A single key belongs to the canvas: typed into a field it is text.
    a->setShortcutContext(Qt::WidgetShortcut);
    // Adding the action to the canvas is what makes the key work there: with Qt::WidgetShortcut it
    // fires while a widget that holds the action has the keyboard focus.
    canvas_->addAction(a);
  }

  // The selection.
  auto selection = [&](const char* name, const QString& text, const QKeySequence& key, auto slot) {
    QAction* a = make(name, text, key);
    connect(a, &QAction::triggered, canvas_, slot);
    return a;
  };
  selection("selectAll", tr("Select &All"), QKeySequence(Qt::CTRL | Qt::Key_A), [this] { canvas_->SelectAll(); });
  selection("selectNone", tr("Select &None"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A), [this] { canvas_->SelectNone(); });
  selection("invertSelection", tr("&Invert Selection"), QKeySequence(Qt::CTRL | Qt::Key_I), [this] { canvas_->InvertSelection(); });
  selection("growSelection", tr("&Grow Selection…"), {}, [this] {
    bool ok = false;
    // The dialog starts at 5 and accepts 1 to 500. It returns a number on Cancel too, so ok alone
    // tells whether the user agreed.
    const int n = QInputDialog::getInt(this, tr("Grow Selection"), tr("Grow by (pixels):"), 5, 1, 500, 1, &ok);
    if (ok) canvas_->GrowSelection(n);
  });
  selection("shrinkSelection", tr("S&hrink Selection…"), {}, [this] {
    bool ok = false;
    const int n = QInputDialog::getInt(this, tr("Shrink Selection"), tr("Shrink by (pixels):"), 5, 1, 500, 1, &ok);
    if (ok) canvas_->ShrinkSelection(n);
  });
  selection("fillSelection", tr("&Fill Selection with Layer"), QKeySequence(Qt::CTRL | Qt::Key_F), [this] { canvas_->FillSelection(); });
  QAction* erase = selection("eraseSelection", tr("&Erase Selection"), QKeySequence(Qt::Key_Delete), [this] { canvas_->EraseSelection(); });
  // Delete is limited to the canvas like the tool keys, so that pressing it in a text or number
  // field removes a character there and not the selected part of the mask.
  erase->setShortcutContext(Qt::WidgetShortcut);
  canvas_->addAction(erase);
  // The selection starts out empty, and selectionChanged speaks up on changes, so the first state
  // is set by hand. Without a selection these four have nothing to work on.
  for (const char* name : {"fillSelection", "eraseSelection", "growSelection", "shrinkSelection"})
    Action(name)->setEnabled(false);
  connect(canvas_, &MaskCanvas::selectionChanged, this, [this] {
    const bool any = !canvas_->CurrentSelection().None();
    for (const char* name : {"fillSelection", "eraseSelection", "growSelection", "shrinkSelection"})
      Action(name)->setEnabled(any);
  });

  QAction* exportMask = make("exportMask", tr("E&xport Mask…"));
  exportMask->setToolTip(tr("Write the mask as an 8-bit PNG of layer codes (0 no layer, 1 to 4)"));
  connect(exportMask, &QAction::triggered, this, &StudioWindow::ExportMask);
  QAction* importMask = make("importMask", tr("&Import Mask…"));
  importMask->setToolTip(tr("Read the mask from an 8-bit PNG of layer codes of the picture's size"));
  connect(importMask, &QAction::triggered, this, &StudioWindow::ImportMask);
}

void StudioWindow::CreateMenus() {
  QMenu* file = menuBar()->addMenu(tr("&File"));
  file->addAction(Action("open"));
  // Made empty here. RebuildRecentMenu fills it at the end of the constructor and again whenever
  // the stored list changes.
  recentMenu_ = file->addMenu(tr("Open &Recent"));
  recentMenu_->setObjectName("recentMenu");
  file->addSeparator();
  file->addAction(Action("save"));
  file->addAction(Action("saveAs"));
  file->addSeparator();
  file->addAction(Action("importMask"));
  file->addAction(Action("exportMask"));
  file->addSeparator();
  file->addAction(Action("makeScreensaver"));
  file->addSeparator();
  file->addAction(Action("quit"));

  QMenu* edit = menuBar()->addMenu(tr("&Edit"));
  edit->addAction(Action("undo"));
  edit->addAction(Action("redo"));
  edit->addSeparator();
  edit->addAction(Action("copyLayer"));
  edit->addAction(Action("pasteLayer"));

  QMenu* tools = menuBar()->addMenu(tr("&Tools"));
  for (QAction* a : toolGroup_->actions()) tools->addAction(a);

  QMenu* select = menuBar()->addMenu(tr("&Select"));
  for (const char* name : {"selectAll", "selectNone", "invertSelection"}) select->addAction(Action(name));
  select->addSeparator();
  for (const char* name : {"growSelection", "shrinkSelection"}) select->addAction(Action(name));
  select->addSeparator();
  for (const char* name : {"fillSelection", "eraseSelection"}) select->addAction(Action(name));

  QMenu* view = menuBar()->addMenu(tr("&View"));
  view->addAction(Action("zoomIn"));
  view->addAction(Action("zoomOut"));
  view->addAction(Action("zoomFit"));
  view->addAction(Action("zoom100"));
  view->addSeparator();
  for (QAction* a : placementGroup_->actions()) view->addAction(a);
  view->addSeparator();
  // These actions come from the docks, so their check marks follow a dock that is closed by its
  // own button. The preview dock is not listed, because its visibility belongs to the three
  // placement actions above.
  view->addAction(panelDock_->toggleViewAction());
  view->addAction(layerDock_->toggleViewAction());
  view->addAction(historyDock_->toggleViewAction());

  QMenu* water = menuBar()->addMenu(tr("&Water"));
  water->addAction(Action("play"));
  water->addAction(Action("fullScreen"));
  water->addAction(Action("smoothWater"));

  QMenu* help = menuBar()->addMenu(tr("&Help"));
  QAction* manual = help->addAction(tr("&Manual"));
  manual->setObjectName("manual");
  manual->setShortcut(QKeySequence::HelpContents);
  // setShortcut takes the platform's main key for help, which may be another one or none at all.
  // F1 replaces it in that case.
  if (!manual->shortcuts().contains(QKeySequence(Qt::Key_F1))) manual->setShortcut(QKeySequence(Qt::Key_F1));
  connect(manual, &QAction::triggered, this, &StudioWindow::ShowManual);
  QAction* about = help->addAction(tr("&About cvstudio"));
  connect(about, &QAction::triggered, this, &StudioWindow::ShowAbout);
}

void StudioWindow::CreateToolBars() {
  QToolBar* main = addToolBar(tr("File"));
  main->setObjectName("fileToolBar");
  main->addAction(Action("open"));
  main->addAction(Action("save"));
  main->addSeparator();
  main->addAction(Action("undo"));
  main->addAction(Action("redo"));
  main->addSeparator();
  main->addAction(Action("zoomFit"));
  main->addAction(Action("zoom100"));
  main->addSeparator();
  main->addAction(Action("play"));
  main->addAction(Action("fullScreen"));

  QToolBar* tools = new QToolBar(tr("Tools"), this);
  tools->setObjectName("toolsToolBar");
  addToolBar(Qt::LeftToolBarArea, tools);
  for (QAction* a : toolGroup_->actions()) tools->addAction(a);

  QToolBar* options = addToolBar(tr("Tool Options"));
  options->setObjectName("toolOptionsToolBar");
  layerBox_ = new QComboBox;
  layerBox_->setObjectName("layerBox");
  layerBox_->setToolTip(tr("The wave layer the tools paint (keys 1 to 4; 0 for none)"));
  const LayerOverlayStyle& style = canvas_->OverlayStyle();
  // The index of an entry is also its layer code, 0 for none and 1 to 4 for the waves. SetLayer,
  // the number keys and the colour update in CreateDocks use one as the other, so an entry added
  // in front or between would shift the layers.
  layerBox_->addItem(LayerSwatch(0, 0), tr("No layer"), 0);
  for (int i = 1; i <= 4; ++i)
    layerBox_->addItem(LayerSwatch(i, style.colours[static_cast<size_t>(i)]), tr("Layer %1").arg(i), i);
  // Set before the connection below is made, so that showing the canvas's current layer does not
  // set it again.
  layerBox_->setCurrentIndex(canvas_->Tools().Layer);
  connect(layerBox_, &QComboBox::currentIndexChanged, this, [this](int index) {
    canvas_->SetLayer(index);
    // The panel counts from 0, the box from "No layer": Layer 3 is index 3 here and tab 2 there.
    // "No layer" has no tab, so the panel then stays where it is.
    if (index >= 1) panel_->SetCurrentLayer(index - 1);
  });
  auto* layerLabel = new QLabel(tr("Layer:"));
  layerLabel->setBuddy(layerBox_);
  options->addWidget(layerLabel);
  options->addWidget(layerBox_);
  for (int i = 0; i <= 4; ++i) {
    auto* a = new QAction(this);
    // The codes of the digit keys follow one another, so Key_0 + 3 is Key_3. The keys set the box
    // and not the canvas, because the handler of the box passes the layer on to both the canvas
    // and the panel.
    a->setShortcut(QKeySequence(Qt::Key_0 + i));
    a->setShortcutContext(Qt::WidgetShortcut);
    connect(a, &QAction::triggered, layerBox_, [this, i] { layerBox_->setCurrentIndex(i); });
    canvas_->addAction(a);
  }
  // The tab of the water panel is the layer the tools paint, and the other way round.
  connect(panel_, &ParameterPanel::currentLayerChanged, layerBox_, [this](int layer) {
    // Ends the round trip between the two. Key 2 sets index 2, the panel moves to its layer 1 and
    // reports it, and as 1 + 1 is already the index, nothing more happens.
    if (layerBox_->currentIndex() != layer + 1) layerBox_->setCurrentIndex(layer + 1);
  });
  options->addSeparator();

  radiusBox_ = new QSpinBox;
  radiusBox_->setObjectName("radiusBox");
  // The range has to be set before the value, since a spin box cuts a value to the range it has at
  // that moment, and its default ends at 99.
  radiusBox_->setRange(kMinBrushRadius, kMaxBrushRadiusUi);
  radiusBox_->setSuffix(tr(" px"));
  radiusBox_->setValue(canvas_->Tools().BrushRadius);
  radiusBox_->setToolTip(tr("Brush radius in pixels of the picture ([ and ] change it)"));
  connect(radiusBox_, &QSpinBox::valueChanged, canvas_, &MaskCanvas::SetBrushRadius);
  auto* radiusLabel = new QLabel(tr(" Radius:"));
  radiusLabel->setBuddy(radiusBox_);
  options->addWidget(radiusLabel);
  radiusAction_ = options->addWidget(radiusBox_);

  toleranceBox_ = new QSpinBox;
  toleranceBox_->setObjectName("toleranceBox");
  toleranceBox_->setRange(0, 100);
  toleranceBox_->setSuffix(tr(" %"));
  toleranceBox_->setValue(canvas_->Tools().Tolerance);
  toleranceBox_->setToolTip(tr("How far a colour may differ from the clicked one and still be filled"));
  connect(toleranceBox_, &QSpinBox::valueChanged, canvas_, &MaskCanvas::SetTolerance);
  auto* toleranceLabel = new QLabel(tr(" Tolerance:"));
  toleranceLabel->setBuddy(toleranceBox_);
  options->addWidget(toleranceLabel);
  toleranceAction_ = options->addWidget(toleranceBox_);
  contiguousBox_ = new QCheckBox(tr("Contiguous"));
  contiguousBox_->setObjectName("contiguousBox");
  contiguousBox_->setChecked(canvas_->Tools().Scope == FillScope::Contiguous);
  contiguousBox_->setToolTip(tr("Fill only the connected area around the click; off: every similar pixel of the picture"));
  connect(contiguousBox_, &QCheckBox::toggled, canvas_, [this](bool on) {
    canvas_->SetFillScope(on ? FillScope::Contiguous : FillScope::Global);
  });
  contiguousAction_ = options->addWidget(contiguousBox_);
  options->addSeparator();

  opacitySlider_ = new QSlider(Qt::Horizontal);
  opacitySlider_->setObjectName("opacitySlider");
  opacitySlider_->setRange(0, 100);
  opacitySlider_->setValue(canvas_->OverlayOpacity());
  opacitySlider_->setFixedWidth(120);
  opacitySlider_->setToolTip(tr("Opacity of the layer colours over the picture"));
  connect(opacitySlider_, &QSlider::valueChanged, canvas_, &MaskCanvas::SetOverlayOpacity);
  auto* opacityLabel = new QLabel(tr(" Overlay:"));
  opacityLabel->setBuddy(opacitySlider_);
  options->addWidget(opacityLabel);
  options->addWidget(opacitySlider_);
}

void StudioWindow::CreateDocks() {
  panel_ = new ParameterPanel(*doc_, *animation_);
  auto* scroll = new QScrollArea;
  scroll->setWidget(panel_);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // With this bar off, a field beyond the right edge could not be scrolled into view. The minimum
  // width computed below is what keeps the fields within reach.
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Wide enough for the panel's fields beside a vertical scroll bar.
  scroll->setMinimumWidth(panel_->minimumSizeHint().width() +
                          scroll->verticalScrollBar()->sizeHint().width() + 4);
  panelDock_ = new QDockWidget(tr("Water"), this);
  panelDock_->setObjectName("panelDock");
  panelDock_->setWidget(scroll);
  panelDock_->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetClosable |
                          QDockWidget::DockWidgetFloatable);
  addDockWidget(Qt::RightDockWidgetArea, panelDock_);

  layers_ = new LayerPanel(*doc_, *canvas_);
  layerDock_ = new QDockWidget(tr("Layers"), this);
  layerDock_->setObjectName("layerDock");
  layerDock_->setWidget(layers_);
  addDockWidget(Qt::LeftDockWidgetArea, layerDock_);
  // The view is tied to the document's undo stack and follows it without further connections; a
  // click on a step moves the stack to that step. The empty label stands for the state before the
  // first step.
  auto* history = new QUndoView(&doc_->UndoStack());
  history->setObjectName("historyView");
  history->setEmptyLabel(tr("Opened"));
  historyDock_ = new QDockWidget(tr("History"), this);
  historyDock_->setObjectName("historyDock");
  historyDock_->setWidget(history);
  addDockWidget(Qt::LeftDockWidgetArea, historyDock_);
  connect(layers_, &LayerPanel::colourChanged, this, [this](int code, uint32_t rgb) {
    // The docks are made before the tool bars, so the box does not exist yet when this connection
    // is made.
    if (layerBox_) layerBox_->setItemIcon(code, LayerSwatch(code, rgb));
  });

  preview_ = new WaterPreview(*animation_);
  auto* previewBox = new QWidget;
  auto* layout = new QVBoxLayout(previewBox);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addWidget(preview_, 1);
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(4, 0, 4, 4);
  for (const char* name : {"play", "fullScreen"}) {
    auto* button = new QToolButton;
    // With a default action the button takes its text, icon, check mark and enabled state from the
    // action. What playLook changes thus shows on this button, on the tool bar and in the menu
    // alike.
    button->setDefaultAction(Action(name));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    bar->addWidget(button);
  }
  bar->addStretch();
  layout->addLayout(bar);
  previewDock_ = new QDockWidget(tr("Preview"), this);
  previewDock_->setObjectName("previewDock");
  previewDock_->setWidget(previewBox);
  addDockWidget(Qt::RightDockWidgetArea, previewDock_);
  // The split puts the panel under the preview in the right-hand area. The two heights below are
  // wishes that Qt fits to the room there is, so they work mainly as a proportion.
  splitDockWidget(previewDock_, panelDock_, Qt::Vertical);
  resizeDocks({previewDock_, panelDock_}, {330, 470}, Qt::Vertical);
  connect(preview_, &WaterPreview::shownChanged, this, &StudioWindow::UpdateAnimationShown);
  // The signal also comes with false when the dock merely goes behind another tab, so isVisible()
  // is asked as well before the preview counts as closed.
  connect(previewDock_, &QDockWidget::visibilityChanged, this, [this](bool visible) {
    // Closing the panel by its own button hides the preview; the menu follows.
    if (!visible && placement_ == PreviewPlacement::Beside && !previewDock_->isVisible()) {
      placement_ = PreviewPlacement::Hidden;
      Action("previewHidden")->setChecked(true);
    }
    UpdateAnimationShown();
  });
}

// ---- State -----------------------------------------------------------------------------------------

void StudioWindow::SetPlacement(PreviewPlacement placement) {
  // Has to be set before setVisible below. Hiding the dock runs its visibility handler, which
  // takes a hidden dock as closed by the user while placement_ is still Beside, and would turn a
  // change to Over into Hidden.
  placement_ = placement;
  // The placement's value is the index, so the names must stand in the order of the values of
  // PreviewPlacement.
  const char* names[] = {"previewBeside", "previewOver", "previewHidden"};
  Action(names[static_cast<int>(placement)])->setChecked(true);
  previewDock_->setVisible(placement == PreviewPlacement::Beside);
  // A null frame takes the live water off the canvas when the placement is no longer Over.
  canvas_->SetLiveFrame(placement == PreviewPlacement::Over ? &animation_->Frame() : nullptr);
  UpdateAnimationShown();
}

void StudioWindow::UpdateAnimationShown() {
  // The water needs to run when someone can see it. Beside asks for the dock and the preview
  // widget both, as either can be hidden without the other; with Hidden, both flags are false and
  // the animation is told that it is not shown.
  const bool beside = placement_ == PreviewPlacement::Beside && previewDock_->isVisible() && preview_->isVisible();
  const bool over = placement_ == PreviewPlacement::Over;
  animation_->SetShown(doc_->HasProject() && (beside || over));
  // Done here as well as on each new frame, because this method also runs after another project
  // was opened, when the bitmap given earlier may no longer be the one to show.
  if (over) canvas_->SetLiveFrame(&animation_->Frame());
}

void StudioWindow::UpdateTitle() {
  // Qt replaces "[*]" by its mark for unsaved changes while the window is set as modified and
  // hides it otherwise. Without the placeholder the next call would have nowhere to put the mark.
  setWindowTitle(doc_->HasProject() ? tr("%1[*] — cvstudio").arg(doc_->DisplayName()) : tr("cvstudio"));
  setWindowModified(doc_->IsModified());
}

void StudioWindow::UpdateToolOptions() {
  const ToolSettings& t = canvas_->Tools();
  const bool brush = t.Tool == MaskTool::Brush || t.Tool == MaskTool::Eraser;
  radiusBox_->setEnabled(brush);
  toleranceBox_->setEnabled(t.Tool == MaskTool::Fill || t.Tool == MaskTool::Wand);
  contiguousBox_->setEnabled(t.Tool == MaskTool::Fill || t.Tool == MaskTool::Wand);
  // The eraser takes a pixel out of whatever layer it is in, so a chosen layer would mean nothing
  // to it.
  layerBox_->setEnabled(t.Tool != MaskTool::Eraser);
  {
    // The canvas is the source of these values. Without the blockers, each setter would send its
    // value back to the canvas in the middle of the update, while the boxes after it still show
    // the old settings. The inner braces end the blocking as soon as the boxes are filled.
    const QSignalBlocker b1(radiusBox_), b2(toleranceBox_), b3(layerBox_), b4(contiguousBox_);
    radiusBox_->setValue(t.BrushRadius);
    toleranceBox_->setValue(t.Tolerance);
    layerBox_->setCurrentIndex(t.Layer);
    contiguousBox_->setChecked(t.Scope == FillScope::Contiguous);
  }
  // The tool's value is the index, so this list must follow the order of the values of MaskTool,
  // and a new tool needs its name here. Checking an action emits no triggered signal, so SetTool
  // is not called back.
  const char* names[] = {"toolBrush", "toolEraser", "toolPolygon", "toolRectangle", "toolFill",
                         "toolSelectRectangle", "toolLasso", "toolWand"};
  Action(names[static_cast<int>(t.Tool)])->setChecked(true);
}

void StudioWindow::UpdateStatusCounts() {
  if (!doc_->HasProject()) {
    countsLabel_->clear();
    return;
  }
  // The counts are indexed by layer code, and code 0, no layer, is left out of the text. With
  // 120000 of 480000 pixels in layer 2 and none elsewhere, the label reads "layer 2: 25.0 %";
  // layers without a pixel are not named.
  const std::array<int64_t, 5> counts = CountLayerPixels(doc_->Mask());
  const int64_t total = static_cast<int64_t>(doc_->Mask().PixelCount());
  QStringList parts;
  for (int i = 1; i <= 4; ++i)
    if (counts[static_cast<size_t>(i)] > 0) parts << tr("layer %1: %2").arg(i).arg(PercentText(counts[static_cast<size_t>(i)], total));
  countsLabel_->setText(parts.isEmpty() ? tr("no water painted") : parts.join(QStringLiteral("  ")));
}

// ---- Files ---------------------------------------------------------------------------------------------

void StudioWindow::SetOutputPath(const QString& path) {
  // Kept for the next OpenFile, which hands it to the document after loading. With a project
  // already open, it also goes to the document at once.
  outputPath_ = path;
  if (doc_->HasProject() && !path.isEmpty()) doc_->SetFilePath(path.toStdString());
}

bool StudioWindow::OpenFile(const QString& path) {
  // Comes before anything is touched: if the user cancels, or the save that was asked for fails,
  // the open project stays as it is and the result is false.
  if (!MaybeSave()) return false;
  try {
    // A failed Open leaves the document unchanged, so the warning is all that is needed and the
    // former project can be edited further. outputPath_ is kept too and serves the next file that
    // does open.
    doc_->Open(path.toStdString());
  } catch (const std::exception& e) {
    QMessageBox::warning(this, tr("Open"), tr("Cannot open %1:\n%2").arg(QFileInfo(path).fileName(), TranslatedMessage(e)));
    return false;
  }
  if (!outputPath_.isEmpty()) {
    // This has to follow Open, which sets the document's file path anew and would overwrite one
    // given earlier.
    doc_->SetFilePath(outputPath_.toStdString());
    // The output belongs to the file named on the command line, not to later ones.
    outputPath_.clear();
  }
  // The absolute path keeps the entry valid when the program is next started in another folder,
  // and lets AddRecentFile recognise the same file by comparing text.
  AddRecentFile(QFileInfo(path).absoluteFilePath());
  return true;
}

bool StudioWindow::ExportMaskTo(const QString& path) {
  if (!doc_->HasProject()) return false;
  try {
    // Encoded before the file is opened, because opening it for writing empties it. An error of
    // the encoder then leaves an existing file as it was.
    const std::vector<uint8_t> png = EncodeMaskPng(doc_->Mask());
    QFile f(path);
    // A file that cannot be opened and a write that takes fewer bytes than given end in the same
    // error, which the handler below shows.
    if (!f.open(QIODevice::WriteOnly) ||
        f.write(reinterpret_cast<const char*>(png.data()), static_cast<qint64>(png.size())) != static_cast<qint64>(png.size()))
      throw UnableToWrite(path.toStdString());
  } catch (const std::exception& e) {
    QMessageBox::warning(this, tr("Export Mask"), TranslatedMessage(e));
    return false;
  }
  statusBar()->showMessage(tr("Mask written to %1").arg(QFileInfo(path).fileName()), 3000);
  return true;
}

bool StudioWindow::ImportMaskFrom(const QString& path) {
  if (!doc_->HasProject()) return false;
  // The import is a mask edit of its own, so a stroke still under the mouse has to end and become
  // its own undo step before BeginMaskEdit.
  canvas_->FinishGesture();
  try {
    // Reading and decoding come before BeginMaskEdit, so a missing or unusable file raises its
    // error while no edit is open. The decoder is given the size of the present mask, and the copy
    // of the rows below relies on both having the same one.
    const Bitmap32 mask = DecodeMaskPng(ReadFileBytes(path.toStdString()), doc_->Mask().Width(), doc_->Mask().Height());
    doc_->BeginMaskEdit();
    Bitmap32& target = doc_->EditableMask();
    for (int y = 0; y < mask.Height(); ++y) std::copy(mask.Row(y), mask.Row(y) + mask.Width(), target.Row(y));
    // Reports the whole mask as touched, since any pixel may differ. If the file holds the same
    // mask as before, EndMaskEdit finds no change and adds no undo step.
    doc_->TouchMask(BoundsOf(target));
    doc_->EndMaskEdit(tr("Import mask"));
  } catch (const std::exception& e) {
    QMessageBox::warning(this, tr("Import Mask"), tr("Cannot import %1:\n%2").arg(QFileInfo(path).fileName(), TranslatedMessage(e)));
    return false;
  }
  return true;
}

void StudioWindow::ExportMask() {
  // The suggestion sits beside the opened file: "/pics/lake.jpg" gives "/pics/lake-mask.png".
  // completeBaseName cuts at the last dot, so "lake.v2.jpg" gives "lake.v2-mask.png".
  const QFileInfo source(QString::fromStdString(doc_->SourcePath()));
  const QString file = QFileDialog::getSaveFileName(this, tr("Export Mask"),
                                                    source.absolutePath() + "/" + source.completeBaseName() + "-mask.png",
                                                    tr("PNG images (*.png)"));
  if (!file.isEmpty()) ExportMaskTo(file);
}

void StudioWindow::ImportMask() {
  const QString start = QFileInfo(QString::fromStdString(doc_->SourcePath())).absolutePath();
  const QString file = QFileDialog::getOpenFileName(this, tr("Import Mask"), start, tr("PNG images (*.png)"));
  if (!file.isEmpty()) ImportMaskFrom(file);
}

void StudioWindow::OpenDialog() {
  // Without an opened file the start stays empty, which leaves the choice of the folder to the
  // dialog.
  QString start = doc_->SourcePath().empty() ? QString() : QFileInfo(QString::fromStdString(doc_->SourcePath())).absolutePath();
  const QString file = QFileDialog::getOpenFileName(this, tr("Open"), start, PictureFilter());
  if (!file.isEmpty()) OpenFile(file);
}

bool StudioWindow::Save() {
  if (!doc_->HasProject()) return false;
  // SaveAs asks for a name, sets it on the document and calls Save again. The path is no longer
  // empty then, so the second call goes on to write. The result is false if the user cancels,
  // which MaybeSave and MakeScreensaver rely on.
  if (doc_->FilePath().empty()) return SaveAs();
  // Ends a stroke still in progress, so that it is part of what is written and of the state that
  // counts as saved.
  canvas_->FinishGesture();
  try {
    doc_->Save(doc_->FilePath());
  } catch (const std::exception& e) {
    QMessageBox::warning(this, tr("Save"), TranslatedMessage(e));
    return false;
  }
  AddRecentFile(QFileInfo(QString::fromStdString(doc_->FilePath())).absoluteFilePath());
  statusBar()->showMessage(tr("Saved %1").arg(doc_->DisplayName()), 3000);
  return true;
}

bool StudioWindow::SaveAs() {
  if (!doc_->HasProject()) return false;
  QString suggestion;
  if (!doc_->FilePath().empty()) {
    suggestion = QString::fromStdString(doc_->FilePath());
  } else {
    const QFileInfo source(QString::fromStdString(doc_->SourcePath()));
    suggestion = source.absolutePath() + "/" + source.completeBaseName() + ".cvp";
  }
  QString file = QFileDialog::getSaveFileName(this, tr("Save Picture Project"), suggestion,
                                              tr("Picture projects (*.cvp)"));
  if (file.isEmpty()) return false;
  // "lake" becomes "lake.cvp", while a name that has some suffix, such as "lake.v2", is left as
  // typed.
  if (QFileInfo(file).suffix().isEmpty()) file += ".cvp";
  // Save writes to the document's path, so the new one has to be in place before the call.
  doc_->SetFilePath(file.toStdString());
  return Save();
}

bool StudioWindow::MaybeSave() {
  // An unfinished stroke is not on the undo stack yet, and IsModified looks at the stack alone.
  // Without this call the stroke could be lost without a question.
  canvas_->FinishGesture();
  if (!doc_->IsModified()) return true;
  QMessageBox box(QMessageBox::Warning, tr("Save Changes?"),
                  tr("The project “%1” has changes that are not saved.").arg(doc_->DisplayName()),
                  QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
  box.setObjectName("saveChangesBox");
  box.setInformativeText(tr("Do you want to save them?"));
  box.setDefaultButton(QMessageBox::Save);
  // True means that the caller may drop the project. Save passes on its own result, so a failed or
  // cancelled save holds the caller back too. Closing the box with Escape counts as Cancel and
  // ends in the default branch.
  switch (box.exec()) {
    case QMessageBox::Save:
      return Save();
    case QMessageBox::Discard:
      return true;
    default:
      return false;
  }
}

void StudioWindow::closeEvent(QCloseEvent* event) {
  // The Quit action is connected to close(), so it arrives here as well and asks the same question
  // as the window's close button.
  if (MaybeSave()) {
    animation_->SetShown(false);
    event->accept();
  } else {
    event->ignore();
  }
}

void StudioWindow::dragEnterEvent(QDragEnterEvent* event) {
  const QMimeData* mime = event->mimeData();
  // Looks at the first address alone: a web link there is turned away, and further files dropped
  // with it are ignored. The test for an empty list has to come before front(), which needs an
  // element.
  if (mime->hasUrls() && !mime->urls().isEmpty() && mime->urls().front().isLocalFile())
    event->acceptProposedAction();
}

void StudioWindow::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  if (urls.isEmpty() || !urls.front().isLocalFile()) return;
  event->acceptProposedAction();
  // Copied out of the event, which no longer exists when the timer runs the lambda.
  const QString path = urls.front().toLocalFile();
  // Opening may ask a question; the drag source should not wait for it.
  QTimer::singleShot(0, this, [this, path] { OpenFile(path); });
}

QStringList StudioWindow::RecentFiles() const {
  // A QSettings made without arguments uses the organisation and application names set for the
  // program. A missing key gives an empty list.
  return QSettings().value(kRecentKey).toStringList();
}

void StudioWindow::AddRecentFile(const QString& path) {
  QStringList files = RecentFiles();
  // Removing the path before putting it in front moves a known file up without doubling it: from
  // a, b, c, opening c gives c, a, b. What exceeds kMaxRecentFiles then drops off the end.
  files.removeAll(path);
  files.prepend(path);
  while (files.size() > kMaxRecentFiles) files.removeLast();
  // Stored before the menu is rebuilt, because RebuildRecentMenu reads the list from the settings
  // again.
  QSettings().setValue(kRecentKey, files);
  RebuildRecentMenu();
}

void StudioWindow::RebuildRecentMenu() {
  recentMenu_->clear();
  const QStringList files = RecentFiles();
  int n = 0;
  for (const QString& f : files) {
    ++n;
    // The ampersand makes the number a key of the open menu: the second file appears as "2
    // lake.cvp" and is picked with 2.
    QAction* a = recentMenu_->addAction(tr("&%1 %2").arg(n).arg(QFileInfo(f).fileName()));
    a->setToolTip(f);
    // The entry shows the bare file name, so the full path in the status bar is what tells two
    // files of the same name apart.
    a->setStatusTip(f);
    // The path is captured by value, as the list it comes from ends with this method.
    connect(a, &QAction::triggered, this, [this, f] { OpenFile(f); });
  }
  if (files.isEmpty()) {
    recentMenu_->addAction(tr("No recent files"))->setEnabled(false);
  } else {
    recentMenu_->addSeparator();
    connect(recentMenu_->addAction(tr("&Clear List")), &QAction::triggered, this, [this] {
      QSettings().remove(kRecentKey);
      RebuildRecentMenu();
    });
  }
}

// ---- Water ---------------------------------------------------------------------------------------------

void StudioWindow::RunFullScreen() {
  // The second test keeps F5 from starting another show while one is running.
  if (!doc_->HasProject() || fullScreen_->Running()) return;
  canvas_->FinishGesture();
  try {
    // Speed and quality come from the studio's animation, so the show moves like the preview. If
    // Start throws, the method returns below before anything is paused, and the preview goes on as
    // before.
    fullScreen_->Start(*doc_, animation_->Speed(), animation_->Quality());
  } catch (const std::exception& e) {
    QMessageBox::warning(this, tr("Full-Screen Preview"), TranslatedMessage(e));
    return;
  }
  // The show has the screen; the studio's own water rests meanwhile.
  resumeAfterFullScreen_ = animation_->Playing();
  // Playing() has to be read before this call; afterwards it would report the pause just made, and
  // the water would not resume when the show ends.
  animation_->SetPlaying(false);
}

void StudioWindow::MakeScreensaver() {
  canvas_->FinishGesture();
  QStringList pictures;
  if (doc_->HasProject()) {
    // The dialog is given a file and not the project in memory. Ignore goes on with the file as
    // last saved, Cancel stops, and choosing Save stops as well if the save fails or is cancelled.
    if (doc_->IsModified() || doc_->FilePath().empty()) {
      const auto answer = QMessageBox::question(
          this, tr("Make Screensaver"),
          tr("The screensaver takes the project as it is saved. Save “%1” now?").arg(doc_->DisplayName()),
          QMessageBox::Save | QMessageBox::Ignore | QMessageBox::Cancel, QMessageBox::Save);
      if (answer == QMessageBox::Cancel) return;
      if (answer == QMessageBox::Save && !Save()) return;
    }
    // A picture that was never saved has no project file. If the user chose Ignore for it, the
    // list stays empty and the dialog opens without pictures.
    if (!doc_->FilePath().empty()) pictures << QString::fromStdString(doc_->FilePath());
  }
  MakeScreensaverDialog dialog(this);
  // Without an engine named for the window, the dialog keeps its own default.
  if (!engine_.empty()) dialog.SetEngine(engine_);
  dialog.SetPictures(pictures);
  dialog.SetSpeed(animation_->Speed());
  dialog.SetWaterQuality(animation_->Quality());
  // The title comes first and the file name second. For "/pics/lake.cvp" with an empty title the
  // name is "lake" and the output "/pics/lake.scr"; with the title "Calm Lake" it is "/pics/Calm
  // Lake.scr".
  QString name = QString::fromStdString(doc_->Fields().Title).trimmed();
  if (name.isEmpty() && !pictures.isEmpty()) name = QFileInfo(pictures.front()).completeBaseName();
  dialog.SetProductName(name);
  if (!pictures.isEmpty())
    dialog.SetOutput(QFileInfo(pictures.front()).absolutePath() + "/" + (name.isEmpty() ? tr("Screensaver") : name) + ".scr");
  dialog.exec();
  // The Ready message closes together with the dialog it belongs to; some window managers then
  // give the keyboard to no window at all, and the editor's keys would go nowhere.
  activateWindow();
}

QString StudioWindow::ManualHtml() const {
  auto keyOf = [](const QAction* a) { return a->shortcut().toString(QKeySequence::NativeText).toHtmlEscaped(); };
  // Removes the menu's key marker and the ellipsis character, so "&Make Screensaver…" reads "Make
  // Screensaver". Texts and keys are escaped because they are set into HTML, where a key such as
  // "<" would otherwise be read as the start of a tag.
  auto plain = [](const QAction* a) { return QString(a->text()).remove('&').remove(QChar(0x2026)).toHtmlEscaped(); };
  QString html = tr("<h2>Making a screensaver</h2>"
                    "<ol><li>Open a photo (File ▸ Open, or drop it on the window).</li>"
                    "<li>Choose a layer (keys 1 to 4, the Layer box or the Water panel's tabs) and mark where "
                    "the water moves: paint it, or select it and fill the selection.</li>"
                    "<li>Set the waves in the Water panel, or pick a preset; watch the preview.</li>"
                    "<li>Save the project (Ctrl+S), then File ▸ Make Screensaver (Ctrl+M).</li></ol>"
                    "<p>Single keys act while the canvas has the keyboard (click it).</p>");
  html += tr("<h3>Tools</h3><table cellpadding=3>");
  // The tables are built from the actions themselves, so a changed key or a new tool shows up in
  // the manual without an edit here. The third column is the status tip, which holds plain words,
  // unlike the tooltip.
  for (const QAction* a : toolGroup_->actions())
    html += QStringLiteral("<tr><td><b>%1</b></td><td>%2</td><td>%3</td></tr>")
                .arg(plain(a), keyOf(a), a->statusTip().toHtmlEscaped());
  html += tr("</table><p>With the selection tools Shift adds to the selection, Ctrl subtracts, "
             "Shift+Ctrl intersects.</p><h3>Keys</h3><table cellpadding=3>");
  for (const QAction* a : findChildren<QAction*>()) {
    // Tools are skipped because the table above lists them. The actions behind the keys 0 to 4
    // have no text and drop out too; the steps at the top mention the layer keys. The cast is
    // needed since the group's list holds pointers to non-const actions.
    if (a->shortcut().isEmpty() || a->text().isEmpty() || toolGroup_->actions().contains(const_cast<QAction*>(a))) continue;
    html += QStringLiteral("<tr><td>%1</td><td>%2</td></tr>").arg(plain(a), keyOf(a));
  }
  html += QStringLiteral("</table>");
  return html;
}

void StudioWindow::ShowManual() {
  QDialog dialog(this);
  dialog.setObjectName("manualDialog");
  dialog.setWindowTitle(tr("cvstudio Manual"));
  auto* layout = new QVBoxLayout(&dialog);
  // Made without a parent: addWidget below gives it to the dialog, which deletes it when this
  // method ends.
  auto* text = new QTextBrowser;
  text->setHtml(ManualHtml());
  layout->addWidget(text);
  dialog.resize(640, 560);
  dialog.exec();
}

void StudioWindow::ShowAbout() {
  QMessageBox::about(this, tr("About cvstudio"),
                     tr("<h3>cvstudio</h3><p>The picture project editor of cvsaver: paint where the "
                        "water moves, set its waves and the weather, and watch it live with the "
                        "screensaver's own renderer.</p>"));
}

}  // namespace cv::studio
