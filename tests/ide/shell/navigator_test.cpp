// The project navigator without windows: the files tree, the numbering of
// the sources, documentation entries, the project list and information.
#include <gtest/gtest.h>

#include "platform/ini_file.h"
#include "temp_dir.h"
#include "tesk_navigator.h"
#include "tesk_symbols.h"

using namespace shell;

namespace {

// Takes the direct children only, in their stored order, so a comparison with its result checks
// the order of the nodes as well as their names.
std::vector<std::string> Texts(const NavigatorNode& node) {
  std::vector<std::string> texts;
  for (const NavigatorNode& child : node.children) texts.push_back(child.text);
  return texts;
}

}  // namespace

// The project file gives the units and documents, a.osym the sources and outputs of unit a, and
// prog.sym the outputs of the whole program. No main.osym is written, so unit main has to manage
// without one.
TEST(Navigator, FilesTreeOfAProjectOfUnits) {
  testsupport::TempDir dir;
  // The "(main)" after main.c is a remark: it shows up neither in the unit's text nor in that of
  // its source. Documentation entry 2 is counted but empty, and must give no node.
  dir.Write("p/prog.pjt", "[Units]\nCount=2\n1=main.c (main)\n2=a.c\nLink=1\n"
                          "[Documentation]\nCount=2\n1=manual.pdf\n1T=Manual\n1W=1\n2=\n");
  // far.c is marked "(link)", which keeps it out of the unit's children and out of the numbering
  // checked at the end.
  dir.Write("p/a.osym", "Project Files:\n    a.c\n    a.h\n    far.c (link)\n\nOutput Files:\n    Object:      a.o\n\n");
  dir.Write("p/prog.sym", "Output Files:\n    Errors:      prog.err\n    Hex:         prog.hex\n\n");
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
  // The program's own outputs come first, then a folder for unit a. Unit main has no symbol file
  // to name its outputs and gets no folder.
  EXPECT_EQ(Texts(output), (std::vector<std::string>{"prog.err", "prog.hex", "a"}));
  EXPECT_EQ(output.children[0].obj.file, dir / "p/prog.err");
  EXPECT_EQ(Texts(output.children[2]), std::vector<std::string>{"a.o"});
  const NavigatorNode& docs = tree.root.children[2];
  ASSERT_EQ(docs.children.size(), 1u);
  EXPECT_EQ(docs.children[0].text, "Manual");
  EXPECT_EQ(docs.children[0].obj.kind, kNavDocDefault);
  EXPECT_EQ(tree.units, (std::vector<std::string>{"main", "a"}));
  // Numbers start at 0 and run on through the units in order: main.c is 0, a.c 1, a.h 2. A file
  // outside the numbering gives -1.
  EXPECT_EQ(FileNumber(tree, dir / "p/a.h"), 2);
  EXPECT_EQ(FileNumber(tree, dir / "p/far.c"), -1);
}

// Saving takes the complete list, so an add is read, append, save. The first read meets a project
// without a Documentation section and must give an empty list.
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
  // A fresh IniFile shows what is on disk: the kind is stored as a number under the entry's index
  // plus W, here 2 for kNavDocProgram.
  EXPECT_EQ(plat::IniFile(pjt).ReadString("Documentation", "2W"), "2");
}

TEST(Navigator, AHugeCountReadsWhatTheFileHolds) {
  testsupport::TempDir dir;
  // Count is far larger than the entries present, so it can't be trusted as their number. Keys 7
  // and 2 stand in the wrong order and come back sorted by number, A before B. "02" isn't the
  // plain form of a number and 999999999999 lies beyond Count, so neither is an entry.
  const std::string pjt = dir.Write("p.pjt", "[Documentation]\nCount=1000000000\n7=b.txt\n7T=B\n2=a.txt\n2T=A\n"
                                               "02=c.txt\n999999999999=d.txt\n");
  const std::vector<TfileObj> docs = ReadDocumentation(pjt);
  ASSERT_EQ(docs.size(), 2u);
  EXPECT_EQ(docs[0].title, "A");
  EXPECT_EQ(docs[1].title, "B");
  // The project list has to cope with the same kind of count; its empty entry 3 is dropped.
  plat::IniFile settings(dir.Write("tesk.ini", "[ProjectList]\nCount=1000000000\n1=/w/a.pjt\n3=\n"));
  ProjectList list;
  list.Load(settings);
  EXPECT_EQ(list.Files(), std::vector<std::string>{"/w/a.pjt"});
}

