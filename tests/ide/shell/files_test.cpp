/*
 * Checks the file helpers that need no window: telling kinds of file apart, hex dumps, include
 * search, names and filters, copying, remembered answers and tab order. Some work on the name
 * alone and are given paths that need not exist; the others get real files in a TempDir of their
 * own. Helpers that can fail return false or an empty string and put the reason in an error text.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/ini_file.h"
#include "platform/paths.h"
#include "temp_dir.h"
#include "tesk_files.h"
#include "tesk_tabs.h"

using namespace shell;

TEST(FileKinds, ByTheOpenDialogsFilters) {
  // The number is the filter's position in the dialog's list, counted from 1; 0 means that no
  // filter fits. Case is ignored, and a dot in a folder name is not an extension.
  const std::pair<const char*, int> cases[] = {
      {"main.c", 1},      {"MAIN.H", 1},     {"a.s", 2},  // "*.S" is found inside "*.SYM"
      {"x.lst", 2},       {"x.tre", 2},      {"notes.txt", 3}, {"p.cod", 4},     {"p.cof", 5},
      {"u.o", 5},         {"p.out", 5},      {"p.pjt", 6},     {"d.rvf", 7},     {"f.dgr", 8},
      {"a.b/noext", 0},   {"odd.xyz", 0},    {"dir.v2/file", 0}};
  for (const auto& [name, kind] : cases) EXPECT_EQ(FilterIndexOfFile(name, kOpenFilter), kind) << name;
  // The position depends on the filter string: ".txt" is third in kOpenFilter but first here.
  EXPECT_EQ(FilterIndexOfFile("x.txt", "Text Files|*.txt"), 1);
  // Only the part after the last dot counts.
  EXPECT_EQ(FileExtUpper("/a.b/c.tar.gz"), "GZ");
  EXPECT_EQ(FileExtUpper("/a.b/c"), "");
}

TEST(FileKinds, BinaryAndCompareResults) {
  testsupport::TempDir dir;
  EXPECT_FALSE(IsBinaryFile(dir.Write("text.c", "int main(void) { return 0; }\r\n")));
  // The length is given because a plain literal would end at the zero byte.
  EXPECT_TRUE(IsBinaryFile(dir.Write("zero.bin", std::string("ab\0cd", 5))));
  // Bytes above 7F count as binary, so accented UTF-8 text does too.
  EXPECT_TRUE(IsBinaryFile(dir.Write("high.bin", "caf\xC3\xA9")));
  EXPECT_FALSE(IsBinaryFile(dir.Write("late.bin", std::string(1024, 'a') + '\0')));  // beyond the first 1024
  // What cannot be read as a file is "not binary", so false does not prove that a text file
  // exists.
  EXPECT_FALSE(IsBinaryFile(dir / "missing"));
  EXPECT_FALSE(IsBinaryFile(dir.MakeDir("folder")));
  EXPECT_TRUE(IsCompareResultFile(dir.Write("compare.$$$", "Comparing a.c and b.c\r\n")));
  EXPECT_FALSE(IsCompareResultFile(dir.Write("short.$$$", "Comparing")));  // fewer than 10 bytes
  // The same content under another extension is no compare result: name and text must both fit.
  EXPECT_FALSE(IsCompareResultFile(dir.Write("compare.txt", "Comparing a.c and b.c\r\n")));
}

TEST(FileKinds, ByExtensionWhenOpenedByType) {
  // Decided by the extension alone, in either case. The last path has ".c" in its folder only, so
  // the Makefile is opened for editing.
  const std::pair<const char*, OpenByType> cases[] = {
      {"/p/main.c", OpenByType::Source},   {"/p/io.H", OpenByType::Source},      {"/p/main.lst", OpenByType::List},
      {"/p/main.hex", OpenByType::ReadOnly}, {"/p/main.sym", OpenByType::ReadOnly}, {"/p/main.tre", OpenByType::PlainView},
      {"/p/main.cod", OpenByType::CodDump}, {"/p/main.cof", OpenByType::CoffDump}, {"/p/unit.o", OpenByType::CoffDump},
      {"/p/blink.PJT", OpenByType::Project}, {"/p/notes.txt", OpenByType::Edit},  {"/p.c/Makefile", OpenByType::Edit},
  };
  for (const auto& [name, kind] : cases) EXPECT_EQ(OpenByTypeOf(name), kind) << name;
}

TEST(FileKinds, ReadOnlyFilesMadeWritableForTheOwner) {
  testsupport::TempDir dir;
  const std::string file = dir.Write("locked.c", "int x;\n");
  ::chmod(file.c_str(), 0444);
  EXPECT_TRUE(IsReadOnlyFile(file));
  std::string error;
  EXPECT_TRUE(MakeOwnerWritable(file, error));
  EXPECT_FALSE(IsReadOnlyFile(file));
  // A missing file is not read-only, yet making it writable fails with a reason.
  EXPECT_FALSE(IsReadOnlyFile(dir / "none.c"));
  EXPECT_FALSE(MakeOwnerWritable(dir / "none.c", error));
  EXPECT_FALSE(error.empty());
}

TEST(HexDump, FullAndPartialLines) {
  std::string sixteen;
  for (int i = 0; i < 16; ++i) sixteen += char('A' + i);
  EXPECT_EQ(HexDumpText(sixteen),
            "41 42 43 44 45 46 47 48      49 4A 4B 4C 4D 4E 4F 50                ABCDEFGH IJKLMNOP \r\n");
  // A short last line keeps its characters, in their column.
  const std::string dump = HexDumpText(sixteen + std::string("\x00\x7F~ ", 4));
  // Skips the full first line and its CR LF.
  const std::string last = dump.substr(dump.find("\r\n") + 2);
  // Four bytes take 11 characters. The padding is 1 space after the last byte, 12 missing bytes of
  // 3, the gap of 5 between the groups, and 5 + 10 before the text: 57, so the text starts at 68.
  // 00 and 7F print as dots.
  EXPECT_EQ(last, "00 7F 7E 20" + std::string(1 + 12 * 3 + 5 + 5 + 10, ' ') + "..~ \r\n");
  EXPECT_EQ(last.find(".."), dump.find("ABC"));
  EXPECT_EQ(HexDumpText(""), "");
  // Nine bytes reach into the second group: the text still starts at 68, with a space after its
  // eighth character.
  EXPECT_EQ(HexDumpText(std::string(9, '\xFF')).find("........ ."), 68u);
}

TEST(IncludeSearch, QuotedBesideFirstAngledIncludePathFirst) {
  testsupport::TempDir dir;
  const std::string beside = dir.Write("proj/io.h", ""), inInclude = dir.Write("inc2/io.h", "");
  dir.MakeDir("inc1");
  // inc1 comes first but lacks the file, so the search has to go on to inc2, whose closing slash
  // must not be doubled in the result.
  const std::string includes = (dir / "inc1") + ";" + (dir / "inc2") + "/";
  const std::string name = (dir / "proj/io.h");
  EXPECT_EQ(FindSourceFile(name, includes, true, "/"), beside);
  // Although the name holds the full path of the file in proj, only its last part is looked up in
  // the include folders.
  EXPECT_EQ(FindSourceFile(name, includes, false, "/"), inInclude);
  // A bare name is completed with the folder in the last argument.
  EXPECT_EQ(FindSourceFile("io.h", includes, true, (dir / "proj")), beside);
  EXPECT_EQ(FindSourceFile((dir / "proj/none.h"), includes, true, "/"), "");
  // When nothing is found the angled search returns the name unchanged, and the quoted one above
  // an empty string. A caller cannot test both the same way.
  EXPECT_EQ(FindSourceFile((dir / "proj/none.h"), includes, false, "/"), (dir / "proj/none.h"));
}

TEST(FileNames, NewOutputFilterAndFileAtCursor) {
  EXPECT_EQ(NewFileName("/p/main"), "/p/main.c");
  EXPECT_EQ(NewFileName("/p.d/main.h"), "/p.d/main.h");
  EXPECT_EQ(OutputFileFilter(""), "Output files|.lst;.sta;.tre;.sym;.hex;.cof;.cod;.err");
  // With a project there are two filters: that project's own files first, then every file of the
  // same kinds.
  EXPECT_EQ(OutputFileFilter("blink"),
            "Project Output files|blink.lst;blink.sta;blink.tre;blink.sym;blink.hex;blink.cof;blink.cod;blink.err|"
            "All Output files|*.lst;*.sta;*.tre;*.sym;*.hex;*.cof;*.cod;*.err");

  // Quotes are stripped and the name is placed in the given folder, the form that FindSourceFile
  // is given above. Only the quoted form insists that the file exists.
  CursorFileRequest quoted = FileAtCursorRequest("\"io.h\"", "/p");
  EXPECT_EQ(quoted.name, "/p/io.h");
  EXPECT_TRUE(quoted.search);
  EXPECT_TRUE(quoted.mustExist);
  CursorFileRequest angled = FileAtCursorRequest("<stdio.h>", "/p");
  EXPECT_EQ(angled.name, "/p/stdio.h");
  EXPECT_FALSE(angled.mustExist);
  CursorFileRequest absolute = FileAtCursorRequest("/usr/x.h", "/p");
  EXPECT_EQ(absolute.name, "/usr/x.h");
  // An absolute path already names one file, so no folders are searched.
  EXPECT_FALSE(absolute.search);
  EXPECT_FALSE(FileAtCursorRequest("a", "/p").mustExist);
}

TEST(FileNames, CopyFromFileInsertsCrLfLines) {
  testsupport::TempDir dir;
  std::string text, error;
  EXPECT_TRUE(ReadLinesForInsert(dir.Write("mixed.c", "a\r\nb\nc"), text, error));
  // Either line end becomes CR LF, and the last line gains one although the file had none.
  EXPECT_EQ(text, "a\r\nb\r\nc\r\n");
  EXPECT_TRUE(ReadLinesForInsert(dir.Write("empty.c", ""), text, error));
  // The text still held three lines from the call before, so this also shows that it is replaced,
  // not appended to.
  EXPECT_EQ(text, "");
  EXPECT_FALSE(ReadLinesForInsert(dir / "none.c", text, error));
  EXPECT_FALSE(error.empty());
}

// The copy keeps the example's time; the copy the user changed stays; a
// folder that cannot be made says why.
TEST(FileCopies, AnExampleIsCopiedOnceIntoTheProjectsFolder) {
  testsupport::TempDir dir;
  const std::string example = dir.Write("examples/blink.c", "void main(void) {}\n");
  // An old time, so that a copy stamped with the present time could not match by chance.
  testsupport::SetFileTime(example, 1000000000);
  std::string error;
  // The projects folder does not exist yet; copying creates it.
  const std::string copy = CopyExample(example, dir / "projects", error);
  EXPECT_EQ(copy, dir / "projects/blink.c");
  EXPECT_EQ(testsupport::ReadFile(copy), "void main(void) {}\n");
  EXPECT_EQ(plat::FileModificationTime(copy), plat::FileModificationTime(example));
  dir.Write("projects/blink.c", "changed\n");
  // A second call returns the path of the existing copy without writing to it.
  EXPECT_EQ(CopyExample(example, dir / "projects", error), copy);
  EXPECT_EQ(testsupport::ReadFile(copy), "changed\n");
  // A plain file stands where a folder is needed, so "file/projects" cannot be made.
  dir.Write("file", "");
  EXPECT_EQ(CopyExample(example, dir / "file/projects", error), "");
  EXPECT_FALSE(error.empty());
}

TEST(FileQuestions, RememberedAnswersAndSystemFolders) {
  testsupport::TempDir dir;
  const std::string ini = dir.Write("tesk.ini", "[nags]\nopenexample=101\nreadonly=junk\n");
  const RememberedAnswers a = ReadRememberedAnswers(plat::IniFile(ini));
  EXPECT_EQ(a.openExample, 101);
  // Text that is no number reads as 0, the same as the missing savedriver answer below.
  EXPECT_EQ(a.readOnly, 0);
  EXPECT_EQ(a.saveDriver, 0);
  // Case is ignored, so "Suite/Examples" lies in "suite/examples".
  EXPECT_TRUE(ContainsFolder("/opt/Suite/Examples/a.c", "/opt/suite/examples/"));
  EXPECT_FALSE(ContainsFolder("/opt/suite/work/a.c", "/opt/suite/examples/"));
  // An empty folder name contains nothing, although an empty string begins every path.
  EXPECT_FALSE(ContainsFolder("/a.c", ""));
  EXPECT_EQ(SaveSystemFileQuestion("/p/").buttons[1], "Save with project");
  EXPECT_NE(SaveSystemFileQuestion("/p/").content.find("\"/p/\""), std::string::npos);
}

TEST(TabOrder, SortedByLowerCaseCaption) {
  // The result lists old positions in their new order: "A.h" was at 1 and comes first, then "b.c"
  // from 0.
  EXPECT_EQ(SortedTabOrder({"b.c", "A.h", "main.c"}), (std::vector<int>{1, 0, 2}));
  // Lower case puts '_' before the letters (upper case would not).
  EXPECT_EQ(SortedTabOrder({"a.c", "_x.c"}), (std::vector<int>{1, 0}));
  EXPECT_EQ(SortedTabOrder({}), std::vector<int>{});
}
