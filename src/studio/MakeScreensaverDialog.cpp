/*
 * Lets the user assemble a slideshow screensaver from pictures, music and settings, and packs it
 * into one output file while the window keeps answering. The widgets hold the state: Request reads
 * them into a PackRequest, and Make checks that request, runs the packer on a worker thread and
 * waits for it in a nested event loop. accept closes the dialog only after Make succeeds, and
 * reject becomes a stop request while a pack is running. List icons are made in a separate thread
 * pool and handed back to the window's thread, so the destructor has to wait for that pool.
 */
#include "studio/MakeScreensaverDialog.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <fstream>
#include <optional>
#include <set>

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/ControlSupport.h"
#include "i18n/Translations.h"
#include "image/PictureFormats.h"
#include "picture/PictureProject.h"
#include "picture/SpeedTable.h"
#include "platform/Error.h"
#include "platform/Platform.h"
#include "platform/Text.h"
#include "shell/ProjectSounds.h"
#include "studio/FullScreenPreview.h"
#include "studio/StudioDocument.h"

namespace cv::studio {
namespace {

// Shared by the decoder, the placeholder and the list's icon size, so that rows keep their height
// when the real picture replaces the grey one.
constexpr int kIconWidth = 64, kIconHeight = 48;

// The picture of a list entry, made on a worker thread (QImage, not QPixmap, is safe there):
// decoding hundreds of photos on the window's thread would freeze it for seconds.
QImage PictureIconImage(const QString& path) {
  Bitmap32 thumb;
  try {
    if (IsProjectFile(path.toStdString())) {
      PictureProject p;
      p.LoadHeader(path.toStdString());
      // A project brings its own thumbnail, so loading the header is enough and its full picture
      // is not decoded.
      thumb = std::move(p.Thumbnail);
    } else {
      thumb = DecodePictureAtLeast(path.toStdString(), kIconWidth, kIconHeight);
    }
  } catch (const std::exception&) {
    return {};  // Make names a file it cannot read; the list only lacks its picture
  }
  if (thumb.Empty()) return {};
  // The proportions are kept, so one side may come out shorter than the icon: a 1600 x 900 picture
  // becomes 64 x 36.
  return controls::WrapBitmap(thumb).scaled(kIconWidth, kIconHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// What an entry shows until its picture is made.
QIcon PlaceholderIcon() {
  // Built on the first call and then shared. It cannot be a namespace-level constant, because a
  // QPixmap needs the application object to exist first.
  static const QIcon icon = [] {
    QPixmap pm(kIconWidth, kIconHeight);
    pm.fill(QColor(200, 200, 200));
    return QIcon(pm);
  }();
  return icon;
}

// What is wrong with a file of the show, or "" when nothing is: a project the reader refuses,
// or a file whose bytes are not the picture format its name says (a text file named .jpg).
// Signatures only: decoding every photo of a big show would hold Make up for long.
QString ProblemWithPicture(const std::string& path) {
  const QString name = QString::fromStdString(FileNamePart(path));
  try {
    if (IsProjectFile(path)) {
      ProjectFileReader reader;
      reader.LoadAll(path);
      // The project itself was readable; this tests the bytes of the picture inside it, by content
      // since they have no file name to go by.
      if (!PictureFormatForBytes(reader.PictureData()))
        return QCoreApplication::translate("cv::studio::MakeScreensaverDialog", "%1 holds no picture the show can decode")
            .arg(name);
      return {};
    }
    const PictureFormat* format = PictureFormatForPath(path);
    if (!format)
      return QCoreApplication::translate("cv::studio::MakeScreensaverDialog", "%1 is not a picture the show can display")
          .arg(name);
    std::ifstream in(path, std::ios::binary);
    if (!in) return QCoreApplication::translate("cv::studio::MakeScreensaverDialog", "%1: cannot be read").arg(name);
    std::vector<uint8_t> head(64);
    in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    // A file shorter than 64 bytes leaves the rest of the buffer zero. Cutting it to the bytes
    // really read keeps the signature test from seeing padding; an empty file gives an empty head.
    head.resize(static_cast<size_t>(in.gcount()));
    if (!format->sniff(head)) {
      const QString formatName = QString::fromLatin1(format->name.data(), qsizetype(format->name.size()));
      return QCoreApplication::translate("cv::studio::MakeScreensaverDialog",
                                         "%1 is not a %2 picture, whatever its name says")
          .arg(name, formatName);
    }
  } catch (const std::exception& e) {
    // Reader errors become one line of the problem list instead of ending the check, so the user
    // sees every bad file at once.
    return name + QStringLiteral(": ") + TranslatedMessage(e);
  }
  return {};
}

// Pictures wider or taller than this take long to decode and scale for each showing.
constexpr int kSlowSide = 8000;

// The size a JPEG or PNG file's header gives, read without decoding; nullopt for other files
// or a header that cannot be read.
std::optional<QSize> HeaderSize(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> b(1 << 16);
  in.read(reinterpret_cast<char*>(b.data()), static_cast<std::streamsize>(b.size()));
  // A file that cannot be opened reads zero bytes, so b becomes empty and both signature tests
  // below fail on size before they touch an element.
  b.resize(static_cast<size_t>(in.gcount()));
  auto be16 = [&](size_t i) { return (b[i] << 8) | b[i + 1]; };
  // Each of the upper bytes is widened to unsigned before its shift, since shifting a promoted int
  // into the sign bit is the thing to avoid here.
  auto be32 = [&](size_t i) { return static_cast<int>((uint32_t{b[i]} << 24) | (uint32_t{b[i + 1]} << 16) | (uint32_t{b[i + 2]} << 8) | b[i + 3]); };
  // In a PNG the 8-byte signature is followed by the IHDR chunk's length and type, 4 bytes each,
  // so the width lies at offset 16 and the height at 20. The 24 bytes required cover both.
  if (b.size() >= 24 && b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G') return QSize(be32(16), be32(20));
  if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) return std::nullopt;
  // Walks the JPEG segments that follow the two-byte start marker. The furthest byte read is i +
  // 8, which the bound keeps inside the buffer. A frame header beyond the first 64 KiB is not
  // found, and the result is then nullopt.
  for (size_t i = 2; i + 9 < b.size();) {
    if (b[i] != 0xFF) return std::nullopt;
    const uint8_t marker = b[i + 1];
    // A marker may be preceded by extra 0xFF fill bytes; stepping one byte at a time lands on the
    // last of them.
    if (marker == 0xFF) {
      ++i;
      continue;
    }
    // Frame headers use the markers C0 to CF, except C4 (Huffman tables), C8 (reserved) and CC
    // (arithmetic coding conditions), which carry no picture size.
    const bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    // After the marker come a 2-byte length and a 1-byte precision, then the height at i + 5 and
    // the width at i + 7. The height comes first in the file, hence the swapped order here.
    if (sof) return QSize(be16(i + 7), be16(i + 5));
    // The segment length counts its own two bytes but not the marker's. With i = 2 and a length of
    // 16, the next marker is at 2 + 2 + 16 = 20.
    i += 2 + static_cast<size_t>(be16(i + 2));
  }
  return std::nullopt;
}

// A show that packs in less time than this shows no progress bar.
constexpr int kProgressAfterMs = 400;
// The bar's steps, and how often it reads the packing thread's count.
constexpr int kProgressSteps = 1000;
constexpr int kProgressPollMs = 50;

// The file name a product name gives its screensaver: the name with characters no file name
// may hold (a path separator) replaced.
QString OutputFileName(const QString& product) {
  // For example, " Sea/Sky " gives "Sea-Sky.scr". SetOutput compares against this same result to
  // decide whether the output still follows the name.
  QString name = product.trimmed();
  name.replace('/', '-');
  return name + ".scr";
}

// path as a shell word: quoted when it holds a blank or a character the shell would act on,
// so the Ready message's commands can be pasted into a terminal.
QString ShellWord(const QString& path) {
  static const QString plain = QStringLiteral("/._-+,:@%=");
  // An empty path must be quoted too, or it would vanish from the command line instead of standing
  // as an empty word.
  const bool quote = path.isEmpty() || std::any_of(path.begin(), path.end(), [](QChar c) {
                       return !(c.isLetterOrNumber() || plain.contains(c));
                     });
  if (!quote) return path;
  QString quoted = path;
  // A single quote cannot be escaped inside single quotes, so each one closes the quoting, adds an
  // escaped quote and opens it again: it's becomes 'it'\''s'.
  quoted.replace("'", "'\\''");
  return "'" + quoted + "'";
}

// A button of the lists: Enter in the dialog makes the screensaver, whichever has the focus.
QPushButton* Button(const QString& text, const char* name) {
  auto* b = new QPushButton(text);
  b->setObjectName(name);
  b->setAutoDefault(false);
  return b;
}

}  // namespace

// Creates the widgets group by group, lays them out and connects them last. That order matters
// because UpdateButtons, which many signals lead to, uses both lists, the output field and the
// Make button, so all of them must exist before a signal can call it.
MakeScreensaverDialog::MakeScreensaverDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("makeScreensaverDialog");
  setWindowTitle(tr("Make Screensaver"));

  // ---- Pictures --------------------------------------------------------------------------
  pictures_ = new QListWidget;
  pictures_->setObjectName("pictureList");
  pictures_->setIconSize(QSize(kIconWidth, kIconHeight));
  // Dragging reorders the items themselves. Pictures() reads them from top to bottom, so the row
  // order is the order of the show and needs no separate record.
  pictures_->setDragDropMode(QAbstractItemView::InternalMove);
  pictures_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  pictures_->setToolTip(tr("The pictures in the order of the show; drag them to reorder"));
  auto* add = Button(tr("&Add…"), "addPictures");
  auto* addFolder = Button(tr("Add &Folder…"), "addFolder");
  remove_ = Button(tr("&Remove"), "removePictures");
  up_ = Button(tr("Move &Up"), "moveUp");
  down_ = Button(tr("Move &Down"), "moveDown");
  auto* listButtons = new QVBoxLayout;
  for (QPushButton* b : {add, addFolder, remove_, up_, down_}) listButtons->addWidget(b);
  listButtons->addStretch();
  auto* pictureRow = new QHBoxLayout;
  pictureRow->addWidget(pictures_, 1);
  pictureRow->addLayout(listButtons);
  auto* pictureBox = new QGroupBox(tr("Pictures"));
  pictureBox->setLayout(pictureRow);

  // ---- Product ------------------------------------------------------------------------------
  productName_ = new QLineEdit;
  productName_->setObjectName("productName");
  publisher_ = new QLineEdit;
  publisher_->setObjectName("publisher");
  website_ = new QLineEdit;
  website_->setObjectName("website");
  website_->setPlaceholderText(tr("https://…"));
  auto* productForm = new QFormLayout;
  productForm->addRow(tr("&Name:"), productName_);
  productForm->addRow(tr("&Publisher:"), publisher_);
  productForm->addRow(tr("&Web site:"), website_);
  auto* productBox = new QGroupBox(tr("Screensaver"));
  productBox->setLayout(productForm);

  // ---- Show ---------------------------------------------------------------------------------
  duration_ = new QSpinBox;
  duration_->setObjectName("duration");
  duration_->setRange(1, 3600);
  duration_->setValue(10);
  duration_->setSuffix(tr(" s"));
  transition_ = new QCheckBox(tr("&Fade from picture to picture"));
  transition_->setObjectName("transition");
  transition_->setChecked(true);
  order_ = new QComboBox;
  order_->setObjectName("order");
  // The item data, not the row number, goes into ShowImageMode, so entries can be reordered or
  // translated without changing what is written.
  order_->addItem(tr("In list order"), 1);
  order_->addItem(tr("Random"), 0);
  size_ = new QComboBox;
  size_->setObjectName("size");
  // Request splits this number into two settings: 2 gives Stretch and Proportional, 1 gives
  // Stretch alone, and 0 gives neither.
  size_->addItem(tr("Fit the screen, keeping proportions"), 2);
  size_->addItem(tr("Stretch to the screen"), 1);
  size_->addItem(tr("Original size"), 0);
  speed_ = new QComboBox;
  speed_->setObjectName("speed");
  // The percentage itself is the item data, which is what SetSpeed looks up and Request stores.
  for (int32_t v : SpeedTable) speed_->addItem(tr("%1 %").arg(v), v);
  speed_->setCurrentIndex(kDefaultSpeedIndex);
  water_ = new QComboBox;
  water_->setObjectName("water");
  water_->addItem(tr("Smooth"), static_cast<int>(WaterQuality::Smooth));
  water_->addItem(tr("Classic (as older screensavers, less processor work)"), static_cast<int>(WaterQuality::Classic));
  auto* showForm = new QFormLayout;
  showForm->addRow(tr("&Duration:"), duration_);
  showForm->addRow(QString(), transition_);
  showForm->addRow(tr("&Order:"), order_);
  showForm->addRow(tr("&Size:"), size_);
  showForm->addRow(tr("Water s&peed:"), speed_);
  showForm->addRow(tr("Water &quality:"), water_);
  auto* showBox = new QGroupBox(tr("Show"));
  showBox->setLayout(showForm);

  // ---- Music ------------------------------------------------------------------------------------
  music_ = new QListWidget;
  music_->setObjectName("musicList");
  music_->setDragDropMode(QAbstractItemView::InternalMove);
  music_->setMaximumHeight(fontMetrics().lineSpacing() * 5);
  auto* addMusic = Button(tr("A&dd…"), "addMusic");
  removeMusic_ = Button(tr("Re&move"), "removeMusic");
  auto* musicButtons = new QVBoxLayout;
  musicButtons->addWidget(addMusic);
  musicButtons->addWidget(removeMusic_);
  musicButtons->addStretch();
  auto* musicRow = new QHBoxLayout;
  musicRow->addWidget(music_, 1);
  musicRow->addLayout(musicButtons);
  auto* musicBox = new QGroupBox(tr("Music"));
  musicBox->setLayout(musicRow);

  // ---- Configuration windows ------------------------------------------------------------------
  standardForms_ = new QRadioButton(tr("S&tandard windows"));
  standardForms_->setObjectName("standardForms");
  standardForms_->setChecked(true);
  ownForms_ = new QRadioButton(tr("From a form definition &file:"));
  ownForms_->setObjectName("ownForms");
  formFile_ = new QLineEdit;
  formFile_->setObjectName("formFile");
  auto* chooseForm = new QToolButton;
  chooseForm->setText(tr("…"));
  auto* formRow = new QHBoxLayout;
  formRow->addWidget(ownForms_);
  formRow->addWidget(formFile_, 1);
  formRow->addWidget(chooseForm);
  auto* formsLayout = new QVBoxLayout;
  formsLayout->addWidget(standardForms_);
  formsLayout->addLayout(formRow);
  auto* formsBox = new QGroupBox(tr("Configuration Windows"));
  formsBox->setLayout(formsLayout);

  // ---- Output -----------------------------------------------------------------------------------
  output_ = new QLineEdit;
  output_->setObjectName("output");
  auto* chooseOutput = new QToolButton;
  chooseOutput->setText(tr("…"));
  auto* outputRow = new QHBoxLayout;
  auto* outputLabel = new QLabel(tr("Save &as:"));
  outputLabel->setBuddy(output_);
  outputRow->addWidget(outputLabel);
  outputRow->addWidget(output_, 1);
  outputRow->addWidget(chooseOutput);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel);
  // The accept role makes a click emit the box's accepted signal, which is connected to accept()
  // below; the button needs no connection of its own.
  make_ = buttons->addButton(tr("&Make"), QDialogButtonBox::AcceptRole);
  make_->setObjectName("make");

