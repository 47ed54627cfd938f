/*
 * Builds the form for a project's values and keeps it in step with the document in both
 * directions. A user's change goes from a widget's signal through Edit, which alters a copy of the
 * fields and hands it to the document's undo stack; the document then reports the change and
 * Refresh fills the widgets again, so undo and redo reach the form by the same path. Signal
 * blockers and the refreshing_ flag keep that refill from being taken for a new edit. The
 * animation speed stays outside this loop and goes straight to the preview. Wave presets are kept
 * in QSettings in the same text form the clipboard commands use.
 */
#include "studio/ParameterPanel.h"

#include <algorithm>
#include <optional>

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSettings>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/ControlSupport.h"
#include "picture/MaskEditing.h"
#include "picture/SpeedTable.h"
#include "picture/WavePresets.h"
#include "studio/StudioDocument.h"
#include "studio/StudioIcons.h"
#include "studio/WaterAnimation.h"
#include "water/WeatherKinds.h"

namespace cv::studio {
namespace {

// Merge keys of the undo steps: one per field, so a spin box stepped many times, or a text
// typed letter by letter, is one step.
enum Key : int {
  // The keys must not overlap, or edits of different fields would merge. The highest wave key is
  // layer 3 with kJitter: 3 * 16 + 8 = 56, well under kKeyWeather. The weather fields take 100 to
  // 104.
  kKeyWave = 0,  // + layer * 16 + field
  kKeyWeather = 100,
  kKeyTitle = 200,
  kKeyDescription,
  kKeySound,
};
// These values are added to layer * 16, so there may be at most 16 of them before one layer's keys
// run into the next layer's.
enum WaveField : int { kAmplitude, kCycles, kPhaseStep, kForward, kHorizontal, kVertical, kPerspective, kCycleDegrees, kJitter };

// Sets a spin box without emitting, widening its range to hold a value a file brought along.
void SetSpin(QSpinBox* box, int value, int lo, int hi) {
  // The range has to be set before the value, because setValue clamps to the range in force. With
  // limits 0 to 240 and a stored 300 the range becomes 0 to 300; once the value is edited to 240
  // or less, the next refresh narrows it again.
  const QSignalBlocker block(box);
  box->setRange(std::min(lo, value), std::max(hi, value));
  box->setValue(value);
}

void SetCheck(QCheckBox* box, bool on) {
  // Without the blocker, setChecked would emit toggled and run the edit handler.
  const QSignalBlocker block(box);
  box->setChecked(on);
}

void SetComboData(QComboBox* box, int data) {
  const QSignalBlocker block(box);
  int index = box->findData(data);
  // The added item stays in the list, so findData finds it on the next refresh and no second copy
  // is added.
  if (index < 0) {
    // A value outside the offered ones is shown as it is, so that it is not lost.
    box->addItem(QString::number(data), data);
    index = box->count() - 1;
  }
  box->setCurrentIndex(index);
}

std::string FromDisplayText(const QString& text) {
  QString stored = text;
  // Line ends are first folded to \n and only then widened, so text that already holds \r\n does
  // not end up with \r\r\n.
  stored.replace("\r\n", "\n").replace("\n", "\r\n");
  return stored.toStdString();
}

QString ToDisplayText(const std::string& stored) {
  QString text = controls::TextFromFile(stored);
  // The text box reports its line ends as \n, so the stored text must have the same form for the
  // comparison in Refresh to find them equal.
  return text.replace("\r\n", "\n");
}

// The box is created without a parent; it gets one, and with it an owner, when the constructor
// adds it to the panel's outer layout.
QGroupBox* Group(const QString& title, QLayout* layout) {
  auto* box = new QGroupBox(title);
  box->setLayout(layout);
  return box;
}

QFormLayout* Form() {
  auto* form = new QFormLayout;
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  return form;
}

}  // namespace

// Widgets are created and given their starting items first, and the edit handlers are connected
// only afterwards, so filling the lists triggers no edit. The final Refresh relies on all of the
// widgets existing.
ParameterPanel::ParameterPanel(StudioDocument& doc, WaterAnimation& animation, QWidget* parent)
    : QWidget(parent), doc_(doc), animation_(animation) {
  setObjectName("parameterPanel");
  auto* outer = new QVBoxLayout(this);

  // ---- Wave layers -----------------------------------------------------------------------
  auto* waveBox = new QVBoxLayout;
  layerTabs_ = new QTabBar;
  layerTabs_->setObjectName("layerTabs");
  layerTabs_->setExpanding(true);
  for (int i = 1; i <= 4; ++i) {
    // Layer codes run from 1 to 4 because 0 means no layer, while tab indexes run from 0 to 3;
    // CurrentLayer returns the tab index.
    layerTabs_->addTab(LayerSwatch(i, kLayerColours[static_cast<size_t>(i)]), QString::number(i));
    layerTabs_->setTabToolTip(i - 1, tr("Wave layer %1").arg(i));
  }
  waveBox->addWidget(layerTabs_);
  auto* waveForm = Form();
  auto spin = [&](const char* name, const QString& suffix, const QString& tip) {
    auto* box = new QSpinBox;
    box->setObjectName(name);
    box->setSuffix(suffix);
    box->setToolTip(tip);
    // With tracking off, typing 120 reports one value when the entry is finished instead of 1, 12
    // and 120, so the document never takes on the half-typed numbers.
    box->setKeyboardTracking(false);
    return box;
  };
  amplitude_ = spin("amplitude", tr(" px"), tr("The largest displacement of the water, in pixels of the picture"));
  cycles_ = spin("cycles", QString(), tr("Wave cycles over the height of the picture"));
  phaseStep_ = spin("phaseStep", tr("°"), tr("How far the waves move each frame at 100 % speed, in degrees of a cycle"));
  direction_ = new QComboBox;
  direction_->setObjectName("direction");
  // The item data is the number stored in WaveParams::Forward, so the order of the items can
  // change without affecting projects.
  direction_->addItem(tr("Down (forward)"), 1);
  direction_->addItem(tr("Up (backward)"), 0);
  direction_->setToolTip(tr("The way the waves travel through the layer"));
  horizontal_ = new QCheckBox(tr("Sideways"));
  horizontal_->setObjectName("horizontal");
  vertical_ = new QCheckBox(tr("Up and down"));
  vertical_->setObjectName("vertical");
  perspective_ = new QCheckBox(tr("Perspective"));
  perspective_->setObjectName("perspective");
  perspective_->setToolTip(tr("Waves grow and lengthen from the top of the layer to its bottom, as water seen from the shore"));
  cycleDegrees_ = spin("cycleDegrees", tr("°"), tr("Degrees in one wave cycle of the up and down motion; 360 is a plain wave"));
  jitter_ = spin("jitter", tr(" px"), tr("Each column of the layer is shifted up by a random 0 to this many rows minus one; 0 is none"));
  auto* motion = new QHBoxLayout;
  motion->addWidget(horizontal_);
  motion->addWidget(vertical_);
  motion->addStretch();
  preset_ = new QComboBox;
  preset_->setObjectName("preset");
  preset_->setToolTip(tr("Set the layer's waves to named values (one undo step)"));
  savePreset_ = new QToolButton;
  savePreset_->setObjectName("savePreset");
  savePreset_->setText(tr("Save…"));
  savePreset_->setToolTip(tr("Keep the layer's waves as a preset of your own"));
  auto* presetRow = new QHBoxLayout;
  presetRow->addWidget(preset_, 1);
  presetRow->addWidget(savePreset_);
  waveForm->addRow(tr("Preset:"), presetRow);
  RebuildPresetList();
  // The activated signal comes only from the user's choice, not from setCurrentIndex. Going back
  // to index 0, the prompt, makes the list act as a menu: it doesn't claim that the layer still
  // matches a preset.
  connect(preset_, &QComboBox::activated, this, [this](int index) {
    if (index > 0) ApplyPreset(preset_->itemText(index));
    preset_->setCurrentIndex(0);
  });
  connect(savePreset_, &QToolButton::clicked, this, [this] {
    bool ok = false;
    const QString name = QInputDialog::getText(this, tr("Save Preset"), tr("Name of the preset:"), QLineEdit::Normal,
                                               QString(), &ok).trimmed();
    // A cancelled dialog and a name of nothing but blanks both save nothing.
    if (ok && !name.isEmpty()) SavePreset(name);
  });
  waveForm->addRow(tr("Amplitude:"), amplitude_);
  waveForm->addRow(tr("Cycles:"), cycles_);
  waveForm->addRow(tr("Phase step:"), phaseStep_);
  waveForm->addRow(tr("Direction:"), direction_);
  waveForm->addRow(tr("Motion:"), motion);
  waveForm->addRow(QString(), perspective_);
  waveForm->addRow(tr("Cycle length:"), cycleDegrees_);
  waveForm->addRow(tr("Jitter:"), jitter_);
  waveBox->addLayout(waveForm);
  outer->addWidget(Group(tr("Wave Layer"), waveBox));

  // ---- Weather --------------------------------------------------------------------------------
  auto* weatherForm = Form();
  weatherKind_ = new QComboBox;
  weatherKind_->setObjectName("weatherKind");
  weatherKind_->addItem(tr("None"), kWeatherNone);
  for (const WeatherKind& kind : WeatherKinds()) weatherKind_->addItem(tr(kind.Name), kind.Code);
  weatherCount_ = spin("weatherCount", QString(), tr("Number of flakes or drops (at most 1000)"));
  weatherSpeed_ = new QComboBox;
  weatherSpeed_->setObjectName("weatherSpeed");
  // The item data here is the index into SpeedTable, which is what Weather.SpeedLevel holds; the
  // animation speed list further down stores the percentage itself.
  for (size_t i = 0; i < SpeedTable.size(); ++i)
    weatherSpeed_->addItem(tr("%1 %").arg(SpeedTable[i]), static_cast<int>(i));
  weatherSpeed_->setToolTip(tr("How fast the flakes or drops fall"));
  rainAngle_ = spin("rainAngle", tr("°"), tr("The direction the rain falls in; 90° is straight down"));
  dropLength_ = spin("dropLength", QString(), tr("Length of the drops in tenths: 10 is the normal length"));
  weatherForm->addRow(tr("Weather:"), weatherKind_);
  weatherForm->addRow(tr("Count:"), weatherCount_);
  weatherForm->addRow(tr("Falling speed:"), weatherSpeed_);
  weatherForm->addRow(tr("Rain angle:"), rainAngle_);
  weatherForm->addRow(tr("Drop length:"), dropLength_);
  outer->addWidget(Group(tr("Weather"), weatherForm));

  // ---- Project ------------------------------------------------------------------------------------
  auto* projectForm = Form();
  title_ = new QLineEdit;
  title_->setObjectName("title");
  title_->setToolTip(tr("The caption of the picture's thumbnail in the configuration window"));
  description_ = new QPlainTextEdit;
  description_->setObjectName("description");
  description_->setTabChangesFocus(true);
  // Room for three lines of text, plus 12 pixels for the frame and margins.
  description_->setFixedHeight(description_->fontMetrics().lineSpacing() * 3 + 12);
  soundFile_ = new QLineEdit;
  soundFile_->setObjectName("soundFile");
  soundFile_->setPlaceholderText(tr("no sound"));
  soundFile_->setToolTip(tr("The file name of the looping water sound; the sound file travels in the screensaver beside the project"));
  chooseSound_ = new QToolButton;
  chooseSound_->setText(tr("…"));
  chooseSound_->setToolTip(tr("Choose a sound file"));
  auto* soundRow = new QHBoxLayout;
  soundRow->addWidget(soundFile_);
  soundRow->addWidget(chooseSound_);
  speed_ = new QComboBox;
  speed_->setObjectName("speed");
  for (int32_t v : SpeedTable) speed_->addItem(tr("%1 %").arg(v), v);
  // Set before the handler is connected, so building the panel neither changes the preview's speed
  // nor emits speedChanged.
  speed_->setCurrentIndex(kDefaultSpeedIndex);
  speed_->setToolTip(tr("The speed of the animation. A picture project does not store it: it is the "
                        "screensaver's speed, which Make Screensaver takes over"));
  projectForm->addRow(tr("Title:"), title_);
  projectForm->addRow(tr("Description:"), description_);
  projectForm->addRow(tr("Water sound:"), soundRow);
  projectForm->addRow(tr("Speed:"), speed_);
  outer->addWidget(Group(tr("Project"), projectForm));
  outer->addStretch();

  // ---- Edits ----------------------------------------------------------------------------------------
  auto waveSpin = [this](QSpinBox* box, int field, const QString& what, int32_t WaveParams::*member) {
    connect(box, &QSpinBox::valueChanged, this, [=, this](int v) {
      const int L = CurrentLayer();
      Edit(tr("%1 of layer %2").arg(what).arg(L + 1), kKeyWave + L * 16 + field,
           [=](ProjectFields& f) { f.Waves[static_cast<size_t>(L)].*member = v; });
    });
  };
  waveSpin(amplitude_, kAmplitude, tr("Amplitude"), &WaveParams::Amplitude);
  waveSpin(cycles_, kCycles, tr("Cycles"), &WaveParams::Cycles);
  waveSpin(phaseStep_, kPhaseStep, tr("Phase step"), &WaveParams::PhaseStep);
  waveSpin(cycleDegrees_, kCycleDegrees, tr("Cycle length"), &WaveParams::CycleDegrees);
  waveSpin(jitter_, kJitter, tr("Jitter"), &WaveParams::Jitter);
  connect(direction_, &QComboBox::currentIndexChanged, this, [this] {
    const int L = CurrentLayer();
    const int forward = direction_->currentData().toInt();
    Edit(tr("Direction of layer %1").arg(L + 1), kKeyWave + L * 16 + kForward,
         [=](ProjectFields& f) { f.Waves[static_cast<size_t>(L)].Forward = forward; });
  });
  // The same scheme as waveSpin for the flags, which are stored as the bytes 1 and 0.
  auto waveCheck = [this](QCheckBox* box, int field, const QString& what, uint8_t WaveParams::*member) {
    connect(box, &QCheckBox::toggled, this, [=, this](bool on) {
      const int L = CurrentLayer();
      Edit(tr("%1 of layer %2").arg(what).arg(L + 1), kKeyWave + L * 16 + field,
           [=](ProjectFields& f) { f.Waves[static_cast<size_t>(L)].*member = on ? 1 : 0; });
    });
  };
  waveCheck(horizontal_, kHorizontal, tr("Sideways motion"), &WaveParams::Horizontal);
  waveCheck(vertical_, kVertical, tr("Up and down motion"), &WaveParams::Vertical);
  waveCheck(perspective_, kPerspective, tr("Perspective"), &WaveParams::Perspective);
  // Connected after the tabs were added, since adding the first tab already changes the current
  // index. The form is refilled before the signal goes out, so listeners find the panel showing
  // the new layer. An index of -1 means there is no tab and is not passed on.
  connect(layerTabs_, &QTabBar::currentChanged, this, [this](int index) {
    RefreshLayer();
    if (index >= 0) emit currentLayerChanged(index);
  });

  // Choosing another kind also changes which of the other weather fields are enabled; that happens
  // in Refresh, which the document's fieldsChanged signal brings about.
  connect(weatherKind_, &QComboBox::currentIndexChanged, this, [this] {
    const int kind = weatherKind_->currentData().toInt();
    Edit(tr("Weather"), kKeyWeather, [=](ProjectFields& f) { f.Weather.Kind = kind; });
  });
  connect(weatherCount_, &QSpinBox::valueChanged, this, [this](int v) {
    Edit(tr("Weather count"), kKeyWeather + 1, [=](ProjectFields& f) { f.Weather.Count = v; });
  });
  connect(weatherSpeed_, &QComboBox::currentIndexChanged, this, [this] {
    const int level = weatherSpeed_->currentData().toInt();
    Edit(tr("Falling speed"), kKeyWeather + 2, [=](ProjectFields& f) { f.Weather.SpeedLevel = level; });
  });
  connect(rainAngle_, &QSpinBox::valueChanged, this, [this](int v) {
    Edit(tr("Rain angle"), kKeyWeather + 3, [=](ProjectFields& f) { f.Weather.Angle = v; });
  });
  connect(dropLength_, &QSpinBox::valueChanged, this, [this](int v) {
    Edit(tr("Drop length"), kKeyWeather + 4, [=](ProjectFields& f) { f.Weather.DropLength = v; });
  });

  // textEdited is emitted for typing but not for setText, so a refresh cannot come back through
  // this handler.
  connect(title_, &QLineEdit::textEdited, this, [this](const QString& text) {
    Edit(tr("Title"), kKeyTitle, [s = text.toStdString()](ProjectFields& f) { f.Title = s; });
  });
  // QPlainTextEdit has no signal for user edits alone; textChanged also follows setPlainText, so
  // Refresh must block it.
  connect(description_, &QPlainTextEdit::textChanged, this, [this] {
    Edit(tr("Description"), kKeyDescription,
         [s = FromDisplayText(description_->toPlainText())](ProjectFields& f) { f.Description = s; });
  });
  connect(soundFile_, &QLineEdit::textEdited, this, [this](const QString& text) {
    // Typing the space in "my song" gives "my" again after trimming. EditFields sees no change and
    // no refresh follows, so the space stays in the box until the next letter.
    Edit(tr("Water sound"), kKeySound, [s = text.trimmed().toStdString()](ProjectFields& f) { f.SoundFile = s; });
  });
  connect(chooseSound_, &QToolButton::clicked, this, &ParameterPanel::ChooseSound);
  // This goes around Edit on purpose: the speed is not among ProjectFields, so it makes no undo
  // step and doesn't mark the document as changed.
  connect(speed_, &QComboBox::currentIndexChanged, this, [this] {
    const int percent = speed_->currentData().toInt();
    animation_.SetSpeed(percent);
    emit speedChanged(percent);
  });

  // fieldsChanged is emitted for a new edit as well as for undo and redo, so all three update the
  // form.
  connect(&doc_, &StudioDocument::projectReplaced, this, &ParameterPanel::Refresh);
  connect(&doc_, &StudioDocument::fieldsChanged, this, &ParameterPanel::Refresh);
  Refresh();
}

namespace {
const char kPresetGroup[] = "wavePresets";
}

QStringList ParameterPanel::PresetNames() const {
  QStringList names;
  for (const WavePreset& p : BuiltInWavePresets()) names << tr(p.name);
  QSettings settings;
  settings.beginGroup(kPresetGroup);
  for (const QString& key : settings.childKeys()) {
    // A built-in name wins over a stored one of the same name, matching the search order in
    // ApplyPreset.
    if (!names.contains(key)) names << key;
  }
  return names;
}

void ParameterPanel::RebuildPresetList() {
  // Clearing and refilling the list moves its current index, which is not a choice by the user.
  const QSignalBlocker block(preset_);
  preset_->clear();
  preset_->addItem(tr("Choose…"));
  preset_->addItems(PresetNames());
}

void ParameterPanel::SetCurrentWave(const WaveParams& wave, const QString& text) {
  const int layer = CurrentLayer();
  // Key -1 tells the undo stack never to merge, so two presets applied in a row are two steps.
  // Capturing by reference is fine here because Edit calls the function before it returns.
  Edit(text, -1, [&](ProjectFields& f) { f.Waves[static_cast<size_t>(layer)] = wave; });
}

bool ParameterPanel::ApplyPreset(const QString& name) {
  for (const WavePreset& p : BuiltInWavePresets()) {
    // Built-in presets are matched by their translated name, the one PresetNames puts in the list.
    if (tr(p.name) == name) {
      SetCurrentWave(p.wave, tr("Preset %1 on layer %2").arg(name).arg(CurrentLayer() + 1));
      return true;
    }
  }
  QSettings settings;
  settings.beginGroup(kPresetGroup);
  const std::optional<WaveParams> own = ParseWaveParamsText(settings.value(name).toString().toStdString());
  // Text that does not parse as wave settings ends here, before anything is edited.
  if (!own) return false;
  SetCurrentWave(*own, tr("Preset %1 on layer %2").arg(name).arg(CurrentLayer() + 1));
  return true;
}

void ParameterPanel::SavePreset(const QString& name) {
  if (!doc_.HasProject()) return;
  QSettings settings;
  settings.beginGroup(kPresetGroup);
  // Saving under a name already stored replaces that preset without asking.
  settings.setValue(name, QString::fromStdString(WaveParamsText(doc_.Fields().Waves[static_cast<size_t>(CurrentLayer())])));
  settings.endGroup();
  // The rebuild reads through a QSettings object of its own; objects for the same location within
  // one process see each other's changes at once.
  RebuildPresetList();
}

void ParameterPanel::CopyLayer() {
  if (!doc_.HasProject()) return;
  QGuiApplication::clipboard()->setText(
      QString::fromStdString(WaveParamsText(doc_.Fields().Waves[static_cast<size_t>(CurrentLayer())])));
}

bool ParameterPanel::PasteLayer() {
  // The clipboard may hold any text, so it is parsed first, and the layer changes only when the
  // whole parse succeeds.
  const std::optional<WaveParams> wave = ParseWaveParamsText(QGuiApplication::clipboard()->text().toStdString());
  if (!wave || !doc_.HasProject()) return false;
  SetCurrentWave(*wave, tr("Paste waves into layer %1").arg(CurrentLayer() + 1));
  return true;
}

// QTabBar returns -1 when it has no current tab; taking 0 instead keeps the result usable as an
// index into Waves.
int ParameterPanel::CurrentLayer() const { return std::max(0, layerTabs_->currentIndex()); }

void ParameterPanel::SetCurrentLayer(int layer) {
  // A number outside 0 to 3 is ignored. A real change runs the tab handler, so the form is
  // refilled and currentLayerChanged is emitted just as for a click.
  if (layer >= 0 && layer < 4) layerTabs_->setCurrentIndex(layer);
}

void ParameterPanel::Edit(const QString& text, int key, const std::function<void(ProjectFields&)>& change) {
  // Signals that arrive while the form is being filled are not edits. Without this check they
  // could write half-filled values back to the document.
  if (refreshing_ || !doc_.HasProject()) return;
  ProjectFields f = doc_.Fields();
  change(f);
  // EditFields drops a copy equal to the current fields. Otherwise pushing the command applies it
  // at once, so Refresh has already run by the time this returns.
  doc_.EditFields(f, text, key);
}

void ParameterPanel::ChooseSound() {
  const QString start = QFileInfo(QString::fromStdString(doc_.SourcePath())).absolutePath();
  const QString file = QFileDialog::getOpenFileName(this, tr("Water Sound"), start,
                                                    tr("Sounds (*.wav *.ogg *.mp3 *.flac);;All files (*)"));
  // Cancelling the dialog returns an empty name and leaves the sound as it was.
  if (file.isEmpty()) return;
  // The path is kept: Make Screensaver carries the sound from wherever it was picked (under
  // its bare name, where the show looks it up); a sound beside the project needs no path.
  const QFileInfo picked(file);
  const QFileInfo source(QString::fromStdString(doc_.SourcePath()));
  const std::string name = (picked.absolutePath() == source.absolutePath() ? picked.fileName()
                                                                          : picked.absoluteFilePath())
                               .toStdString();
  // With the project in /a, picking /a/sea.ogg stores "sea.ogg" and picking /b/sea.ogg stores the
  // full path. Key -1 keeps the choice apart from a name typed earlier.
  Edit(tr("Water sound"), -1, [&](ProjectFields& f) { f.SoundFile = name; });
}

void ParameterPanel::Refresh() {
  // Must be cleared again at the end, so an early return added in between would leave the panel
  // ignoring all edits.
  refreshing_ = true;
  const bool has = doc_.HasProject();
  setEnabled(has);
  const ProjectFields f = doc_.Fields();
  RefreshLayer();
  SetComboData(weatherKind_, f.Weather.Kind);
  SetSpin(weatherCount_, f.Weather.Count, 0, kMaxWeatherCount);
  SetComboData(weatherSpeed_, f.Weather.SpeedLevel);
  SetSpin(rainAngle_, f.Weather.Angle, 0, kMaxRainAngle);
  SetSpin(dropLength_, f.Weather.DropLength, 0, kMaxDropLength);
  // A kind that isn't found gives null, which disables all four fields below. Disabled fields
  // still show their stored values, and the project keeps them.
  const WeatherKind* kind = FindWeatherKind(f.Weather.Kind);
  weatherCount_->setEnabled(kind && kind->Uses(kWeatherUsesCount));
  weatherSpeed_->setEnabled(kind && kind->Uses(kWeatherUsesSpeedLevel));
  rainAngle_->setEnabled(kind && kind->Uses(kWeatherUsesAngle));
  dropLength_->setEnabled(kind && kind->Uses(kWeatherUsesDropLength));
  {
    const QSignalBlocker b1(title_), b2(description_), b3(soundFile_);
    const QString title = controls::TextFromFile(f.Title);
    // Refresh also runs after each typed letter. Setting equal text again would move the cursor to
    // the end, so the box is touched only when its text really differs.
    if (title_->text() != title) title_->setText(title);
    const QString description = ToDisplayText(f.Description);
    if (description_->toPlainText() != description) description_->setPlainText(description);
    const QString sound = controls::TextFromFile(f.SoundFile);
    if (soundFile_->text() != sound) soundFile_->setText(sound);
  }
  refreshing_ = false;
}

void ParameterPanel::RefreshLayer() {
  // This runs both from the tab handler and inside Refresh. Restoring the earlier value, not plain
  // false, keeps the guard up for the rest of Refresh.
  const bool wasRefreshing = refreshing_;
  refreshing_ = true;
  const WaveParams w = doc_.Fields().Waves[static_cast<size_t>(CurrentLayer())];
  // At least 1, so the limits below stay usable when the picture has no rows.
  const int height = std::max(1, doc_.Picture().Height());
  SetSpin(amplitude_, w.Amplitude, 0, height);
  // A picture 480 rows high allows 240 cycles; one of a single row would give 0, so the limit is
  // held at 1.
  SetSpin(cycles_, w.Cycles, 0, std::max(1, height / 2));
  SetSpin(phaseStep_, w.PhaseStep, 0, kMaxPhaseStep);
  // Any non-zero value counts as forward. Mapping it to 1 keeps SetComboData from adding an extra
  // item for it.
  SetComboData(direction_, w.Forward != 0 ? 1 : 0);
  // Only the value 1 shows as ticked. Another value a file holds appears unticked and stays in the
  // project until the box is toggled.
  SetCheck(horizontal_, w.Horizontal == 1);
  SetCheck(vertical_, w.Vertical == 1);
  SetCheck(perspective_, w.Perspective == 1);
  // The lower limit is 1, but SetSpin widens it to 0 when the file holds 0, so the stored value
  // still shows.
  SetSpin(cycleDegrees_, w.CycleDegrees, 1, kMaxCycleDegrees);
  SetSpin(jitter_, w.Jitter, 0, height);
  refreshing_ = wasRefreshing;
}

}  // namespace cv::studio