TEST(Navigator, ProjectListOnceEachNewestFirst) {
  testsupport::TempDir dir;
  ProjectList list;
  list.Note("/w/a.pjt");
  list.Note("/w/b.pjt");
  // Paths are compared without regard to case: this one replaces /w/a.pjt, takes the front place
  // and keeps the newer spelling.
  list.Note("/W/A.PJT");
  EXPECT_EQ(list.Files(), (std::vector<std::string>{"/W/A.PJT", "/w/b.pjt"}));
  // Move returns the entry's new index. False moves it down, from 0 to 1; true moves it up, and at
  // the top it stays at 0.
  EXPECT_EQ(list.Move(0, false), 1u);
  EXPECT_EQ(list.Files().front(), "/w/b.pjt");
  EXPECT_EQ(list.Move(0, true), 0u);
  plat::IniFile ini(dir / "tesk.ini");
  list.Save(ini);
  ProjectList again;
  again.Load(ini);
  EXPECT_EQ(again.Files(), list.Files());
  again.Remove(0);
  // An index past the end is ignored; only the first Remove takes an entry out.
  again.Remove(7);
  EXPECT_EQ(again.Files(), std::vector<std::string>{"/W/A.PJT"});
  EXPECT_EQ(ProjectListText("/w/sub/prog.pjt"), "prog");
}

TEST(Navigator, InformationTexts) {
  EXPECT_EQ(SizeInK(100), 0);
  // Sizes below one K can still show as 1, as 128 and 1000 do, while 100 gives 0. Larger ones are
  // cut, not rounded: 5000 / 1024 is about 4.9 and gives 4.
  EXPECT_EQ(SizeInK(128), 1);
  EXPECT_EQ(SizeInK(1000), 1);
  EXPECT_EQ(SizeInK(5000), 4);
  EXPECT_EQ(OutputDescription("/p/x.hex"), "Intel HEX file");
  EXPECT_EQ(OutputDescription("x.osym"), "Unit Symbol text file");
  EXPECT_EQ(OutputDescription("x.c"), "");
  // A file that can't be found still gets its description, which comes from the extension; only
  // date and size turn into question marks.
  EXPECT_EQ(PropertiesText({"/nowhere/x.lst", "", "", kNavOutput}),
            "/nowhere/x.lst\nC/ASM List file\nLast Changed: ???\nSize: ???");
  testsupport::TempDir dir;
  const std::string src = dir.Write("a.c", "1\n2\n3\n");
  testsupport::SetFileTime(src, 1699950000);  // 14 Nov 2023, 08:20 UTC: the 14th from UTC-8 to UTC+15
  const std::string text = PropertiesText({src, "", "", kNavSource});
  EXPECT_NE(text.find("14-Nov-23 "), std::string::npos) << text;
  // The newline after the last line doesn't start a fourth one.
  EXPECT_NE(text.find("\nLines: 3"), std::string::npos) << text;
  EXPECT_EQ(CollapsedPath({"Output", "prog"}), std::string("Output--/`^`\\.\\_/--prog"));
}

TEST(Navigator, PopupItemsByKind) {
  // Whether an item shows depends on the kind of node: item 6 is there for a unit but not for a
  // source file.
  EXPECT_TRUE(PopupItemVisible(6, kNavUnit));
  EXPECT_FALSE(PopupItemVisible(6, kNavSource));
  EXPECT_TRUE(PopupItemVisible(9, kNavOutput));
  EXPECT_FALSE(PopupItemVisible(0, kNavProject));
  EXPECT_TRUE(PopupItemVisible(15, kNavDocFolder));
}

