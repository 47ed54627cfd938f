// The studio's document: opening pictures and projects, saving byte-compatible project files
// that read back identical, and the undo history of field and mask edits.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include <QSignalSpy>

#include "common/TestUtil.h"
#include "image/JpegCodec.h"
#include "picture/MaskEditing.h"
#include "picture/PictureProject.h"
#include "picture/PictureProjectWriter.h"
#include "platform/Error.h"
#include "studio/StudioDocument.h"
#include "studio/StudioTestUtil.h"

namespace fs = std::filesystem;
using cv::studio::ProjectFields;
using cv::studio::StudioDocument;

namespace {

// Every field a project file holds, edited away from the defaults.
ProjectFields EditedFields(const StudioDocument& doc) {
  ProjectFields f = doc.Fields();
  // The bytes C3 A9 are one accented e. Each hex escape ends where the next character is no hex
  // digit, so the plain t can follow A9 directly.
  f.Title = "Lake \xC3\xA9t\xC3\xA9";  // UTF-8 text
  f.Description = "First line\r\nsecond line";
  f.SoundFile = "waves.wav";
  // The layers get different values, so a reader or writer that swaps two of them fails the
  // comparison: Cycles runs 11, 22, 33, 44 and CycleDegrees 360, 330, 300, 270.
  for (int i = 0; i < 4; ++i) {
    cv::WaveParams& w = f.Waves[static_cast<size_t>(i)];
    w.Amplitude = 3 + i;
    w.Cycles = 11 * (i + 1);
    w.PhaseStep = 7 + i;
    w.Forward = i % 2;
    w.Horizontal = static_cast<uint8_t>(i % 2);
    w.Vertical = 1;
    w.Perspective = static_cast<uint8_t>(i == 2);
    w.CycleDegrees = 360 - 30 * i;
    w.Jitter = i;
  }
  f.Weather = {cv::kWeatherRain, 420, 12, 80, 14, 0};
  return f;
}

// A stroke of layer 2, a rectangle of layer 4 and a fill of layer 1, as one gesture each.
void PaintSomething(StudioDocument& doc) {
  // A gesture is begun, painted into EditableMask, reported to TouchMask with what the painting
  // function returns, then ended. The text given to EndMaskEdit becomes the name of the undo step.
  doc.BeginMaskEdit();
  doc.TouchMask(cv::PaintStroke(doc.EditableMask(), 5, 5, 50, 30, 3, 2));
  doc.EndMaskEdit("stroke");
  doc.BeginMaskEdit();
  doc.TouchMask(cv::FillMaskRect(doc.EditableMask(), {10, 40, 20, 15}, 4));
  doc.EndMaskEdit("rectangle");
  doc.BeginMaskEdit();
  // The fill reads the picture to find similar colours but writes its layer code into the mask.
  doc.TouchMask(cv::FillSimilar(doc.EditableMask(), doc.Picture(), 70, 50, 5, cv::FillScope::Contiguous, 1));
  doc.EndMaskEdit("fill");
}

// Compares what a project file stores. Paths, the modified state and the undo history are left
// out, because a saved document and a reopened one may differ there.
void ExpectSameProject(const StudioDocument& a, const StudioDocument& b) {
  EXPECT_EQ(a.Fields(), b.Fields());
  EXPECT_TRUE(a.Picture() == b.Picture());
  EXPECT_TRUE(a.Mask() == b.Mask());
  EXPECT_TRUE(a.Project().Thumbnail == b.Project().Thumbnail);
}

struct PictureCase {
  const char* name;
  bool storedAsIs;  // the file's own bytes become the project's picture stream
};

class StudioRoundTrip : public testing::TestWithParam<PictureCase> {};

// Open a picture, edit every field and the mask, save; the saved file read by the studio
// and by the runtime's reader holds exactly what was edited, and saving it again gives the
// same bytes.
TEST_P(StudioRoundTrip, SavedProjectOpensIdentical) {
  cvtest::TempDir dir;
  const cv::Bitmap32 picture = studiotest::PatternPicture(96, 64);
  const std::string source = studiotest::WritePicture(dir, GetParam().name, picture);

  StudioDocument doc;
  doc.Open(source);
  ASSERT_TRUE(doc.HasProject());
  EXPECT_EQ(doc.Picture().Width(), 96);
  EXPECT_EQ(doc.Mask().Width(), 96);
  // A plain picture brings no mask, so the document starts with one of the picture's size and code
  // 0 everywhere, 6144 pixels here.
  EXPECT_EQ(studiotest::CountCode(doc.Mask(), 0), 96 * 64);
  // Opening a picture does not make it the save target; the path stays empty until Save is given
  // one.
  EXPECT_TRUE(doc.FilePath().empty());
  // The picture being edited is the stored JPEG stream decoded, which a reader will see.
  const cv::CvpContent content = doc.Content();
  EXPECT_TRUE(doc.Picture() == cv::DecodeJpeg(content.Picture));
  // Only the JPEG case can compare bytes with the source file; the other formats have to be
  // encoded into a JPEG stream first.
  if (GetParam().storedAsIs) {
    EXPECT_EQ(std::string(content.Picture.begin(), content.Picture.end()), cvtest::ReadFile(source));
  }

  doc.EditFields(EditedFields(doc), "edit");
  PaintSomething(doc);
  // PaintSomething uses layers 2, 4 and 1, so code 3 has nothing to count. The counts also show
  // that no later gesture covered an earlier one completely.
  for (int code = 1; code <= 4; ++code) {
    if (code == 3) continue;
    EXPECT_GT(studiotest::CountCode(doc.Mask(), code), 0) << code;
  }
  EXPECT_TRUE(doc.IsModified());

  const std::string out = dir.file("out.cvp");
  doc.Save(out);
  EXPECT_FALSE(doc.IsModified());
  EXPECT_EQ(doc.FilePath(), out);

  StudioDocument again;
  again.Open(out);
  ExpectSameProject(doc, again);
  EXPECT_EQ(again.FilePath(), out);
  // Rebuilding the file from the reopened document must give the same bytes, so opening and saving
  // may not compress the picture anew or reorder anything.
  const std::vector<uint8_t> saved = cv::CvpBytes(again.Content());
  EXPECT_EQ(std::string(saved.begin(), saved.end()), cvtest::ReadFile(out));

  // A second reader, independent of StudioDocument, guards against a studio that reads back its
  // own mistakes. Here the description is called Text.
  cv::PictureProject runtime;
  runtime.Load(out);
  EXPECT_TRUE(runtime.Picture == doc.Picture());
  EXPECT_TRUE(runtime.RegionMask == doc.Mask());
  EXPECT_EQ(runtime.Waves, doc.Fields().Waves);
  EXPECT_EQ(runtime.Weather, doc.Fields().Weather);
  EXPECT_EQ(runtime.Title, doc.Fields().Title);
  EXPECT_EQ(runtime.Text, doc.Fields().Description);
  EXPECT_EQ(runtime.SoundFile, "waves.wav");
  // The thumbnail is 80 x 60 although the picture is 96 x 64, so its shape does not follow the
  // picture's.
  EXPECT_EQ(runtime.Thumbnail.Width(), 80);
  EXPECT_EQ(runtime.Thumbnail.Height(), 60);
}

// The name function cuts the five characters of "lake." and leaves "jpg", "bmp" and so on, since
// GoogleTest accepts no dot in a test name.
INSTANTIATE_TEST_SUITE_P(Formats, StudioRoundTrip,
                         testing::Values(PictureCase{"lake.jpg", true}, PictureCase{"lake.bmp", false},
                                         PictureCase{"lake.gif", false}, PictureCase{"lake.png", false},
                                         PictureCase{"lake.webp", false}),
                         [](const auto& info) { return std::string(info.param.name).substr(5); });

TEST(StudioDocument, ProjectSavedWithoutEditsKeepsItsBytes) {
  cvtest::TempDir dir;
  const cv::Bitmap32 picture = studiotest::PatternPicture(64, 48);
  cv::Bitmap32 mask(64, 48);
  cv::FillMaskRect(mask, {0, 30, 64, 18}, 1);
  cv::FillMaskRect(mask, {10, 0, 5, 5}, 3);
  std::array<cv::WaveParams, 4> waves{};
  waves[0] = {4, 30, 9, 1, 1, 1, 1, 0, 360, 2, 0};
  const std::string path = studiotest::WriteProject(dir, "pond.cvp", picture, mask, waves,
                                                    {cv::kWeatherSnow, 350, 6, 90, 0, 0});
  StudioDocument doc;
  doc.Open(path);
  EXPECT_EQ(doc.FilePath(), path);
  // The title comes from the project's contents, not from the file name: the project written as
  // x.cvp in the last test has the same one.
  EXPECT_EQ(doc.Fields().Title, "Pond");
  EXPECT_TRUE(doc.Mask() == mask);
  doc.Save(dir.file("copy.cvp"));
  EXPECT_EQ(cvtest::ReadFile(dir.file("copy.cvp")), cvtest::ReadFile(path));
  // A project is an ordinary document, not a private temporary file.
  struct stat st {};
  // Masking with 0777 drops the file type bits and leaves the permissions, read and write for the
  // owner and read for others. A file made by mkstemp would show 0600 instead.
  ASSERT_EQ(stat(dir.file("copy.cvp").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST(StudioDocument, MaskOfAnotherSizeIsFittedToThePicture) {
  cvtest::TempDir dir;
  const cv::Bitmap32 picture = studiotest::PatternPicture(64, 48);
  cv::CvpContent content = cv::MakeCvpContent(picture, cv::Bitmap32(64, 48), {}, {}, 92);
  cv::Bitmap32 small(40, 20, cv::RegionPixelOf(2));
  // Only the mask data is replaced, so the content now pairs a 64 x 48 picture with a 40 x 20
  // mask.
  content.RegionRuns = cv::EncodeRegionRuns(small);
  cv::WriteCvpFile(dir.file("odd.cvp"), content);
  StudioDocument doc;
  doc.Open(dir.file("odd.cvp"));
  ASSERT_EQ(doc.Mask().Width(), 64);
  ASSERT_EQ(doc.Mask().Height(), 48);
  // The small mask is placed at the top left without scaling: 800 pixels keep code 2, where
  // stretching it would give 3072. Pixel 39,19 is its last corner and 40,19 lies just outside.
  EXPECT_EQ(studiotest::CountCode(doc.Mask(), 2), 40 * 20);
  EXPECT_EQ(cv::RegionCodeOf(doc.Mask().Pixel(39, 19)), 2);
  EXPECT_EQ(cv::RegionCodeOf(doc.Mask().Pixel(40, 19)), 0);
}

TEST(StudioDocument, FailedOpenKeepsTheProject) {
  cvtest::TempDir dir;
  const std::string good = studiotest::WritePicture(dir, "good.bmp", studiotest::PatternPicture(32, 32));
  // The length 14 is 8 signature characters, 4 bytes and "ab"; without it the string would end at
  // the first zero byte. The literal is split because a and b are hex digits and would join the
  // escape before them.
  cvtest::WriteFile(dir.file("broken.cvp"), std::string("CV060697\x05\x00\x00\x00" "ab", 14));
  cvtest::WriteFile(dir.file("notes.jpg"), std::string("not a picture"));
  StudioDocument doc;
  doc.Open(good);
  // EditFields takes the whole set of fields, so the lambda copies the current ones, changes the
  // title and is called on the spot.
  doc.EditFields([&] { ProjectFields f = doc.Fields(); f.Title = "kept"; return f; }(), "title");
  // The spy starts after the good file is open, so its count covers the failing opens alone.
  QSignalSpy replaced(&doc, &StudioDocument::projectReplaced);
  for (const char* bad : {"broken.cvp", "notes.jpg", "missing.png"}) {
    EXPECT_THROW(doc.Open(dir.file(bad)), std::exception) << bad;
    EXPECT_EQ(doc.Fields().Title, "kept") << bad;
    EXPECT_EQ(doc.SourcePath(), good) << bad;
    EXPECT_TRUE(doc.IsModified()) << bad;
  }
  EXPECT_EQ(replaced.count(), 0);
}

TEST(StudioDocument, FailedSaveLeavesNothingBehind) {
  cvtest::TempDir dir;
  StudioDocument doc;
  doc.Open(studiotest::WritePicture(dir, "p.bmp", studiotest::PatternPicture(32, 32)));
  doc.EditFields([&] { ProjectFields f = doc.Fields(); f.Title = "t"; return f; }(), "title");
  const std::string target = (dir.path() / "no-such-folder" / "p.cvp").string();
  try {
    doc.Save(target);
    // FAIL returns from the test, so a save that wrongly succeeds does not reach the checks below.
    FAIL() << "saved into a missing folder";
  } catch (const cv::Error& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to write to " + target + ": No such file or directory");
  }
  EXPECT_TRUE(doc.IsModified());
  EXPECT_TRUE(doc.FilePath().empty());
  // A target that is a folder: the temporary file beside it must not stay.
  fs::create_directory(dir.path() / "folder.cvp");
  EXPECT_THROW(doc.Save(dir.file("folder.cvp")), cv::Error);
  int files = 0;
  // The iterator does not descend, and folder.cvp is no regular file, so a leftover temporary file
  // would raise the count to 2.
  for (const auto& entry : fs::directory_iterator(dir.path())) files += entry.is_regular_file();
  EXPECT_EQ(files, 1);  // p.bmp only
}

TEST(StudioDocument, FieldEditsMergePerFieldAndUndo) {
  cvtest::TempDir dir;
  StudioDocument doc;
  doc.Open(studiotest::WritePicture(dir, "p.bmp", studiotest::PatternPicture(32, 32)));
  const ProjectFields start = doc.Fields();
  // Starts from the current fields on each call, so other edits survive. The last argument, 1, is
  // the merge key: successive edits with the same key share one undo step.
  auto amplitude = [&](int v) {
    ProjectFields f = doc.Fields();
    f.Waves[0].Amplitude = v;
    doc.EditFields(f, "amplitude", 1);
  };
  amplitude(5);
  amplitude(6);
  amplitude(7);
  EXPECT_EQ(doc.UndoStack().count(), 1);
  ProjectFields f = doc.Fields();
  f.Weather.Count = 999;
  doc.EditFields(f, "count", 2);
  EXPECT_EQ(doc.UndoStack().count(), 2);
  doc.EditFields(doc.Fields(), "nothing", 3);  // no change, no step
  EXPECT_EQ(doc.UndoStack().count(), 2);

  doc.UndoStack().undo();
  EXPECT_EQ(doc.Fields().Weather.Count, start.Weather.Count);
  EXPECT_EQ(doc.Fields().Waves[0].Amplitude, 7);
  // The merged step goes back to the value before the first of its edits, not to 6 or 5.
  doc.UndoStack().undo();
  EXPECT_EQ(doc.Fields(), start);
  EXPECT_FALSE(doc.IsModified());
  doc.UndoStack().redo();
  EXPECT_EQ(doc.Fields().Waves[0].Amplitude, 7);
  EXPECT_TRUE(doc.IsModified());

  // Stepping a value away and back again leaves no step behind.
  doc.UndoStack().undo();
  // The undo before this restores the starting amplitude and the clear drops the step that could
  // be redone. Without that undo the history would begin at 7, and the two edits below would not
  // return to where they began.
  doc.UndoStack().clear();
  amplitude(start.Waves[0].Amplitude + 1);
  amplitude(start.Waves[0].Amplitude);
  EXPECT_EQ(doc.UndoStack().count(), 0);
}

TEST(StudioDocument, MaskGesturesUndoExactly) {
  cvtest::TempDir dir;
  StudioDocument doc;
  doc.Open(studiotest::WritePicture(dir, "p.bmp", studiotest::PatternPicture(96, 64)));
  // A copy, because the document's own mask changes with the gestures that follow.
  const cv::Bitmap32 empty = doc.Mask();
  QSignalSpy changed(&doc, &StudioDocument::maskChanged);
  PaintSomething(doc);
  const cv::Bitmap32 painted = doc.Mask();
  ASSERT_EQ(doc.UndoStack().count(), 3);
  EXPECT_EQ(doc.UndoStack().undoText(), "fill");

  // A gesture that changes nothing is no step.
  doc.BeginMaskEdit();
  // This rectangle lies inside the one PaintSomething drew, columns 12 to 16 within 10 to 29 and
  // rows 42 to 46 within 40 to 54, and has the same layer.
  doc.TouchMask(cv::FillMaskRect(doc.EditableMask(), {12, 42, 5, 5}, 4));
  doc.EndMaskEdit("again");
  EXPECT_EQ(doc.UndoStack().count(), 3);

  // Forgets the signals sent while painting, so the count below is one for each undo.
  changed.clear();
  for (int i = 0; i < 3; ++i) doc.UndoStack().undo();
  EXPECT_TRUE(doc.Mask() == empty);
  EXPECT_EQ(changed.count(), 3);
  EXPECT_FALSE(doc.IsModified());
  for (int i = 0; i < 3; ++i) doc.UndoStack().redo();
  EXPECT_TRUE(doc.Mask() == painted);

  // A gesture after an undo records only its own change.
  doc.UndoStack().undo();  // the fill
  // The new gesture replaces the undone fill in the history, which then holds stroke, rectangle
  // and dab; three undos must lead back to the empty mask.
  doc.BeginMaskEdit();
  doc.TouchMask(cv::PaintDab(doc.EditableMask(), 90, 60, 2, 3));
  doc.EndMaskEdit("dab");
  doc.UndoStack().undo();
  doc.UndoStack().undo();  // the rectangle
  doc.UndoStack().undo();  // the stroke
  EXPECT_TRUE(doc.Mask() == empty);
}

TEST(StudioDocument, OpeningAnotherFileStartsAFreshHistory) {
  cvtest::TempDir dir;
  StudioDocument doc;
  doc.Open(studiotest::WritePicture(dir, "a.bmp", studiotest::PatternPicture(32, 32)));
  // On a 32 x 32 picture the rectangle starts at row 40 and the fill at 70,50, both outside, so
  // the painting functions must cope with such positions.
  PaintSomething(doc);
  doc.Open(studiotest::WritePicture(dir, "b.png", studiotest::PatternPicture(40, 24)));
  EXPECT_EQ(doc.UndoStack().count(), 0);
  EXPECT_FALSE(doc.IsModified());
  EXPECT_EQ(doc.Mask().Width(), 40);
  // A plain picture has no stored title, so it gets the file name without its extension.
  EXPECT_EQ(doc.Fields().Title, "b");
}

TEST(StudioDocument, ProjectFilesAreKnownByExtensionOrSignature) {
  cvtest::TempDir dir;
  const cv::Bitmap32 picture = studiotest::PatternPicture(16, 16);
  const std::string cvp = studiotest::WriteProject(dir, "x.cvp", picture, cv::Bitmap32(16, 16), {}, {});
  // The copy has an extension that says nothing, so it can be recognised only by its contents.
  fs::copy_file(cvp, dir.file("renamed.dat"));
  EXPECT_TRUE(cv::studio::IsProjectFile(cvp));
  EXPECT_TRUE(cv::studio::IsProjectFile(dir.file("renamed.dat")));
  EXPECT_FALSE(cv::studio::IsProjectFile(studiotest::WritePicture(dir, "y.bmp", picture)));
  StudioDocument doc;
  doc.Open(dir.file("renamed.dat"));
  EXPECT_EQ(doc.Fields().Title, "Pond");
}

}  // namespace
