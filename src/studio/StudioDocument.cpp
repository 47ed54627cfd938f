#include "studio/StudioDocument.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <utility>

#include <QFileInfo>
#include <QUndoCommand>

#include "image/JpegCodec.h"
#include "image/PictureFormats.h"
#include "platform/Error.h"
#include "platform/Files.h"
#include "platform/Platform.h"

namespace cv::studio {
namespace {

// Quality of the JPEG stream a picture of another format is stored as: high, because the
// water moves the picture's own pixels and blocky artefacts would ripple with them.
constexpr int kPictureQuality = 95;
// The thumbnail's size and quality as every project file has them.
constexpr int kThumbnailWidth = 80, kThumbnailHeight = 60, kThumbnailQuality = 90;

WaveParams Wave(int amplitude, int cycles, int step, bool forward, bool perspective, int jitter) {
  WaveParams w;
  w.Amplitude = amplitude;
  w.Cycles = cycles;
  w.PhaseStep = step;
  w.Forward = forward ? 1 : 0;
  w.Horizontal = 1;
  w.Vertical = 1;
  w.Perspective = perspective ? 1 : 0;
  w.CycleDegrees = 360;
  w.Jitter = jitter;
  return w;
}

bool StartsWithSignature(const std::string& path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
  char head[8] = {};
  return f && std::fread(head, 1, 8, f.get()) == 8 && std::equal(head, head + 8, kCvpSignature);
}

// The picture of a plain picture file, with the JPEG stream a project stores for it: the
// file itself when it is a JPEG that needs no turning, else the picture encoded anew.
std::pair<Bitmap32, std::vector<uint8_t>> ReadPlainPicture(const std::string& path) {
  std::vector<uint8_t> bytes = ReadFileBytes(path);
  const PictureFormat* format = PictureFormatForBytes(bytes);
  if (!format) format = PictureFormatForPath(path);
  if (!format) throw Error::Format(CV_TR_NOOP("Error", "Unsupported picture format %1"), {UpperExtension(path)});
  if (format->name == "JPEG" && (!format->orientation || format->orientation(bytes) == 1)) {
    Bitmap32 picture = DecodeJpeg(bytes);
    return {std::move(picture), std::move(bytes)};
  }
  const Bitmap32 decoded = DecodePicture(std::span<const uint8_t>(bytes), Orientation::Upright);
  std::vector<uint8_t> stored = EncodeJpeg(decoded, kPictureQuality);
  Bitmap32 picture = DecodeJpeg(stored);
  return {std::move(picture), std::move(stored)};
}

// One undo step of the mask: the patch is already applied when the command is pushed.
class MaskCommand : public QUndoCommand {
 public:
  MaskCommand(StudioDocument& doc, MaskPatch patch, const QString& text)
      : QUndoCommand(text), doc_(doc), patch_(std::move(patch)) {}
  void undo() override { doc_.RevertMaskPatch(patch_); }
  void redo() override {
    if (first_) {
      first_ = false;
      return;
    }
    doc_.ApplyMaskPatch(patch_);
  }

 private:
  StudioDocument& doc_;
  MaskPatch patch_;
  bool first_ = true;
};

// One undo step of the fields, merging with the next one of the same key.
class FieldsCommand : public QUndoCommand {
 public:
  FieldsCommand(StudioDocument& doc, ProjectFields before, ProjectFields after, const QString& text,
                int key)
      : QUndoCommand(text), doc_(doc), before_(std::move(before)), after_(std::move(after)), key_(key) {}
  void undo() override { doc_.ApplyFields(before_); }
  void redo() override { doc_.ApplyFields(after_); }
  int id() const override { return key_; }
  bool mergeWith(const QUndoCommand* other) override {
    const auto* next = static_cast<const FieldsCommand*>(other);
    after_ = next->after_;
    // Stepping back to where the step began leaves nothing to undo.
    setObsolete(after_ == before_);
    return true;
  }