  auto* right = new QVBoxLayout;
  right->addWidget(productBox);
  right->addWidget(showBox);
  right->addStretch();
  auto* columns = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  left->addWidget(pictureBox, 1);
  left->addWidget(musicBox);
  columns->addLayout(left, 3);
  columns->addLayout(right, 2);
  auto* outer = new QVBoxLayout(this);
  outer->addLayout(columns, 1);
  outer->addWidget(formsBox);
  outer->addLayout(outputRow);
  outer->addWidget(buttons);

  // Enter makes the screensaver; the button becomes the dialog's default once it is in it.
  make_->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(add, &QPushButton::clicked, this, [this] {
    const QStringList files = QFileDialog::getOpenFileNames(
        this, tr("Add Pictures"), QString(),
        tr("Pictures and projects (*.cvp *.jpg *.jpeg *.bmp *.gif *.png *.webp);;All files (*)"));
    AddPictures(files);
  });
  connect(addFolder, &QPushButton::clicked, this, [this] {
    const QString folder = QFileDialog::getExistingDirectory(this, tr("Add Folder"));
    if (!folder.isEmpty()) AddFolder(folder);
  });
  connect(remove_, &QPushButton::clicked, this, [this] {
    // selectedItems() returns a list of its own, so deleting while looping is fine, and deleting
    // an item also takes it out of the widget. UpdateButtons follows because Make depends on the
    // number of pictures, not just on the selection.
    for (QListWidgetItem* item : pictures_->selectedItems()) delete item;
    UpdateButtons();
  });
  // Moves the current row by one place; a step past either end does nothing. Both connections
  // below copy this lambda, since the local variable is gone once the constructor returns.
  auto move = [this](int by) {
    const int row = pictures_->currentRow();
    const int to = row + by;
    if (row < 0 || to < 0 || to >= pictures_->count()) return;
    // takeItem hands over ownership and insertItem gives it back, so the item keeps its path and
    // icon. Between the two calls nothing else owns it.
    QListWidgetItem* item = pictures_->takeItem(row);
    pictures_->insertItem(to, item);
    // Keeps the moved picture current, so pressing the button again carries the same one further.
    pictures_->setCurrentRow(to);
  };
  connect(up_, &QPushButton::clicked, this, [move] { move(-1); });
  connect(down_, &QPushButton::clicked, this, [move] { move(1); });
  connect(pictures_, &QListWidget::itemSelectionChanged, this, &MakeScreensaverDialog::UpdateButtons);
  connect(addMusic, &QPushButton::clicked, this, [this] {
    const QStringList files = QFileDialog::getOpenFileNames(this, tr("Add Music"), QString(),
                                                            tr("Music (*.wav *.ogg *.mp3 *.mid *.midi *.flac)"));
    // The whole list is rebuilt from the old paths plus the new ones. MusicFiles() returns a copy,
    // so clearing the widget does not lose them, and a cancelled file dialog adds nothing.
    SetMusicFiles(MusicFiles() + files);
  });
  connect(removeMusic_, &QPushButton::clicked, this, [this] {
    for (QListWidgetItem* item : music_->selectedItems()) delete item;
    UpdateButtons();
  });
  connect(music_, &QListWidget::itemSelectionChanged, this, &MakeScreensaverDialog::UpdateButtons);
  connect(chooseForm, &QToolButton::clicked, this, &MakeScreensaverDialog::ChooseForm);
  // Typing a path chooses the user's own form. textEdited is not emitted by setText, so
  // SetFormFile has to pick the radio button itself.
  connect(formFile_, &QLineEdit::textEdited, this, [this] { ownForms_->setChecked(true); });
  connect(chooseOutput, &QToolButton::clicked, this, &MakeScreensaverDialog::ChooseOutput);
  connect(output_, &QLineEdit::textChanged, this, &MakeScreensaverDialog::UpdateButtons);
  // Only typing by the user ends the link to the product name. The setText in the handler below
  // emits textChanged but not textEdited, so the link survives it.
  connect(output_, &QLineEdit::textEdited, this, [this] { outputFollowsName_ = false; });
  // While the link holds, a new name replaces the file name and keeps the folder: shows/Old.scr
  // with the name Sea becomes shows/Sea.scr. A blank name is skipped, because it would leave just
  // ".scr".
  connect(productName_, &QLineEdit::textChanged, this, [this](const QString& name) {
    if (!outputFollowsName_ || name.trimmed().isEmpty()) return;
    const QFileInfo out(output_->text().trimmed());
    output_->setText(out.dir().filePath(OutputFileName(name)));
  });
  resize(820, 620);
  UpdateButtons();
}

QStringList MakeScreensaverDialog::Pictures() const {
  QStringList paths;
  for (int i = 0; i < pictures_->count(); ++i) paths << pictures_->item(i)->data(Qt::UserRole).toString();
  return paths;
}

void MakeScreensaverDialog::SetPictures(const QStringList& paths) {
  pictures_->clear();
  AddPictures(paths);
}

// Appends one row per path, duplicates included, and returns before the icons are made. Files are
// not checked here; Make does that.
void MakeScreensaverDialog::AddPictures(const QStringList& paths) {
  for (const QString& path : paths) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    auto* item = new QListWidgetItem(PlaceholderIcon(), QFileInfo(path).fileName());
    // The absolute path is both what Request packs and the key by which SetIcon finds the row
    // again, so the worker must be given the same string.
    item->setData(Qt::UserRole, absolute);
    item->setToolTip(QDir::toNativeSeparators(path));
    pictures_->addItem(item);
    // Counted up here and down in SetIcon, both on the window's thread, so the counter needs no
    // lock.
    ++iconsPending_;
    iconPool_.start([this, absolute] {
      const QImage image = PictureIconImage(absolute);
      // The pool is waited for before the dialog goes, so this is still here.
      QMetaObject::invokeMethod(this, [this, absolute, image] { SetIcon(absolute, image); }, Qt::QueuedConnection);
    });
  }
  UpdateButtons();
}

