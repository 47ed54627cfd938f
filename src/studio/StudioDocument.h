// The project the studio edits: a picture project in memory with the stored bytes that go
// back into its file, the file it saves to, and the undo history of every edit.
//
// The project's members are the truth: the canvas paints into its RegionMask, the parameter
// panel writes its Waves and Weather, and the live preview's renderer reads them directly.
// Every change goes through this class so that it lands on the undo stack and the views
// hear of it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QUndoStack>

#include "image/Bitmap32.h"
#include "picture/MaskEditing.h"
#include "picture/PictureProject.h"
#include "picture/PictureProjectWriter.h"

namespace cv::studio {

// The fields of a project besides its pictures and mask, as stored in the file.
struct ProjectFields {
  std::string Title;
  std::string Description;  // line breaks as CR LF, as the file holds them
  std::string SoundFile;    // bare file name of the looping water sound
  std::array<WaveParams, 4> Waves{};
  WeatherParams Weather{};

  bool operator==(const ProjectFields&) const = default;
};

// The fields a new project starts with: layer 1 as a calm lake in perspective, the other
// layers ready with livelier settings, and a weather record whose values show something as
// soon as rain or snow is chosen.
ProjectFields DefaultFields();

// True when path names a picture project (by its extension, or by the signature of its
// first bytes when it has another one).
bool IsProjectFile(const std::string& path);

class StudioDocument : public QObject {
  Q_OBJECT

 public:
  explicit StudioDocument(QObject* parent = nullptr);
  ~StudioDocument() override;

  // Opens a picture (JPEG, BMP, GIF, PNG, WebP: a new project without mask) or a picture
  // project (edits it). A JPEG is kept byte for byte unless its Exif orientation turns it;
  // other pictures are stored as JPEG, and the picture in memory is always the decoded
  // stored stream, so what is edited is what a saved file shows. Throws the reader's or
  // decoder's cv::Error; the document is then unchanged.
  void Open(const std::string& path);
  // Writes the project as a .cvp (through a temporary file beside it, so a failed write
  // never leaves half a file) and makes path the document's file; the history stays but
  // counts as saved. Throws cv::Error "Unable to write to <path>".
  void Save(const std::string& path);
  // What Save writes: a new project's thumbnail is made from the picture (80 x 60).
  CvpContent Content() const;

  bool HasProject() const { return project_.Loaded; }
  // The .cvp the project saves to: the opened project, the -o file, or the last Save As;
  // empty for a picture not yet saved.
  const std::string& FilePath() const { return filePath_; }
  void SetFilePath(const std::string& path);
  // The file that was opened (a picture or a project).
  const std::string& SourcePath() const { return sourcePath_; }
  // The name shown in the window title.
  QString DisplayName() const;

  PictureProject& Project() { return project_; }
  const PictureProject& Project() const { return project_; }
  const Bitmap32& Picture() const { return project_.Picture; }
  const Bitmap32& Mask() const { return project_.RegionMask; }

  ProjectFields Fields() const;
  // Applies fields as one undo step named text. Consecutive edits with the same mergeKey
  // (>= 0) become one step, so a spin box stepped ten times undoes at once; an edit that
  // changes nothing adds no step.
  void EditFields(const ProjectFields& fields, const QString& text, int mergeKey = -1);

  // A mask gesture (a stroke, a shape, a fill) is one undo step: BeginMaskEdit, then each
  // operation on EditableMask() reported with TouchMask, then EndMaskEdit. A gesture that
  // changed no pixel adds no step.
  void BeginMaskEdit();
  Bitmap32& EditableMask() { return project_.RegionMask; }
  void TouchMask(const MaskRect& changed);
  void EndMaskEdit(const QString& text);
  bool InMaskEdit() const { return inMaskEdit_; }
  // Layers (indexed by code 0..4) that mask edits leave as they are: no pixel leaves a
  // locked layer and none joins it.
  const std::array<bool, 5>& LockedLayers() const { return lockedLayers_; }
  void SetLayerLocked(int code, bool locked);

  QUndoStack& UndoStack() { return undo_; }
  bool IsModified() const { return !undo_.isClean(); }

  // Used by the undo commands.
  void ApplyFields(const ProjectFields& fields);
  void RevertMaskPatch(const MaskPatch& patch);
  void ApplyMaskPatch(const MaskPatch& patch);

 signals:
  // A different project was opened: every view starts over.
  void projectReplaced();
  // Mask pixels in area changed (by an edit, an undo or a redo).
  void maskChanged(const cv::MaskRect& area);
  // Fields changed; before holds their values before the change.
  void fieldsChanged(const cv::studio::ProjectFields& before);
  // The file path or the saved state changed.
  void fileStateChanged();

 private:
  void OpenProject(const std::string& path);
  void OpenPicture(const std::string& path);
  void Replace(PictureProject&& project, std::vector<uint8_t> pictureJpeg,
               std::vector<uint8_t> thumbnailJpeg, const std::string& source,
               const std::string& file);

  PictureProject project_;
  std::vector<uint8_t> pictureJpeg_;    // the stored picture stream
  std::vector<uint8_t> thumbnailJpeg_;  // the stored thumbnail, empty until first needed
  std::string sourcePath_;
  std::string filePath_;
  QUndoStack undo_;
  MaskUndoRecorder maskRecorder_;
  bool inMaskEdit_ = false;
  std::array<bool, 5> lockedLayers_{};
};

}  // namespace cv::studio
