// The custom controls as assistive technology sees them, through the same interfaces a
// screen reader's bridge (AT-SPI) reads: the grid's cells with their names and ticks, the
// actions that tick and select them, and the names of the buttons, preview and shapes.
#include <string>
#include <vector>

#include <QAccessible>
#include <QTest>

#include <gtest/gtest.h>

#include "common/ControlsTestUtil.h"
#include "controls/ClickableShapes.h"
#include "controls/ControlSupport.h"
#include "controls/ImageButton.h"
#include "controls/JetButton.h"
#include "controls/PicturePreview.h"
#include "controls/ThumbnailGrid.h"

using namespace browsetest;
using cv::ThumbnailGrid;

namespace {

QAccessibleInterface* Describe(QObject* o) {
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(o);
  EXPECT_NE(a, nullptr);
  return a;
}

// A shown grid with check boxes of a titled project, a plain picture and a missing file.
struct TickedGrid {
  cvtest::TempDir dir;
  ThumbnailGrid g;
  std::vector<int> selected;
  TickedGrid() {
    g.SetShowCheckBox(true);
    g.resize(419, 300);
    g.OnSelectItem = [this](QWidget*, int i) { selected.push_back(i); };
    g.show();
    g.SetPictures(std::vector<std::string>{HeaderProject(dir, "lagoon.cvp", "Blue Lagoon", 0x0000FF, 0, true),
                                           SolidPicture(dir, "sunset.bmp", 8, 6, 0xFF8000),
                                           dir.file("gone.jpg")});
    g.WaitForThumbnails();
    g.SetCheckMark(1, true);
  }
};

}  // namespace

TEST(Accessibility, GridCellsAreNamedTickedListItems) {
  TickedGrid t;
  QAccessibleInterface* list = Describe(&t.g);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->role(), QAccessible::List);
  t.g.setProperty(cv::controls::kFormHintProperty, "Pictures of the show|Tick the favourites");
  EXPECT_EQ(list->text(QAccessible::Name), "Pictures of the show");
  ASSERT_EQ(list->childCount(), 3);
  struct {
    const char* name;
    bool checked, selected;
  } cells[] = {{"Blue Lagoon", false, true}, {"sunset.bmp", true, false}, {"gone.jpg", false, false}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    QAccessibleInterface* cell = list->child(i);
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cell->isValid());
    EXPECT_EQ(cell->role(), QAccessible::ListItem);
    EXPECT_EQ(cell->text(QAccessible::Name).toStdString(), cells[i].name);
    const QAccessible::State s = cell->state();
    EXPECT_TRUE(s.selectable);
    EXPECT_TRUE(s.checkable);
    EXPECT_EQ(bool(s.checked), cells[i].checked);
    EXPECT_EQ(bool(s.selected), cells[i].selected);
    // The same cell each time, found back in its list and where it is on the screen.
    EXPECT_EQ(list->child(i), cell);
    EXPECT_EQ(cell->parent(), list);
    EXPECT_EQ(list->indexOfChild(cell), i);
    const QRect onScreen(t.g.viewport()->mapToGlobal(t.g.CellRect(i, 0).topLeft()), t.g.CellRect(i, 0).size());
    EXPECT_EQ(cell->rect(), onScreen);
    EXPECT_EQ(list->childAt(onScreen.center().x(), onScreen.center().y()), cell);
  }
  EXPECT_EQ(list->child(3), nullptr);
}

TEST(Accessibility, GridCellActionsTickAndSelect) {
  TickedGrid t;
  QAccessibleInterface* list = Describe(&t.g);
  ASSERT_NE(list, nullptr);
  QAccessibleInterface* cell = list->child(2);
  ASSERT_NE(cell, nullptr);
  QAccessibleActionInterface* actions = cell->actionInterface();
  ASSERT_NE(actions, nullptr);
  EXPECT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));

  // Toggle and press tick and untick as a click on the box does; the grid's ticks follow.
  struct {
    QString action;
    bool ticked;
  } steps[] = {{QAccessibleActionInterface::toggleAction(), true},
               {QAccessibleActionInterface::toggleAction(), false},
               {QAccessibleActionInterface::pressAction(), true}};
  for (const auto& step : steps) {
    actions->doAction(step.action);
    EXPECT_EQ(t.g.GetCheckMark(2), step.ticked) << step.action.toStdString();
    EXPECT_EQ(bool(cell->state().checked), step.ticked) << step.action.toStdString();
  }
  EXPECT_TRUE(t.g.GetCheckMark(1));  // the others keep theirs
  EXPECT_FALSE(t.g.GetCheckMark(0));
  EXPECT_TRUE(t.selected.empty());

  // Setting the focus makes the cell the current one: the window is told as for a click.
  actions->doAction(QAccessibleActionInterface::setFocusAction());
  EXPECT_EQ(t.selected, std::vector<int>{2});
  EXPECT_TRUE(cell->state().selected);
  EXPECT_FALSE(list->child(0)->state().selected);

  // A shorter list leaves the cells past its end invalid, and they act no more.
  t.g.SetPictures(std::vector<std::string>{t.dir.file("gone.jpg")});
  EXPECT_EQ(list->childCount(), 1);
  EXPECT_FALSE(cell->isValid());
  actions->doAction(QAccessibleActionInterface::toggleAction());
  EXPECT_EQ(t.g.ItemCount(), 1);
}