// Runs on the window's thread through the queued call, where a QPixmap may be made. A null image
// still counts as finished, otherwise the pending count would not return to zero.
void MakeScreensaverDialog::SetIcon(const QString& path, const QImage& image) {
  --iconsPending_;
  if (image.isNull()) return;
  const QIcon icon(QPixmap::fromImage(image));
  // The row is searched by path because it may have been moved or removed while the worker ran.
  // There is no early exit, so duplicate entries all get the icon.
  for (int i = 0; i < pictures_->count(); ++i) {
    QListWidgetItem* item = pictures_->item(i);
    if (item->data(Qt::UserRole).toString() == path) item->setIcon(icon);
  }
}

MakeScreensaverDialog::~MakeScreensaverDialog() {
  // Drops the jobs that have not started, so that closing the dialog waits just for those already
  // decoding. Waiting is required because the jobs use this object.
  iconPool_.clear();
  iconPool_.waitForDone();
}

void MakeScreensaverDialog::AddFolder(const QString& folder) {
  FolderContents contents;
  try {
    contents = ScanFolder(folder.toStdString());
  } catch (const std::exception& e) {
    QMessageBox::warning(this, windowTitle(), TranslatedMessage(e));
    return;
  }
  QStringList pictures, music;
  for (const std::string& p : contents.pictures) pictures << QString::fromStdString(p);
  for (const std::string& m : contents.music) music << QString::fromStdString(m);
  AddPictures(pictures);
  SetMusicFiles(MusicFiles() + music);
  // A name the user typed is kept. Setting one here also runs the handler that renames the output
  // file.
  if (productName_->text().trimmed().isEmpty()) productName_->setText(QString::fromStdString(contents.name));
}

