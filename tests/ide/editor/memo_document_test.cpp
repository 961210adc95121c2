// The memo document: loading, the gutter, cursor services, the encrypted
// copy (compiled by the command-line compiler), search, find-all,
// bookmarks in a real settings file, keyword help and block indent.
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "document_fixture.h"
#include "kx_lb.h"
#include "platform/ini_file.h"
#include "run_tool.h"
#include "teskhelp.h"

using namespace editor;
using namespace editor_test;

namespace {

// Exercises an open text document end to end, with real files in a test folder and the shared memo
// as its view. Text writes a file, opens it and clears the undo history, and the tests then act
// through the document and read the memo, the recorded messages or the files on disk. Encryption
// is checked twice, by decoding the bytes and by compiling the same program against both headers.
// Bookmarks, help requests and the formatter are checked at the point where they leave the
// document.
class MemoDocumentTest : public DocumentFixture {
 protected:
  TEditorFileMemoText* Text(const std::string& content, const std::string& name = "t.txt") {
    auto* doc = OpenAs<TEditorFileMemoText>(dir.Write(name, content));
    memo.ClearUndo();
    return doc;
  }
};

TEST_F(MemoDocumentTest, TabsBecomeTabSizeBlanksUnlessKept) {
  memo.SetTabSize(3);
  // Each tab becomes exactly three blanks, whatever its column, so the two tabs between b and c
  // give six.
  EXPECT_EQ(Text("a\tb\t\tc\n")->Source.Lines().Get(0), "a   b      c");
  memo.SetKeepTabs(true);
  EXPECT_EQ(Text("a\tb\n", "u.txt")->Source.Lines().Get(0), "a\tb");
}

TEST_F(MemoDocumentTest, GutterWidthFollowsTheDigitsOfTheLineCount) {
  TeditorFileMemo* doc = Text("1\n2\n3\n4\n5\n6\n7\n8\n9\n");
  // Nine lines need one digit, and one more place is added: 2 * 8 + 24 = 40. The tenth line brings
  // a second digit and makes it 48.
  EXPECT_EQ(memo.Gutter.GutterWidth(), 2 * 8 + 24);
  EXPECT_EQ(memo.Gutter.GutterMargin(), 45) << "margins below 45 are raised";
  memo.MoveCursorTo(1, 8);
  memo.InsertLineBreak();
  // The line break alone is not what the test relies on: the width is read after Refresh, which
  // brings it up to date.
  doc->Refresh();
  EXPECT_EQ(memo.Gutter.GutterWidth(), 3 * 8 + 24);
}

TEST_F(MemoDocumentTest, CursorServices) {
  TeditorFileMemo* doc = Text("first\nsecond\nthird\n");
  doc->GotoLine(1);
  EXPECT_EQ(memo.CurY(), 0);
  doc->GotoLine(99);
  EXPECT_EQ(memo.CurY(), 2);
  EXPECT_EQ(doc->GetLine(0), "first") << "index 0 is the first line";
  EXPECT_EQ(doc->GetLine(3), "");
  EXPECT_EQ(doc->GetLine(-1), "");
  // The arguments are first line, last line, start column and end column. The selection runs from
  // column 2 of "first" to column 3 of "second", with the end column not included.
  doc->SelectRange(0, 1, 2, 3);
  EXPECT_EQ(memo.GetSelText(), "rst\r\nsec");
  memo.MoveCursorTo(3, 1);
  EXPECT_TRUE(doc->IsAtBrace() == false);
}

// A name between matching delimiters keeps them. When the closing one is absent or of the other
// kind, as in "x.h>, only the bare name comes back, and a column beyond the text of a blank line
// gives an empty name.
TEST(FileNameAtCursor, IncludeNames) {
  const struct {
    const char* line;
    int column;
    const char* name;
  } cases[] = {
      {"#include <stdio.h>", 12, "<stdio.h>"},
      {"#include <stdio.h>", 10, "<stdio.h>"},
      {"#include \"abc", 11, "abc"},
      {"#include \"dir/x.h\" // c", 14, "\"dir/x.h\""},
      {"#include \"x.h>", 11, "x.h"},
      {"see C:\\src\\a.c now", 8, "C:\\src\\a.c"},
      {"", 0, ""},
      {"  ", 5, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FileNameAt(c.line, c.column), c.name) << c.line << " @" << c.column;
}

TEST_F(MemoDocumentTest, BraceMatching) {
  TeditorFileMemo* doc = Text("f(a, (b));\n");
  memo.MoveCursorTo(1, 0);
  EXPECT_TRUE(doc->IsAtBrace());
  doc->MatchBrace(false);
  // The inner pair at columns 5 and 7 is counted and passed over, so the bracket at 1 finds its
  // partner at 8 and not at 7.
  EXPECT_EQ(Cursor(memo), (TextPos{8, 0}));
  doc->MatchBrace(true);
  EXPECT_EQ(memo.GetSelText(), "(a, (b))");
  EXPECT_EQ(Cursor(memo), (TextPos{1, 0}));
}

// The cipher carries state from byte to byte, so it is started afresh here and the bytes must be
// decoded in file order from the first one.
std::string Decode(const std::string& bytes) {
  kx::StreamCipherInit(5, kx::CipherKeyByte());
  std::string out;
  for (char c : bytes) out += char(kx::StreamCipherDecode(5, uint8_t(c)));
  return out;
}

TEST_F(MemoDocumentTest, EncryptedCopyKeepsWholeLines) {
  const std::string longLine(200, 'x');
  TeditorFileMemo* doc = Text(longLine + "\nshort\n", "h.h");
  ASSERT_TRUE(doc->SaveEncrypted(dir / "h.h.encrypted"));
  // The file was written with bare "\n" ends, but the copy has "\r\n" after each line. The line of
  // 200 characters shows that long lines are not cut.
  EXPECT_EQ(Decode(testsupport::ReadFile(dir / "h.h.encrypted")), longLine + "\r\nshort\r\n");
  EXPECT_EQ(messages.shown.back(), "\"" + dir / "h.h.encrypted" + "\" Created");

  messages.answers = {kNo};
  // The text is changed before the refused overwrite, so a copy written in spite of the answer
  // would show up in the comparison below.
  doc->SetText("changed");
  EXPECT_FALSE(doc->SaveEncrypted(dir / "h.h.encrypted"));
  EXPECT_EQ(messages.shown.back(), "Overwrite " + dir / "h.h.encrypted");
  EXPECT_EQ(Decode(testsupport::ReadFile(dir / "h.h.encrypted")), longLine + "\r\nshort\r\n");

  TeditorFileMemo* empty = Text("", "e.h");
  ASSERT_TRUE(empty->SaveEncrypted(dir / "e.h.encrypted"));
  EXPECT_EQ(testsupport::ReadFile(dir / "e.h.encrypted"), "");
}

// The compiler run by a test keeps its settings and temporary files in a
// home of its own, not in the one other test runs share.
class PrivateHome {
 public:
  explicit PrivateHome(const std::string& folder) {
    std::filesystem::create_directories(folder + "/tmp");
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "TMPDIR"}) {
      const char* old = std::getenv(name);
      // The old value is copied into a string, because the pointer from getenv may no longer be
      // good after setenv. An absent variable is stored as nullopt, so that the destructor removes
      // it again instead of setting it to an empty text.
      saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
      setenv(name, (std::string(name) == "TMPDIR" ? folder + "/tmp" : folder).c_str(), 1);
    }
  }
  ~PrivateHome() {
    for (const auto& [name, value] : saved_) value ? setenv(name, value->c_str(), 1) : unsetenv(name);
  }

