// The project navigator without windows: the files tree, the numbering of
// the sources, documentation entries, the project list and information.
#include <gtest/gtest.h>

#include "platform/ini_file.h"
#include "temp_dir.h"
#include "tesk_navigator.h"

using namespace shell;

namespace {

// Takes the direct children only, in tree order, so a comparison checks one level at a time.
std::vector<std::string> Texts(const NavigatorNode& node) {
  std::vector<std::string> texts;
  for (const NavigatorNode& child : node.children) texts.push_back(child.text);
  return texts;
}

}  // namespace

// Three kinds of input meet in the tree: the project file names the units and documents, each
// unit's .osym lists its sources and outputs, and prog.sym lists the project's outputs.
TEST(Navigator, FilesTreeOfAProjectOfUnits) {
  testsupport::TempDir dir;
  // The second document has an empty file name, so one documentation node is expected although
  // Count is 2.
  dir.Write("p/prog.pjt", "[Units]\nCount=2\n1=main.c (main)\n2=a.c\nLink=1\n"
                          "[Documentation]\nCount=2\n1=manual.pdf\n1T=Manual\n1W=1\n2=\n");
  // far.c carries the "(link)" mark: it gets no node under the unit and, further down, no file
  // number.
  dir.Write("p/a.osym", "Project Files:\n    a.c\n    a.h\n    far.c (link)\n\nOutput Files:\n    Object:      a.o\n\n");
  dir.Write("p/prog.sym", "Output Files:\n    Errors:      prog.err\n    Hex:         prog.hex\n\n");
  // There is no main.osym, so the unit main can show only the file named in the project file and
  // has no node under Output.
  const ProjectTree tree = BuildProjectTree(dir / "p/prog.pjt");
  EXPECT_EQ(tree.root.text, "prog");
  EXPECT_EQ(tree.root.obj.kind, kNavProject);
  EXPECT_EQ(Texts(tree.root), (std::vector<std::string>{"Source", "Output", "Documentation"}));
  const NavigatorNode& source = tree.root.children[0];
  EXPECT_EQ(Texts(source), (std::vector<std::string>{"main", "a"}));
  EXPECT_EQ(Texts(source.children[0]), std::vector<std::string>{"main.c"});  // no symbol file yet
  EXPECT_EQ(Texts(source.children[1]), (std::vector<std::string>{"a.c", "a.h"}));
  EXPECT_EQ(source.children[1].children[1].obj.kind, kNavSource);
  const NavigatorNode& output = tree.root.children[1];
  // The project's own output files come first, followed by a node for the unit that has outputs.
  EXPECT_EQ(Texts(output), (std::vector<std::string>{"prog.err", "prog.hex", "a"}));
  EXPECT_EQ(output.children[0].obj.file, dir / "p/prog.err");
  EXPECT_EQ(Texts(output.children[2]), std::vector<std::string>{"a.o"});
  const NavigatorNode& docs = tree.root.children[2];
  ASSERT_EQ(docs.children.size(), 1u);
  EXPECT_EQ(docs.children[0].text, "Manual");
  EXPECT_EQ(docs.children[0].obj.kind, kNavDocDefault);
  EXPECT_EQ(tree.units, (std::vector<std::string>{"main", "a"}));
  // Numbers start at 0 and run on across the units: main.c is 0, a.c is 1 and a.h is 2. A file
  // outside the tree gives -1.
  EXPECT_EQ(FileNumber(tree, dir / "p/a.h"), 2);
  EXPECT_EQ(FileNumber(tree, dir / "p/far.c"), -1);
}

// Saves twice with a fresh read in between, so the second save has to write the first entry again
// as well as the new one.
TEST(Navigator, DocumentationKeepsEarlierEntries) {
  testsupport::TempDir dir;
  const std::string pjt = dir.Write("p.pjt", "[Units]\nCount=0\n");
  std::vector<TfileObj> docs = ReadDocumentation(pjt);
  docs.push_back({"a.txt", "First", "", kNavDocInIde});
  SaveDocumentation(pjt, docs);
  docs = ReadDocumentation(pjt);
  docs.push_back({"b.pdf", "Second", "/usr/bin/viewer", kNavDocProgram});
  SaveDocumentation(pjt, docs);
  docs = ReadDocumentation(pjt);
  ASSERT_EQ(docs.size(), 2u);
  EXPECT_EQ(docs[0].title, "First");
  EXPECT_EQ(docs[1].program, "/usr/bin/viewer");
  EXPECT_EQ(docs[1].kind, kNavDocProgram);
  // Keys are numbered from 1, and the W key stores the entry's kind: 2 stands for kNavDocProgram
  // here, as the 1 in the tree test is read as kNavDocDefault.
  EXPECT_EQ(plat::IniFile(pjt).ReadString("Documentation", "2W"), "2");
}