QStringList MakeScreensaverDialog::MusicFiles() const {
  QStringList paths;
  for (int i = 0; i < music_->count(); ++i) paths << music_->item(i)->data(Qt::UserRole).toString();
  return paths;
}

// Replaces the whole list; callers that want to add pass the present files as well.
void MakeScreensaverDialog::SetMusicFiles(const QStringList& paths) {
  music_->clear();
  for (const QString& path : paths) {
    auto* item = new QListWidgetItem(QFileInfo(path).fileName());
    item->setData(Qt::UserRole, QFileInfo(path).absoluteFilePath());
    item->setToolTip(QDir::toNativeSeparators(path));
    music_->addItem(item);
  }
}

void MakeScreensaverDialog::SetProductName(const QString& name) { productName_->setText(name); }

void MakeScreensaverDialog::SetSpeed(int percent) {
  // findData gives -1 for a percentage that is not in the table, and the current choice then
  // stays.
  const int index = speed_->findData(percent);
  if (index >= 0) speed_->setCurrentIndex(index);
}

void MakeScreensaverDialog::SetWaterQuality(WaterQuality quality) {
  const int index = water_->findData(static_cast<int>(quality));
  if (index >= 0) water_->setCurrentIndex(index);
}

void MakeScreensaverDialog::SetOutput(const QString& path) {
  // The text is set first and the link decided afterwards: the output goes on following the name
  // only if its file name is what OutputFileName makes of the present product name.
  output_->setText(path);
  outputFollowsName_ = !productName_->text().trimmed().isEmpty() &&
                       QFileInfo(path).fileName() == OutputFileName(productName_->text());
}