TEST(Navigator, IdentifierTreeAndWhereEntriesLive) {
  testsupport::TempDir dir;
  dir.Write("p/prog.sym", "Project Files:\n    prog.c\n    lib/io.c (link)\n\n");
  TesymFileData data;
  data.Parse(
      "F G \"main\" 0 3 \"void()\"\n"
      "V L \"i\" 0 4 \"int8\"\n"
      "F B \"abs\" 1 0\n"
      "D G \"LIMIT\" 1 2 \"7\"\n"
      "V G \"g\" 5 1 \"int8\"\n"
      "F B \"swap\" 1 0\n");
  const std::vector<IdentifierCategory> tree = BuildIdentifierTree(data);
  // No record here is a type, yet the Types category is present, so the fixed indexes used below
  // hold.
  ASSERT_EQ(tree.size(), 5u);
  std::vector<std::string> captions, functions, builtIns;
  for (const auto& c : tree) captions.push_back(c.caption);
  for (const TlineData* e : tree[0].entries) functions.push_back(e->Name);
  for (const TlineData* e : tree[4].entries) builtIns.push_back(e->Name);
  EXPECT_EQ(captions, (std::vector<std::string>{"Functions", "Variables", "Types", "Defines", "Built in Identifiers"}));
  EXPECT_EQ(functions, std::vector<std::string>{"main"});
  EXPECT_EQ(builtIns, (std::vector<std::string>{"abs", "swap"}));
  EXPECT_EQ(tree[1].entries.size(), 2u) << "locals are listed too";

  const std::string base = dir / "p/prog";
  EXPECT_EQ(IdentifierLocation(*tree[0].entries[0], base), std::make_pair(dir / "p/prog.c", 3));
  EXPECT_EQ(IdentifierLocation(*tree[3].entries[0], base), std::make_pair(dir / "p/lib/io.c", 2))
      << "link entries count in the numbering";
  EXPECT_EQ(IdentifierLocation(*tree[4].entries[0], base), std::make_pair(dir / "p/prog.c", 0));
  EXPECT_EQ(IdentifierLocation(*tree[1].entries[1], base).first, "") << "file 5 is no file of the project";
}

// A program a project file names for a documentation entry: the tree shows
// it, its path is what runs, and an agreement counts for one project and
// one program only, kept in the user's settings.
TEST(Navigator, ProgramsOfDocumentationEntries) {
  testsupport::TempDir dir;
  const std::string pjt = dir.Write("p/prog.pjt", "[Documentation]\nCount=1\n1=readme.txt\n1T=Read me first\n"
                                                  "1E=/bin/sh\n1W=2\n");
  const ProjectTree tree = BuildProjectTree(pjt);
  ASSERT_EQ(tree.root.children[2].children.size(), 1u);
  EXPECT_EQ(tree.root.children[2].children[0].text, "Read me first  (opened by /bin/sh)");

  EXPECT_EQ(DocumentationProgramPath("/bin/sh", "/p/"), "/bin/sh");
  EXPECT_EQ(DocumentationProgramPath("tools/view", dir / "p"), "") << "not there";
  // The same lookup failed just before, so the order matters: creating the file is what makes it
  // succeed.
  const std::string tool = dir.Write("p/tools/view", "");
  EXPECT_EQ(DocumentationProgramPath("tools/view", dir / "p"), tool) << "from the project's folder";
  const std::string sh = DocumentationProgramPath("sh", dir / "p");
  EXPECT_TRUE(sh == "/bin/sh" || sh == "/usr/bin/sh") << "from PATH: " << sh;
  EXPECT_EQ(DocumentationProgramPath("no-such-program-here", dir / "p"), "");

  plat::IniFile settings(dir / "tesk.ini");
  EXPECT_FALSE(DocumentationProgramAgreed(settings, pjt, "/bin/sh"));
  AgreeToDocumentationProgram(settings, pjt, "/bin/sh");
  // Agreeing twice must leave one entry, which the Count of 1 below checks.
  AgreeToDocumentationProgram(settings, pjt, "/bin/sh");
  // Reading through a new IniFile proves that the agreement reached the disk and not just the
  // settings object in memory.
  EXPECT_TRUE(DocumentationProgramAgreed(plat::IniFile(dir / "tesk.ini"), pjt, "/bin/sh"));
  EXPECT_FALSE(DocumentationProgramAgreed(settings, pjt, tool)) << "another program";
  // This project has the same file name in another folder, so the full path has to be compared.
  EXPECT_FALSE(DocumentationProgramAgreed(settings, dir / "q/prog.pjt", "/bin/sh")) << "another project";
  EXPECT_EQ(settings.ReadInteger("Documentation Programs", "Count", 0), 1);
  // The entry says just "sh", while the question must show the resolved path, on a line of its
  // own, so that the user sees what will run.
  const TfileObj entry{"readme.txt", "Read me first", "sh", kNavDocProgram};
  const std::string question = DocumentationProgramQuestion(pjt, entry, "/bin/sh");
  EXPECT_NE(question.find("\n/bin/sh\n"), std::string::npos) << question;
  EXPECT_NE(question.find(pjt), std::string::npos) << question;
}