// Without check boxes there is no tick to toggle: pressing an item selects it.
TEST(Accessibility, GridWithoutCheckBoxesPressSelects) {
  TickedGrid t;
  t.g.SetShowCheckBox(false);
  QAccessibleInterface* cell = Describe(&t.g)->child(1);
  ASSERT_NE(cell, nullptr);
  EXPECT_FALSE(cell->state().checkable);
  EXPECT_FALSE(cell->state().checked);
  EXPECT_FALSE(cell->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
  cell->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(t.selected, std::vector<int>{1});
  EXPECT_TRUE(t.g.GetCheckMark(1));
}

TEST(Accessibility, SpaceTogglesTheCurrentCell) {
  TickedGrid t;
  QTest::keyClick(&t.g, Qt::Key_Right);  // item 1, ticked
  QTest::keyClick(&t.g, Qt::Key_Space);
  EXPECT_FALSE(t.g.GetCheckMark(1));
  QTest::keyClick(&t.g, Qt::Key_Space);
  EXPECT_TRUE(t.g.GetCheckMark(1));
  EXPECT_FALSE(t.g.GetCheckMark(0));
  EXPECT_FALSE(t.g.GetCheckMark(2));
  // Hidden check boxes are not ticked from the keyboard either.
  t.g.SetShowCheckBox(false);
  QTest::keyClick(&t.g, Qt::Key_Space);
  EXPECT_TRUE(t.g.GetCheckMark(1));
}

TEST(Accessibility, ControlsAreNamedByCaptionOrHint) {
  cvtest::TempDir dir;
  QWidget form;
  int clicks = 0;
  auto* plain = new cv::ImageButton(&form);
  plain->SetCaption("&Next picture");
  plain->OnClick = [&](QObject*) { ++clicks; };
  auto* hinted = new cv::ImageButton(&form);
  hinted->setToolTip("Previous picture");
  auto* jet = new cv::JetButton(&form);
  jet->SetCaption("Sa&ve && close");
  jet->OnClick = [&](QObject*) { ++clicks; };
  // A hint the form keeps without showing it: its short part names the control.
  auto* jetHinted = new cv::JetButton(&form);
  jetHinted->setProperty(cv::controls::kFormHintProperty, "Close|Closes the window");
  auto* preview = new cv::PicturePreview(&form);
  preview->setToolTip("The selected picture");
  auto* unhintedPreview = new cv::PicturePreview(&form);
  unhintedPreview->resize(16, 12);
  unhintedPreview->SetPicture(SolidPicture(dir, "harbour.bmp", 4, 3, 0x336699));
  auto* shape = new cv::ClickableShape(&form);
  shape->setToolTip("Run the show");
  shape->resize(20, 20);
  shape->OnClick = [&](QObject*) { ++clicks; };
  auto* bevel = new cv::ClickableBevel(&form);
  bevel->setProperty(cv::controls::kFormHintProperty, "Frame");

  struct {
    QWidget* w;
    QAccessible::Role role;
    const char* name;
    bool clicks;
  } cases[] = {
      {plain, QAccessible::Button, "Next picture", true},
      {hinted, QAccessible::Button, "Previous picture", false},
      {jet, QAccessible::Button, "Save & close", true},
      {jetHinted, QAccessible::Button, "Close", false},
      {preview, QAccessible::Graphic, "The selected picture", false},
      {unhintedPreview, QAccessible::Graphic, "harbour.bmp", false},
      {shape, QAccessible::Graphic, "Run the show", true},
      {bevel, QAccessible::Graphic, "Frame", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QAccessibleInterface* a = Describe(c.w);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), c.role);
    EXPECT_EQ(a->text(QAccessible::Name).toStdString(), c.name);
    QAccessibleActionInterface* actions = a->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // Pressing does what a click does.
    const int before = clicks;
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicks - before, c.clicks ? 1 : 0);
  }
  // A disabled button offers no press.
  plain->setEnabled(false);
  EXPECT_FALSE(Describe(plain)->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
}