void MakeScreensaverDialog::SetFormFile(const QString& path) {
  formFile_->setText(path);
  (path.isEmpty() ? standardForms_ : ownForms_)->setChecked(true);
}

void MakeScreensaverDialog::UpdateButtons() {
  const bool selected = !pictures_->selectedItems().isEmpty();
  remove_->setEnabled(selected);
  removeMusic_->setEnabled(!music_->selectedItems().isEmpty());
  up_->setEnabled(selected && pictures_->currentRow() > 0);
  // Without a current item currentRow() is -1, and -1 + 1 < count would hold for any filled list,
  // so the test for a selection is needed as well.
  down_->setEnabled(selected && pictures_->currentRow() + 1 < pictures_->count());
  make_->setEnabled(pictures_->count() > 0 && !output_->text().trimmed().isEmpty());
}

void MakeScreensaverDialog::ChooseOutput() {
  QString file = QFileDialog::getSaveFileName(this, tr("Save Screensaver"), output_->text(), tr("Screensavers (*.scr)"));
  if (file.isEmpty()) return;
  // Adds the extension only when the name has none: sea becomes sea.scr, while sea.bin stays as
  // typed.
  if (QFileInfo(file).suffix().isEmpty()) file += ".scr";
  output_->setText(file);
  // setText does not emit textEdited, so a path chosen in the dialog has to end the link to the
  // name explicitly.
  outputFollowsName_ = false;
}