TEST(Navigator, ProjectListOnceEachNewestFirst) {
  testsupport::TempDir dir;
  ProjectList list;
  list.Note("/w/a.pjt");
  list.Note("/w/b.pjt");
  // Paths are compared without regard to case. Noting the same project again moves it to the front
  // under its new spelling instead of adding a third entry.
  list.Note("/W/A.PJT");
  EXPECT_EQ(list.Files(), (std::vector<std::string>{"/W/A.PJT", "/w/b.pjt"}));
  // Move returns the entry's new index. Moving the first entry down gives 1; moving the first
  // entry up leaves it in place and gives 0.
  EXPECT_EQ(list.Move(0, false), 1u);
  EXPECT_EQ(list.Files().front(), "/w/b.pjt");
  EXPECT_EQ(list.Move(0, true), 0u);
  plat::IniFile ini(dir / "tesk.ini");
  list.Save(ini);
  ProjectList again;
  again.Load(ini);
  EXPECT_EQ(again.Files(), list.Files());
  again.Remove(0);
  // An index past the end is ignored, so only the removal of entry 0 shows in the list.
  again.Remove(7);
  EXPECT_EQ(again.Files(), std::vector<std::string>{"/W/A.PJT"});
  EXPECT_EQ(ProjectListText("/w/sub/prog.pjt"), "prog");
}

TEST(Navigator, InformationTexts) {
  // 5000 / 1024 is about 4.9 and gives 4, so large sizes are cut, not rounded. Small ones are
  // treated differently: 1000 and even 128 bytes count as 1, while 100 gives 0.
  EXPECT_EQ(SizeInK(100), 0);
  EXPECT_EQ(SizeInK(128), 1);
  EXPECT_EQ(SizeInK(1000), 1);
  EXPECT_EQ(SizeInK(5000), 4);
  EXPECT_EQ(OutputDescription("/p/x.hex"), "Intel HEX file");
  EXPECT_EQ(OutputDescription("x.osym"), "Unit Symbol text file");
  EXPECT_EQ(OutputDescription("x.c"), "");
  // A file that does not exist still gets its path and description; only the date and size turn
  // into question marks.
  EXPECT_EQ(PropertiesText({"/nowhere/x.lst", "", "", kNavOutput}),
            "/nowhere/x.lst\nC/ASM List file\nLast Changed: ???\nSize: ???");
  testsupport::TempDir dir;
  const std::string src = dir.Write("a.c", "1\n2\n3\n");
  testsupport::SetFileTime(src, 1699950000);  // 14 Nov 2023, 08:20 UTC: the 14th from UTC-8 to UTC+15
  const std::string text = PropertiesText({src, "", "", kNavSource});
  EXPECT_NE(text.find("14-Nov-23 "), std::string::npos) << text;
  EXPECT_NE(text.find("\nLines: 3"), std::string::npos) << text;
  EXPECT_EQ(CollapsedPath({"Output", "prog"}), std::string("Output--/`^`\\.\\_/--prog"));
}

TEST(Navigator, PopupItemsByKind) {
  // Visibility depends on the item number together with the node's kind: item 6 shows for a unit
  // but not for a source. Renumbering the pop-up's items breaks these checks.
  EXPECT_TRUE(PopupItemVisible(6, kNavUnit));
  EXPECT_FALSE(PopupItemVisible(6, kNavSource));
  EXPECT_TRUE(PopupItemVisible(9, kNavOutput));
  EXPECT_FALSE(PopupItemVisible(0, kNavProject));
  EXPECT_TRUE(PopupItemVisible(15, kNavDocFolder));
}