 private:
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST_F(MemoDocumentTest, CompilerReadsTheEncryptedHeaderLikeThePlainOne) {
  // Must stay alive until both compiler runs are over, since its destructor puts the old
  // environment back.
  const PrivateHome home(dir / "home");
  const std::string header =
      "#define LIMIT 7\n"
      "/* a comment long enough to pass the old cut of one hundred and eighty characters on one line, so that "
      "a cut copy would leave it open */ int8 table_value(int8 i) { return i + LIMIT; }\n";
  TeditorFileMemo* doc = Text(header, "lib.h");
  ASSERT_TRUE(doc->SaveEncrypted(dir / "lib.h.encrypted"));
  const char* program = "#device PIC16F54\n#include \"%s\"\nint8 r;\nvoid main() { r = table_value(3); }\n";
  std::string hex[2];
  const char* includes[2] = {"lib.h", "lib.h.encrypted"};
  for (int i = 0; i < 2; ++i) {
    char text[256];
    std::snprintf(text, sizeof text, program, includes[i]);
    // The two programs get different names, so the second run does not overwrite the output of the
    // first.
    const std::string name = "p" + std::to_string(i);
    const std::string source = dir.Write(name + ".c", text);
    ASSERT_EQ(testsupport::RunCaptured({SUITE_ROOT_DIR "/Vixc", "+CC", source}, dir / "vixc.txt"), 0)
        << testsupport::ReadFile(dir / (name + ".err"));
    hex[i] = testsupport::ReadFile(dir / (name + ".hex"));
    // Skips to the first record. If the output has no colon, find returns npos and substr throws,
    // which fails the test instead of comparing useless text.
    hex[i] = hex[i].substr(hex[i].find(':'));  // comment lines name the source
  }
  EXPECT_FALSE(hex[0].empty());
  EXPECT_EQ(hex[0], hex[1]);
}

TEST_F(MemoDocumentTest, SearchAndFindNext) {
  TeditorFileMemo* doc = Text("alpha beta\ngamma Beta\nend\n");
  EXPECT_TRUE(doc->FindText("beta", frDown, false));
  EXPECT_EQ(memo.GetSelText(), "beta");
  EXPECT_EQ(memo.CurY(), 0);
  doc->FindNext();
  EXPECT_EQ(memo.CurY(), 1) << "case ignored without match case";
  memo.MoveCursorTo(2, 2);
  EXPECT_FALSE(doc->FindText("beta", frDown | frMatchCase, true));
  EXPECT_EQ(Cursor(memo), (TextPos{2, 2})) << "the cursor returns";
  doc->FindNext();
  EXPECT_EQ(messages.shown.back(), "\"beta\" was not found");
}

TEST_F(MemoDocumentTest, FindNextBeforeAnySearchDoesNothing) {
  // The last search text is shared by the documents and outlives a test, so a word left by an
  // earlier search would otherwise be looked for here.
  TeditorFileMemo::LastSearchText().clear();
  TeditorFileMemo* doc = Text("x\n");
  doc->FindNext();
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(MemoDocumentTest, FindAllLines) {
  TeditorFileMemo* doc = Text("Main here\nnothing\nmain main\nMAIN\n", "f.c");
  std::vector<std::string> found;
  auto collect = [&](const std::string& line, const std::string& file) {
    found.push_back(line);
    EXPECT_EQ(file, doc->FileName);
  };
  ASSERT_TRUE(doc->FindAll("main", frDown, false, collect));
  const std::string f = "\"" + doc->FileName + "\"";
  // A line is reported once however often the word occurs in it, as "main main" shows. In (1,5)
  // the columns count from 1, and the second is one past the end of the four letters.
  EXPECT_EQ(found, (std::vector<std::string>{"... " + f + " Line 1(1,5): Main here", "... " + f + " Line 3(1,5): main main",
                                             "... " + f + " Line 4(1,5): MAIN"}));
  found.clear();
  doc->FindAll("main", frMatchCase | frDown, false, collect);
  EXPECT_EQ(found.size(), 1u);
  found.clear();
  memo.MoveCursorTo(0, 2);
  doc->FindAll("main", 0, true, collect);
  ASSERT_EQ(found.size(), 2u) << "backwards from the cursor line to the first line";
  EXPECT_NE(found[0].find("Line 3("), std::string::npos);
  EXPECT_NE(found[1].find("Line 1("), std::string::npos);
  EXPECT_FALSE(doc->FindAll("absent", frDown, false, collect));
}

TEST_F(MemoDocumentTest, BookmarksToggleAndPersistInTheSettingsFile) {
  TeditorFileMemo* doc = Text("a\nb\nc\nd\n", "bm.c");
  doc->ToggleBookmark(0);
  EXPECT_TRUE(doc->IsBookmarkSet(0));
  doc->ToggleBookmark(0);
  EXPECT_FALSE(doc->IsBookmarkSet(0)) << "toggled off on the first line too";
  memo.MoveCursorTo(0, 2);
  doc->ToggleBookmark(1);
  memo.MoveCursorTo(0, 3);
  doc->ToggleBookmark(2);
  doc->ToggleBookmark(10);  // no such bookmark: ignored

  // Prepares an old bookmark of this document, one of another file and an unrelated section.
  // Saving may remove only the first and must leave the other two as they are.
  const std::string ini = dir.Write("tesk.ini",
                                    "[BOOKMARKS]\n" + doc->FullName + "__-3=1\nother.c__-0=2\n[editoptions]\nrecall=1\n");
  plat::IniFile settings(ini);
  doc->SaveBookmarks(settings);
  // Reads the file again through a second object, so the checks see what reached the disk and not
  // values held in memory.
  plat::IniFile reread(ini);
  EXPECT_EQ(reread.ReadInteger("BOOKMARKS", doc->FullName + "__-1", -1), 2);
  EXPECT_EQ(reread.ReadInteger("BOOKMARKS", doc->FullName + "__-2", -1), 3);
  EXPECT_FALSE(reread.ValueExists("BOOKMARKS", doc->FullName + "__-3")) << "a stale key is removed";
  EXPECT_EQ(reread.ReadString("BOOKMARKS", "other.c__-0"), "2");
  EXPECT_EQ(reread.ReadString("editoptions", "recall"), "1");

  // A fresh document restores them; stale and garbled values are ignored.
  reread.WriteString("BOOKMARKS", doc->FullName + "__-4", "99");
  // The value 99 is a number but lies beyond the four lines, while "x7" is no number at all.
  // Loading must skip both without losing the good entries.
  reread.WriteString("BOOKMARKS", doc->FullName + "__-5", "x7");
  TeditorFileMemo* again = Text("a\nb\nc\nd\n", "bm2.c");
  // Copied because the document is closed on the next line. The new document then takes this name,
  // since the keys are built from the full file name.
  const std::string oldName = doc->FullName;
  CloseDocument(doc, list);
  again->SetFileName(oldName);
  again->LoadBookmarks(reread);
  EXPECT_TRUE(again->IsBookmarkSet(1));
  EXPECT_TRUE(again->IsBookmarkSet(2));
  EXPECT_FALSE(again->IsBookmarkSet(4));
  EXPECT_FALSE(again->IsBookmarkSet(5));
  again->GotoBookmark(2);
  EXPECT_EQ(Cursor(memo), (TextPos{0, 3}));
}

// In a settings file the key ends at the first equals sign, so an entry for "x=y.c" would be read
// back as the key x. The existing x=1 shows that saving leaves such a key alone.
TEST_F(MemoDocumentTest, NameThatCannotBeAKeyKeepsNoBookmarks) {
  TeditorFileMemo* doc = Text("a\nb\n", "x=y.c");
  memo.MoveCursorTo(0, 1);
  doc->ToggleBookmark(0);
  const std::string ini = dir.Write("tesk.ini", "[BOOKMARKS]\nx=1\n");
  plat::IniFile settings(ini);
  doc->SaveBookmarks(settings);
  doc->LoadBookmarks(settings);
  EXPECT_EQ(testsupport::ReadFile(ini), "[BOOKMARKS]\nx=1\n");
}

// On a #use line the directive and the word after it are joined as "#USE delay", with one blank
// however many the source has. Elsewhere the word at the cursor is taken, and a directive keeps
// its # sign.
TEST(KeywordHelp, WordsLookedUp) {
  const struct {
    const char* line;
    int column;
    const char* word;
  } cases[] = {
      {"#use delay(clock=4000000)", 2, "#USE delay"},
      {"  #use   rs232(baud=9600)", 8, "#USE rs232"},
      {"x = printf(a);", 6, "printf"},
      {"#define LIMIT 3", 9, "LIMIT"},
      {"#define LIMIT 3", 2, "#define"},
      {"a;", 5, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(HelpWordAt(c.line, c.column), c.word) << c.line;
}

TEST_F(MemoDocumentTest, KeywordHelpAsksTheFirstHelpFileWithThreeForms) {
  struct Recorder : kx::HelpBackend {
    std::vector<std::string> keywords;
    bool Show(const kx::HelpRequest& r) override {
      if (r.command == kx::HelpCommand::KeywordLookup) keywords.push_back(r.keyword);
      return true;
    }
  } recorder;
  kx::SetHelpBackend(&recorder);
  kx::SetHelpFile("tesk.chm");
  TeditorFileMemo* doc = Text("  output_high(PIN);\n");
  memo.MoveCursorTo(5, 0);
  EXPECT_TRUE(doc->ShowHelpForWordAtCursor());
  // The recorder is a local object, so it is unregistered before it goes out of scope. This stands
  // ahead of the ASSERT, which leaves the function at once when it fails.
  kx::SetHelpBackend(nullptr);
  ASSERT_EQ(recorder.keywords.size(), 1u);
  // The three spellings go out in one request, separated by semicolons, and not as three lookups.
  EXPECT_EQ(recorder.keywords[0], "output_high;output_high();output_high( )");
}

TEST_F(MemoDocumentTest, IndentAndUnindent) {
  TeditorFileMemo* doc = Text("a\nb\nc\nd\n");
  memo.SetTabSize(2);
  memo.SetSelection({0, 0}, {0, 2});
  memo.MoveCursorTo(0, 2);
  memo.SetSelection({0, 0}, {0, 2});
  doc->IndentSelection();
  EXPECT_EQ(LinesOf(memo), (std::vector<std::string>{"  a", "  b", "c", "d"})) << "the cursor's line stays";
  memo.SetSelection({0, 0}, {1, 1});
  doc->UnindentSelection();
  EXPECT_EQ(LinesOf(memo), (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST_F(MemoDocumentTest, FormatterGetsTheSelectedLines) {
  TeditorFileMemo* doc = Text("a\nb\nc\n");
  int first = 0, last = 0, tab = 0;
  TAdvMemoStrings* given = nullptr;
  Hooks().OpenFormatter = [&](int t, int f, int l, TAdvMemoStrings& lines) {
    tab = t, first = f, last = l, given = &lines;
  };
  doc->FormatSource();
  EXPECT_EQ(first, -1);
  EXPECT_EQ(last, -1);
  // The formatter receives the document's own list and not a copy, so what it changes there
  // changes the document.
  EXPECT_EQ(given, &doc->Source.Lines());
  memo.SetSelection({0, 2}, {1, 0});
  doc->FormatSource();
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 2);
  EXPECT_EQ(tab, memo.TabSize());
}

}  // namespace