void MakeScreensaverDialog::ChooseForm() {
  const QString file = QFileDialog::getOpenFileName(this, tr("Form Definition File"), formFile_->text(),
                                                    tr("Form definition files (*.cvu);;All files (*)"));
  if (!file.isEmpty()) SetFormFile(file);
}

// Turns the present state of the widgets into a request. Though const, it also refreshes
// soundLines_, which Make and accept read afterwards, so they must call this first.
PackRequest MakeScreensaverDialog::Request() const {
  FolderContents contents;
  contents.name = productName_->text().trimmed().toStdString();
  for (const QString& p : Pictures()) contents.pictures.push_back(p.toStdString());
  for (const QString& m : MusicFiles()) contents.music.push_back(m.toStdString());
  // SlideshowSettings fills in settings from the name and files; the lines below then overwrite
  // those the dialog has a control for.
  ProductSettings s = SlideshowSettings(contents);
  s.Publisher = publisher_->text().trimmed().toStdString();
  s.Website = website_->text().trimmed().toStdString();
  s.Duration = duration_->value();
  s.Transition = transition_->isChecked();
  s.ShowImageMode = order_->currentData().toInt();
  const int size = size_->currentData().toInt();
  s.Stretch = size != 0;
  s.Proportional = size == 2;
  s.Speed = speed_->currentData().toInt();
  s.WaterQuality = water_->currentData().toInt();
  s.Sound = true;

  PackRequest request;
  request.pictures = contents.pictures;
  request.extras = contents.music;
  soundLines_ = CarrySounds(request, contents.music);
  request.settingsText = SettingsText(s);
  // A path left in the field while the standard windows are chosen is ignored.
  if (ownForms_->isChecked()) request.formFile = formFile_->text().trimmed().toStdString();
  request.output = output_->text().trimmed().toStdString();
  // An engine set explicitly wins, then the default one, and the search runs only when both are
  // empty. The result may still be empty, which Make reports.
  request.engine = !engine_.empty() ? engine_ : !defaultEngine_.empty() ? defaultEngine_ : FindEngine();
  return request;
}

