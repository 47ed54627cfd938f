// The form definition file loader, text preparation, placeholders and the action table.
#include <gtest/gtest.h>

#include "common/TestUtil.h"
#include "forms/FormDefinitionFile.h"

namespace {

std::string Join(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}

TEST(FormDefinitionFile, LoadsRecordsAndTheirEdgeCases) {
  cvtest::TempDir dir;
  std::string path = dir.file("CVGUI.cvu");
  cvtest::WriteFile(path, Join({
      "3",
      // A form with a table of two actions, the last parameter written as an empty line.
      "3", "object MainWindow: TfmForm", "  Caption = 'x'", "end",
      "11", "2", "BitBtn1", "6", " ", " ", " ", "Label1", "0", "<Website>", "", "",
      "0",  // trailer count 0: the next form's text count follows at once
      // No action table.
      "2", "object ViewThumbnails: TfmForm", "end",
      "0",
      "1", "Dummy",
      // Same name again: kept, but lookups find the first.
      "2", "object MAINWINDOW: TfmForm", "end", "0", "1", "Dummy",
  }));
  cv::FormDefinitionFile forms;
  forms.LoadFromFile(path);
  ASSERT_EQ(forms.Count(), 3u);
  cv::FormDefinition& main = forms.FindForm("mainwindow");
  EXPECT_EQ(main.FormText, (std::vector<std::string>{"object MainWindow: TfmForm", "  Caption = 'x'", "end"}));
  ASSERT_EQ(main.Actions.Count(), 2u);
  const cv::Action* link = main.Actions.FindAction("LABEL1");
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->ActionType, 0);
  EXPECT_EQ(link->Param1, "<Website>");
  EXPECT_EQ(link->Param2, " ");
  EXPECT_EQ(link->Param3, " ");
  EXPECT_EQ(main.Actions.FindAction("BitBtn1")->ActionType, 6);
  EXPECT_EQ(main.Actions.FindAction("Nothing"), nullptr);
  EXPECT_EQ(forms.FindForm("ViewThumbnails").Actions.Count(), 0u);
  EXPECT_EQ(&forms.FindForm("MAINWINDOW"), &main);
  EXPECT_EQ(forms.TextsByName.size(), 3u);
  EXPECT_THROW(forms.FindForm("Missing"), std::runtime_error);

  forms.LoadFromText("0\r\n");
  EXPECT_EQ(forms.Count(), 0u);
}

TEST(FormDefinitionFile, MalformedFilesRaise) {
  const char* texts[] = {
      "",                                   // no count line
      "x\n",                                // count not an integer
      "1\n5\nobject A: T\nend\n",           // text count past the end
      "1\n2\nobject A: T\nend\n3\n1\n",     // action count past the end
      "1\n2\nobject A: T\nend\n0\n2\nDummy\n",  // trailer past the end
      "1\n2\nobject A: T\nend\n6\n1\nB\nx\n \n \n \n0\n",  // action number not an integer
      "1\n-2\nobject A: T\nend\n",          // negative count
  };
  for (const char* t : texts) {
    SCOPED_TRACE(t);
    cv::FormDefinitionFile forms;
    EXPECT_THROW(forms.LoadFromText(t), std::runtime_error);
  }
  cv::FormDefinitionFile forms;
  EXPECT_THROW(forms.LoadFromFile("/nonexistent/CVGUI.cvu"), std::runtime_error);
}

TEST(FormDefinitionFile, ActionTableTakesNumbersModulo256AndFirstDuplicate) {
  cv::ActionList list;
  list.LoadFromText("2\r\nbtn\r\n265\r\na\r\nb\r\nc\r\nBTN\r\n6\r\n \r\n \r\n ");
  ASSERT_EQ(list.Count(), 2u);
  const cv::Action* a = list.FindAction("Btn");
  EXPECT_EQ(a->ActionType, 9);
  EXPECT_EQ(a->Param3, "c");
}

