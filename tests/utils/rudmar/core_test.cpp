// The editor's logic without a window: command line, caption, the close
// question, the font boxes, auto-correct and typed links.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "rudmar_autocorrect.h"
#include "rudmar_core.h"
#include "rudmar_text.h"
#include "scripted_dialogs.h"
#include "temp_dir.h"

namespace rudmar {
namespace {

// Feeds the editor's plain functions tables of input beside the results expected, with no window
// and no QApplication. Most of them are pure and are judged by what they return. The close
// question needs answers queued in ScriptedDialogs before the call and leaves its text in the
// dialogs' log, and the correction list is tested on files in a temporary folder. Offsets into
// text are UTF-16 units, as the caret positions are.
TEST(RudmarCommandLine, RvfInAnyCaseOpensTheOwnFormatAnythingElseRtf) {
  struct Case {
    std::vector<std::string> args;
    std::string path;
    DocumentFormat format;
  };
  // The extension counts in any case and need not stand at the end: a.Rvf.bak opens as Rvf, while
  // rvf without a dot is Rtf. The first argument alone is used, and none at all does the same as
  // an empty one.
  const Case cases[] = {
      {{}, "", DocumentFormat::Rtf},
      {{""}, "", DocumentFormat::Rtf},
      {{"notes.rvf"}, "notes.rvf", DocumentFormat::Rvf},
      {{"/docs/NOTES.RVF"}, "/docs/NOTES.RVF", DocumentFormat::Rvf},
      {{"a.Rvf.bak"}, "a.Rvf.bak", DocumentFormat::Rvf},
      {{"notes.rtf"}, "notes.rtf", DocumentFormat::Rtf},
      {{"notes.txt", "ignored"}, "notes.txt", DocumentFormat::Rtf},
      {{"rvf"}, "rvf", DocumentFormat::Rtf},
  };
  for (const Case& c : cases) {
    StartFile start = ParseCommandLine(c.args);
    EXPECT_EQ(start.path, c.path);
    EXPECT_EQ(start.format, c.format) << c.path;
  }
}

TEST(RudmarCaption, NameWithoutFolderModifiedMarkAndProgram) {
  EXPECT_EQ(EditorCaption(true, "/home/u/docs/notes.rtf"), "notes.rtf (*) - Documentation Editor");
  EXPECT_EQ(EditorCaption(false, "/home/u/docs/notes.rtf"), "notes.rtf - Documentation Editor");
  EXPECT_EQ(EditorCaption(false, ""), "Untitled.rvf - Documentation Editor");
  // Backslashes cut the folder off as slashes do.
  EXPECT_EQ(EditorCaption(true, "C:\\docs\\a.rvf"), "a.rvf (*) - Documentation Editor");
}

TEST(RudmarClose, AsksOnlyForAModifiedDocument) {
  testsupport::ScriptedDialogs dialogs;
  EXPECT_EQ(AskToClose(false, "notes.rtf"), CloseAnswer::Discard);
  EXPECT_TRUE(dialogs.log.empty());
  // Answers are used up in the order they are queued, so 3, 2 and 1 meet the three calls below as
  // Save, Discard and Cancel.
  dialogs.Button(3);
  dialogs.Button(2);
  dialogs.Button(1);
  EXPECT_EQ(AskToClose(true, "/x/notes.rtf"), CloseAnswer::Save);
  EXPECT_EQ(AskToClose(true, "/x/notes.rtf"), CloseAnswer::Discard);
  EXPECT_EQ(AskToClose(true, "/x/notes.rtf"), CloseAnswer::Cancel);
  ASSERT_EQ(dialogs.log.size(), 3u);
  EXPECT_EQ(dialogs.log[0], "Documentation Editor: Save changes to notes.rtf?");
}

TEST(RudmarFontBoxes, UnknownNamesAndSizesAreRefused) {
  const std::vector<std::string> names = {"DejaVu Sans", "Liberation Serif"};
  // Case and outer blanks are ignored, but the result is the list's own spelling, and part of a
  // name such as DejaVu is no match.
  EXPECT_EQ(CheckFontName("dejavu sans", names), "DejaVu Sans");
  EXPECT_EQ(CheckFontName("  Liberation Serif ", names), "Liberation Serif");
  EXPECT_FALSE(CheckFontName("DejaVu", names));
  EXPECT_FALSE(CheckFontName("", names));
  const std::pair<const char*, double> good[] = {{"12", 12}, {" 10.5 ", 10.5}, {"1", 1}, {"1638", 1638}};
  for (auto [text, size] : good) EXPECT_EQ(CheckFontSize(text), size) << text;
  // A NaN compares false with both limits, so a check that only asks for less than 1 or more than
  // 1638 would let nan through.
  for (const char* bad : {"", "abc", "12pt", "0", "-3", "1639", "10.3", "nan", "inf", "1e9"})
    EXPECT_FALSE(CheckFontSize(bad)) << bad;
}

TEST(RudmarAutoCorrect, ListFileIsCreatedReadAndKeepsCapitals) {
  testsupport::TempDir dir;
  AutoCorrectList list;
  std::string path = dir / "list.txt";
  // Loading a path where no file exists succeeds and creates the file.
  ASSERT_TRUE(list.Load(path));
  EXPECT_EQ(testsupport::ReadFile(path), AutoCorrectList::DefaultText()) << "the default list is written for the user";
  EXPECT_EQ(list.Correction(u"teh"), u"the");
  EXPECT_EQ(list.Correction(u"Teh"), u"The");
  EXPECT_FALSE(list.Correction(u"the"));

  dir.Write("mine.txt", "# mine\r\ncolour=color\n\nbad line\n=nothing\nempty=\nna\xc3\xafve=naive\n");
  ASSERT_TRUE(list.Load(dir / "mine.txt"));
  EXPECT_EQ(list.Size(), 2u);
  EXPECT_EQ(list.Correction(u"colour"), u"color");
  EXPECT_EQ(list.Correction(u"na\u00efve"), u"naive");
  EXPECT_FALSE(list.Correction(u"teh")) << "the user's list replaces the defaults";
}

TEST(RudmarAutoCorrect, CorrectsTheWordBeforeTheCaret) {
  AutoCorrectList list;
  list.Parse("teh=the\ndont=don't\n");
  struct Case {
    std::u16string text;
    int caret;
    std::optional<TextEdit> edit;
  };
  auto edit = [](int start, int length, std::u16string r) { return std::optional<TextEdit>(TextEdit{start, length, r}); };
  // The word is the one that ends at the caret. In "teh cat" caret 3 finds teh and caret 7 finds
  // cat, and a bracket before the word stays outside the edit.
  const Case cases[] = {
      {u"teh", 3, edit(0, 3, u"the")},
      {u"see teh", 7, edit(4, 3, u"the")},
      {u"(teh", 4, edit(1, 3, u"the")},
      {u"teh cat", 7, std::nullopt},
      {u"teh cat", 3, edit(0, 3, u"the")},
      {u"dont", 4, edit(0, 4, u"don't")},
      {u"", 0, std::nullopt},
      {u"the ", 4, std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<TextEdit> got = AutoCorrect(list, c.text, c.caret);
    // Stops before a missing edit could be dereferenced; rows that expect no edit end at the next
    // line.
    ASSERT_EQ(got.has_value(), c.edit.has_value()) << Utf16ToUtf8(c.text);
    if (!got) continue;
    EXPECT_EQ(got->start, c.edit->start);
    EXPECT_EQ(got->length, c.edit->length);
    EXPECT_EQ(got->replacement, c.edit->replacement);
  }
}

TEST(RudmarLinks, TypedAddressesBecomeLinksAndOnlySafeOnesAreFollowed) {
  struct Case {
    std::u16string text;
    int start, length;
    std::u16string target;
  };
  const Case links[] = {
      {u"see http://example.org/a", 4, 20, u"http://example.org/a"},
      {u"see https://example.org.", 4, 19, u"https://example.org"},
      {u"www.example.org", 0, 15, u"http://www.example.org"},
      {u"mail mailto:a@b.org", 5, 14, u"mailto:a@b.org"},
      {u"FTP://host/file", 0, 15, u"FTP://host/file"},
  };
  for (const Case& c : links) {
    auto m = UrlBeforeCaret(c.text, int(c.text.size()));
    ASSERT_TRUE(m) << Utf16ToUtf8(c.text);
    EXPECT_EQ(m->start, c.start);
    EXPECT_EQ(m->length, c.length);
    EXPECT_EQ(m->target, c.target);
  }
  // A prefix with nothing after it is no address, and here a bracket in front does prevent the
  // match.
  for (const char16_t* none : {u"", u"(www.example.org)", u"http://", u"www.", u"just words", u"file:///etc/passwd"})
    EXPECT_FALSE(UrlBeforeCaret(none, int(std::u16string(none).size()))) << Utf16ToUtf8(none);

  for (const char16_t* ok : {u"http://a", u"HTTPS://a", u"ftp://a", u"mailto:x@y"}) EXPECT_TRUE(MayFollowLink(ok));
  // The scheme decides, so a path or an anchor without one is refused too.
  for (const char16_t* no : {u"file:///bin/sh", u"/etc/passwd", u"javascript:x", u"#anchor", u"smb://h/s"})
    EXPECT_FALSE(MayFollowLink(no)) << Utf16ToUtf8(no);
}

TEST(RudmarText, Utf8AndUtf16ConvertBothWaysAndBadBytesBecomeReplacements) {
  std::string text = "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80";
  EXPECT_EQ(Utf8ToUtf16(text), u"a\u00e9\u20ac\U0001F600");
  EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(text)), text);
  // The literal is split because a hex escape takes in every hex digit that follows, and the
  // letter a is one. The byte ff starts no sequence and c3 lacks its second byte, so each gives
  // one U+FFFD.
  EXPECT_EQ(Utf8ToUtf16("\xff" "a\xc3"), u"\uFFFDa\uFFFD");
}

}  // namespace
}  // namespace rudmar