// Returns true only when the packer finished. Each failure shows its own message, while a cancel
// returns false without one.
bool MakeScreensaverDialog::Make() {
  // stopPack_ is set exactly while a pack runs. The nested event loop below keeps delivering
  // events, so a second call could arrive before the first returns.
  if (stopPack_) return false;
  if (ownForms_->isChecked() && formFile_->text().trimmed().isEmpty()) {
    QMessageBox::warning(this, windowTitle(), tr("Choose the form definition file of the configuration windows."));
    return false;
  }
  const PackRequest request = Request();
  // Every file is checked before anything is written, and the bad ones are named.
  QStringList problems;
  for (const std::string& p : request.pictures) {
    const QString problem = ProblemWithPicture(p);
    if (!problem.isEmpty()) problems << problem;
  }
  // A project whose water sound is missing would be silent where the author expects water.
  for (const std::string& line : soundLines_) {
    // Recognises a missing sound by the words in the report line, so this text and the one that
    // CarrySounds writes must stay in step.
    if (line.find(" not found ") != std::string::npos)
      problems << QString::fromStdString(line) + tr(" (put the sound beside the project, or clear its Water sound)");
  }
  if (!problems.isEmpty()) {
    QMessageBox::warning(this, windowTitle(),
                         tr("The screensaver was not made:\n%1\n\nRemove these from the list or replace them.")
                             .arg(problems.join('\n')));
    return false;
  }
  if (request.engine.empty()) {
    QMessageBox::warning(this, windowTitle(), tr("The screensaver engine cvsaver was not found beside cvstudio."));
    return false;
  }
  try {
    // The check applies to an engine that was found or defaulted; one set explicitly in engine_
    // skips it. A refusal arrives as an exception and is shown below.
    if (engine_.empty()) RefuseInstrumentedEngine(request.engine,
                             CV_TR_NOOP("Error", "Start cvstudio with --engine ENGINE to use it all the same."));
  } catch (const std::exception& e) {
    QMessageBox::warning(this, windowTitle(), tr("The screensaver could not be made:\n%1").arg(TranslatedMessage(e)));
    return false;
  }

  // The pack copies the engine and every file of the show: seconds for a big show. It runs on
  // a worker thread; the window's thread reads its count and keeps answering meanwhile.
  struct Shared {
    std::atomic<uint64_t> done{0}, total{0};
    std::atomic<bool> stop{false};
  } shared;
  std::string error;
  bool cancelled = false;
  // The lambda refers to locals of this function, so the thread must have ended before the
  // function returns. Exceptions are caught inside, because one that left the thread function
  // would terminate the program.
  QThread* worker = QThread::create([&] {
    try {
      // The packer calls this on the worker thread. Returning false asks it to stop, which comes
      // back as PackCancelled.
      packer_(request, [&shared](uint64_t done, uint64_t total) {
        shared.total = total;
        shared.done = done;
        return !shared.stop.load();
      });
    } catch (const PackCancelled&) {
      cancelled = true;
    } catch (const std::exception& e) {
      // Only the text is kept here; it is translated later on the window's thread. error and
      // cancelled need no atomics because they are read after worker->wait().
      error = e.what();
    }
  });
  QProgressDialog progress(tr("Making %1…").arg(QFileInfo(QString::fromStdString(request.output)).fileName()),
                           tr("Cancel"), 0, kProgressSteps, this);
  progress.setObjectName("makeProgress");
  progress.setWindowTitle(windowTitle());
  progress.setWindowModality(Qt::WindowModal);
  // Without these two settings the bar would reset and hide itself on reaching its maximum, even
  // though the worker might still be finishing.
  progress.setAutoClose(false);
  progress.setAutoReset(false);
  progress.setMinimumDuration(kProgressAfterMs);
  progress.setValue(0);  // starts the timer that shows the bar if the pack is still running then
  // Stops the pack and, by being set, marks it as running for accept, reject and Make. It refers
  // to locals, so it must be cleared before they go.
  stopPack_ = [&] {
    shared.stop = true;
    progress.setLabelText(tr("Stopping…"));
  };
  connect(&progress, &QProgressDialog::canceled, &progress, [this] { stopPack_(); });
  QTimer poll;
  poll.setInterval(kProgressPollMs);
  connect(&poll, &QTimer::timeout, &progress, [&] {
    const uint64_t total = shared.total, done = shared.done;
    // A total of 0 means that the packer has not reported yet, and the test also prevents a
    // division by zero. With 30 of 120 done the bar stands at 30 * 1000 / 120 = 250.
    if (total > 0 && !progress.wasCanceled()) progress.setValue(static_cast<int>(done * kProgressSteps / total));
  });
  QEventLoop wait;
  // Connected before the thread starts, so that a very short pack cannot finish unnoticed. The
  // signal crosses threads and is queued, which means that it is still delivered if it comes
  // before exec().
  connect(worker, &QThread::finished, &wait, &QEventLoop::quit);
  QApplication::setOverrideCursor(Qt::BusyCursor);
  poll.start();
  worker->start();
  wait.exec();
  stopPack_ = nullptr;
  // finished is emitted shortly before the thread has really ended, and a QThread must not be
  // deleted while it runs.
  worker->wait();
  delete worker;
  poll.stop();
  progress.hide();
  // Override cursors form a stack, so this must match the one set above, and it comes before any
  // message box.
  QApplication::restoreOverrideCursor();
  if (cancelled) return false;
  if (!error.empty()) {
    QMessageBox::warning(this, windowTitle(), tr("The screensaver could not be made:\n%1").arg(TranslatedMessage(error)));
    return false;
  }
  return true;
}