 private:
  StudioDocument& doc_;
  ProjectFields before_;
  ProjectFields after_;
  int key_;
};

}  // namespace

ProjectFields DefaultFields() {
  ProjectFields f;
  f.Waves[0] = Wave(4, 30, 9, true, true, 0);
  f.Waves[1] = Wave(5, 18, 10, true, false, 1);
  f.Waves[2] = Wave(6, 12, 24, false, false, 4);
  f.Waves[3] = Wave(3, 50, 14, false, false, 3);
  f.Weather = {kWeatherNone, 300, 8, 90, 14, 0};
  return f;
}

bool IsProjectFile(const std::string& path) {
  return UpperExtension(path) == ".CVP" || StartsWithSignature(path);
}

StudioDocument::StudioDocument(QObject* parent) : QObject(parent) {
  connect(&undo_, &QUndoStack::cleanChanged, this, &StudioDocument::fileStateChanged);
}

StudioDocument::~StudioDocument() {
  // The commands refer to this document; they go before its members do.
  undo_.clear();
}

void StudioDocument::Open(const std::string& path) {
  if (IsProjectFile(path)) {
    OpenProject(path);
  } else {
    OpenPicture(path);
  }
}

void StudioDocument::OpenProject(const std::string& path) {
  ProjectFileReader reader;
  reader.LoadAll(path);
  PictureProject p;
  reader.GetPicture(p.Picture);
  reader.GetThumbnail(p.Thumbnail);
  reader.GetRegionMask(p.RegionMask);
  reader.GetWaves(p.Waves);
  reader.GetWeather(p.Weather);
  p.Title = reader.Title;
  p.Text = reader.Description;
  p.SoundFile = reader.SoundFile;
  // Files written by other tools may carry a mask of another size; the editor paints on one
  // of the picture's size, as the file format intends.
  if (p.RegionMask.Width() != p.Picture.Width() || p.RegionMask.Height() != p.Picture.Height())
    p.RegionMask.Resize(p.Picture.Width(), p.Picture.Height());
  Replace(std::move(p), reader.PictureData(), reader.ThumbnailData(), path, path);
}

void StudioDocument::OpenPicture(const std::string& path) {
  auto [picture, stored] = ReadPlainPicture(path);
  PictureProject p;
  p.Picture = std::move(picture);
  p.RegionMask.SetSize(p.Picture.Width(), p.Picture.Height(), RegionPixelOf(0));
  const ProjectFields f = DefaultFields();
  p.Title = QFileInfo(QString::fromStdString(path)).completeBaseName().toStdString();
  p.Waves = f.Waves;
  p.Weather = f.Weather;
  Replace(std::move(p), std::move(stored), {}, path, {});
}

void StudioDocument::Replace(PictureProject&& project, std::vector<uint8_t> pictureJpeg,
                             std::vector<uint8_t> thumbnailJpeg, const std::string& source,
                             const std::string& file) {
  // The history refers to the old project's pixels: it goes first.
  undo_.clear();
  inMaskEdit_ = false;
  const int32_t speed = project_.Speed;
  project_ = std::move(project);
  project_.Speed = speed;
  project_.FileName = source;
  project_.Loaded = true;
  pictureJpeg_ = std::move(pictureJpeg);
  thumbnailJpeg_ = std::move(thumbnailJpeg);
  if (thumbnailJpeg_.empty()) {
    thumbnailJpeg_ = EncodeJpeg(ShrinkAverage(project_.Picture, kThumbnailWidth, kThumbnailHeight),
                                kThumbnailQuality);
    project_.Thumbnail = DecodeJpeg(thumbnailJpeg_);
  }
  sourcePath_ = source;
  filePath_ = file;
  maskRecorder_.Reset(project_.RegionMask);
  undo_.setClean();
  emit projectReplaced();
  emit fileStateChanged();
}

void StudioDocument::SetFilePath(const std::string& path) {
  filePath_ = path;
  emit fileStateChanged();
}

QString StudioDocument::DisplayName() const {
  const std::string& shown = filePath_.empty() ? sourcePath_ : filePath_;
  if (shown.empty()) return QObject::tr("Untitled");
  return QFileInfo(QString::fromStdString(shown)).fileName();
}

CvpContent StudioDocument::Content() const {
  CvpContent c;
  c.Title = project_.Title;
  c.Description = project_.Text;
  c.Thumbnail = thumbnailJpeg_;
  c.Waves.assign(project_.Waves.begin(), project_.Waves.end());
  c.RegionRuns = EncodeRegionRuns(project_.RegionMask);
  c.Picture = pictureJpeg_;
  c.SoundFile = project_.SoundFile;
  c.Weather = project_.Weather;
  c.WithTail = true;
  return c;
}

void StudioDocument::Save(const std::string& path) {
  if (!HasProject()) throw Error(CV_TR_NOOP("Error", "No project to save"));
  const std::vector<uint8_t> bytes = CvpBytes(Content());
  // A project is an ordinary document: the mode a new file gets under the umask.
  WriteFileAtomically(path, bytes, 0666);
  filePath_ = path;
  undo_.setClean();
  emit fileStateChanged();
}

ProjectFields StudioDocument::Fields() const {
  ProjectFields f;
  f.Title = project_.Title;
  f.Description = project_.Text;
  f.SoundFile = project_.SoundFile;
  f.Waves = project_.Waves;
  f.Weather = project_.Weather;
  return f;
}

void StudioDocument::ApplyFields(const ProjectFields& fields) {
  const ProjectFields before = Fields();
  project_.Title = fields.Title;
  project_.Text = fields.Description;
  project_.SoundFile = fields.SoundFile;
  project_.Waves = fields.Waves;
  project_.Weather = fields.Weather;
  emit fieldsChanged(before);
}

void StudioDocument::EditFields(const ProjectFields& fields, const QString& text, int mergeKey) {
  ProjectFields before = Fields();
  if (before == fields || !HasProject()) return;
  undo_.push(new FieldsCommand(*this, std::move(before), fields, text, mergeKey));
}

void StudioDocument::SetLayerLocked(int code, bool locked) {
  if (code >= 0 && code <= kMaskLayerCount) lockedLayers_[static_cast<size_t>(code)] = locked;
}

void StudioDocument::BeginMaskEdit() { inMaskEdit_ = HasProject(); }

void StudioDocument::TouchMask(const MaskRect& changed) {
  if (changed.Empty()) return;
  // A locked layer keeps its pixels whatever the tool did.
  maskRecorder_.RestoreLocked(project_.RegionMask, changed, lockedLayers_);
  maskRecorder_.Touch(changed);
  emit maskChanged(changed);
}

void StudioDocument::EndMaskEdit(const QString& text) {
  if (!inMaskEdit_) return;
  inMaskEdit_ = false;
  MaskPatch patch = maskRecorder_.TakePatch(project_.RegionMask);
  if (patch.Empty()) return;
  undo_.push(new MaskCommand(*this, std::move(patch), text));
}

void StudioDocument::RevertMaskPatch(const MaskPatch& patch) {
  maskRecorder_.Undo(project_.RegionMask, patch);
  emit maskChanged(patch.Rect());
}

void StudioDocument::ApplyMaskPatch(const MaskPatch& patch) {
  maskRecorder_.Redo(project_.RegionMask, patch);
  emit maskChanged(patch.Rect());
}

}  // namespace cv::studio