TEST(PrepareFormText, RemovesEventsBordersAndTheFormsVisibleLine) {
  cv::FormDefinition form;
  form.FormText = {
      "object Main: TfmForm",
      "  BorderIcons = [biSystemMenu]",
      "  BorderStyle = bsSingle",
      "  FormStyle = fsNormal",
      "  Visible = True",
      "  OnShow = FormShow",
      "  On_ = x",
      "  Onion = 1",
      "  OnMouseDown = BindResizer",
      "  object Panel1: TPanel",
      "    BorderStyle = bsNone",
      "    VisibleDockClientCount = 2",
      "    OnMouseDown = BindResizer",
      "    Visible = False",
      "    OnClick = X",
      "  end",
      "end",
  };
  EXPECT_EQ(cv::PrepareFormText(form),
            "object Main: TfmCVConfigWindow\r\n"
            "  Onion = 1\r\n"
            "  object Panel1: TPanel\r\n"
            "    VisibleDockClientCount = 2\r\n"
            "    Visible = False\r\n"
            "  end\r\n"
            "end");
}

TEST(ReplacePlaceholders, ExactCaseInOrder) {
  std::string text = "Caption = '<CompanyName>'\r\nA = '<companyname> <Website>'\r\nB = '<ScreensaverName><Other>'";
  cv::ReplacePlaceholders(text, "<CompanyName>", "Acme", "https://acme.example");
  EXPECT_EQ(text,
            "Caption = 'Acme'\r\nA = '<companyname> https://acme.example'\r\nB = 'Acme<Other>'");
}

// Every header keyword gives the whole name, however long, and the class without a child-order
// index.
TEST(FormDefinitionFile, HeadersOfEveryKeyword) {
  struct Case {
    const char* header;
    const char* name;
    const char* cls;
  };
  const Case cases[] = {
      {"object MainWindow: TfmForm", "MainWindow", "TfmForm"},
      {"inherited Form2: TForm2", "Form2", "TForm2"},
      {"inherited HTMLViewDlg: THTMLViewDlg", "HTMLViewDlg", "THTMLViewDlg"},
      {"inline Frame_teclado1: TFrame_teclado", "Frame_teclado1", "TFrame_teclado"},
      {"  object Spaced : TSpaced  ", "Spaced", "TSpaced"},
      {"object gbBox: TGroupBox[0]", "gbBox", "TGroupBox"},
      {"inherited cxGrid1: TcxGrid [0]", "cxGrid1", "TcxGrid"},
      {"object TPage", "", "TPage"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cv::FormNameOfHeader(c.header), c.name) << c.header;
    EXPECT_EQ(cv::FormClassOfHeader(c.header), c.cls) << c.header;
  }
  // An inherited form is found by its name and prepared as a configuration window.
  cv::FormDefinitionFile file;
  file.AddForm("inherited HTMLViewDlg: THTMLViewDlg\r\n  Caption = 'x'\r\nend\r\n", "");
  const cv::FormDefinition& form = file.FindForm("htmlviewdlg");
  EXPECT_EQ(cv::PrepareFormText(form), "object HTMLViewDlg: TfmCVConfigWindow\r\n  Caption = 'x'\r\nend");
}

// Lines of a form text are named by their line in the file, also after preparation removed
// lines before them.
TEST(FormDefinitionFile, FormTextLinesMapToFileLines) {
  cv::FormDefinitionFile file;
  file.LoadFromText(Join({"2",
                          "3", "object A: TfmForm", "  Caption = 'a'", "end",  // lines 3..5
                          "0", "1", "Dummy",
                          "5", "object B: TfmForm", "  Visible = True", "  OnShow = X", "  Bad = ", "end",  // 10..14
                          "0", "0"}));
  EXPECT_EQ(file.FindForm("A").FirstLine, 3);
  const cv::FormDefinition& b = file.FindForm("B");
  EXPECT_EQ(b.FirstLine, 10);
  std::vector<int> sourceLines;
  EXPECT_EQ(cv::PrepareFormText(b, &sourceLines), "object B: TfmCVConfigWindow\r\n  Bad = \r\nend");
  EXPECT_EQ(sourceLines, (std::vector<int>{0, 3, 4}));
  EXPECT_EQ(b.FileLine(sourceLines[1]), 13);
  // A form added from text alone counts from its own first line.
  file.AddForm("object C: TfmForm\r\nend\r\n", "");
  EXPECT_EQ(file.FindForm("C").FileLine(1), 2);
}

}  // namespace