// Cancel and Escape during a pack only ask it to stop. The dialog stays open, and Make returns
// once the worker has ended.
void MakeScreensaverDialog::reject() {
  if (stopPack_) {
    stopPack_();
    return;
  }
  QDialog::reject();
}

void MakeScreensaverDialog::accept() {
  // A failed or cancelled pack leaves the dialog open with all its entries, so the user can
  // correct them and try again.
  if (stopPack_ || !Make()) return;
  const QString out = QString::fromStdString(Request().output);
  QStringList slow;
  for (const QString& p : Pictures()) {
    const std::optional<QSize> size = HeaderSize(p.toStdString());
    // Only advice, given after the file is made. The longer side counts and the limit itself
    // passes: 8000 x 6000 is not listed, 8001 x 10 is.
    if (size && std::max(size->width(), size->height()) > kSlowSide)
      slow << tr("%1 (%2 x %3)").arg(QFileInfo(p).fileName()).arg(size->width()).arg(size->height());
  }
  QString sounds;
  // Escaped because the message is HTML, where a < or & in a file name would be read as markup.
  for (const std::string& line : soundLines_) sounds += QString::fromStdString(line).toHtmlEscaped() + "<br>";
  // The paths are escaped as one joined string, which also escapes the line breaks between them;
  // the replace at the end restores those. In the command, ShellWord quotes first and HTML
  // escaping comes second, so the text on screen is what the shell should get.
  QMessageBox::information(
      this, tr("Screensaver Ready"),
      tr("<p>%1 is ready.</p><p>Run it with <tt>%2 /s</tt>, show its configuration windows with "
         "<tt>%2 /c</tt>, or set it up for XScreenSaver with <tt>cvtool xscreensaver %2</tt>.</p>")
              .arg(QFileInfo(out).fileName().toHtmlEscaped(), ShellWord(out).toHtmlEscaped()) +
          (sounds.isEmpty() ? QString() : tr("<p>Sounds:<br>%1</p>").arg(sounds)) +
          (slow.isEmpty() ? QString()
                          : tr("<p>Slow to show, over %1 pixels on a side (shrink them for a smoother show):<br>%2</p>")
                                .arg(kSlowSide)
                                .arg(slow.join("<br>").toHtmlEscaped().replace("&lt;br&gt;", "<br>"))));
  QDialog::accept();
}

}  // namespace cv::studio
