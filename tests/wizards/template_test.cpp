// The template reader and the merge.
#include <gtest/gtest.h>

#include "temp_dir.h"
#include "twiz_template.h"

namespace {

using wiz::Targ;
using wiz::Targs;
using wiz::TwizTemplateFile;

// These tests parse template text into blocks and segments, fill the segments' $ placeholders from
// tags, and merge the result into C source text. Test text is written with plain \n; Load runs it
// through Crlf, which puts a \r before each \n, and hands it to LoadFromText, which is why the
// expected strings end in \r\n. Tags added with AddTag, their values built by Args, must be in
// place before ExpandBlock or MergeIntoSource is called, since a block without a matching tag adds
// nothing. The tests share only the kLcd text: each one loads its own reader, so tags never carry
// over from one test to another.
std::string Crlf(std::string text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Pass text with plain \n only: a text that already held \r\n would reach the reader as \r\r\n.
TwizTemplateFile Load(const std::string& text) {
  TwizTemplateFile t;
  t.LoadFromText(Crlf(text));
  return t;
}

Targs Args(std::initializer_list<std::pair<const char*, const char*>> pairs) {
  Targs args;
  for (auto [p, v] : pairs) {
    Targ a;
    TwizTemplateFile::SetArg(a, p, v);
    args.push_back(a);
  }
  return args;
}

// One text packed with the odd spellings the reader must accept: markers in lower case or
// indented, a heading with spaces inside the bars, a line between a heading and its _BEGIN_, text
// outside the sections. The tests below address its blocks and segments by index, so a line added
// or moved here shifts their expectations.
const char* kLcd =
    "free comment before\n"
    "(<*--CODE_SECTION\n"
    "|| LCD_TYPE o ||\n"
    "_BEGIN_\n"
    "#define LCD_O $001\n"
    "_END_\n"
    "||LCD_TYPE||\n"
    "_BEGIN_\n"
    "#define LCD_C $001\n"
    "_end_\n"
    "||AB||\n"
    "ignored line\n"
    "_BEGIN_\n"
    "short $002 x$9y $z\n"
    "  _END_  \n"
    "--*>)\n"
    "between\n"
    "  (<*--block_section  \n"
    "[LCD_TYPE+]\n"
    "[LCD_TYPE]\n"
    "[LCD_TYPE-]\n"
    "no bracket line\n"
    "[!__main]\n"
    "[AB+]\n"
    "[main__!]\n"
    "--*>)\n"
    "[AFTER]\n";

TEST(TemplateReader, SectionsInEitherOrderAndVariantsByTheRules) {
  TwizTemplateFile t = Load(kLcd);
  ASSERT_EQ(t.Blocks().size(), 6u) << "the block section stops at its end line";
  // Only a trailing + gives variant 0; a bare name and a trailing - both give 1, so [LCD_TYPE] and
  // [LCD_TYPE-] become equal blocks. The line without brackets adds no block, which is why !__main
  // follows directly at index 3.
  struct Case {
    size_t block;
    const char* name;
    int variant;
  } cases[] = {{0, "LCD_TYPE", 0}, {1, "LCD_TYPE", 1}, {2, "LCD_TYPE", 1},
               {3, "!__main", 1},  {4, "AB", 0},       {5, "main__!", 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(t.Blocks()[c.block].name, c.name) << c.block;
    EXPECT_EQ(t.Blocks()[c.block].variant, c.variant) << c.block;
  }
  // Three headings make two segments, because "LCD_TYPE o" and "LCD_TYPE" share one: the o heading
  // fills code[0], the plain one code[1].
  ASSERT_EQ(t.Segments().size(), 2u);
  EXPECT_EQ(t.Segments()[0].code[0], "#define LCD_O $001\r\n");
  EXPECT_EQ(t.Segments()[0].code[1], "#define LCD_C $001\r\n") << "_END_ matched without case";
  EXPECT_EQ(t.Segments()[1].name, "AB");
  EXPECT_EQ(t.Segments()[1].code[0], "short $002 x$9y $z\r\n") << "a two-character name is variant o";
}

TEST(TemplateReader, ExpansionAndPlaceholders) {
  TwizTemplateFile t = Load(kLcd);
  // Both tags match the segment although their case differs, so the block is expanded once for
  // each, in the order they were added. The second value itself contains $002 and $5, to show that
  // inserted text is left alone.
  t.AddTag("lcd_type", Args({{"$001", "16"}}));
  t.AddTag("LCD_TYPE", Args({{"$001", "$002 and $5"}}));
  EXPECT_EQ(t.ExpandBlock(t.Blocks()[0]), "#define LCD_O 16\r\n#define LCD_O $002 and $5\r\n")
      << "each tag with its own values; a value is never rescanned";
  EXPECT_EQ(t.ExpandBlock(t.Blocks()[1]), "#define LCD_C 16\r\n#define LCD_C $002 and $5\r\n");
  t.ClearTags();
  t.AddTag("AB");
  EXPECT_EQ(t.ExpandBlock({"AB", 1}), "") << "variant c of AB is empty";
  // Removing $002 leaves the spaces on both of its sides, hence the two spaces after "short".
  EXPECT_EQ(t.ExpandBlock(t.Blocks()[4]), "short  xy $z\r\n") << "unfilled $digits removed, a bare $ stays";
  t.AddTag("NOSEGMENT");
  EXPECT_EQ(t.ExpandBlock({"NOSEGMENT", 0}), "");
}

TEST(TemplateReader, MergePlacesBlocksBeforeMainAndTheMainRunInsideIt) {
  TwizTemplateFile t = Load(kLcd);
  t.AddTag("LCD_TYPE", Args({{"$001", "2"}}));
  t.AddTag("AB", Args({{"$002", "v"}}));
  // The three LCD_TYPE blocks stand ahead of !__main in the template, so they go in front of "void
  // main()". AB stands between !__main and main__!, so its text goes directly behind the brace.
  // The empty line after it is the line break that already followed the brace in the source.
  std::string source = "#include \"m.h\"\r\nearlier\r\nvoid main()\r\n{\r\n   // TODO\r\n}\r\n";
  t.MergeIntoSource(source, wiz::kMergeMain | wiz::kMergeBlocks);
  EXPECT_EQ(source,
            "#include \"m.h\"\r\nearlier\r\n#define LCD_O 2\r\n#define LCD_C 2\r\n#define LCD_C 2\r\n"
            "void main()\r\n{short v xy $z\r\n\r\n   // TODO\r\n}\r\n");
  // With no main to merge into, one is written around the main run, after the blocks and an empty
  // line.
  std::string empty;
  t.MergeIntoSource(empty, wiz::kMergeMain | wiz::kMergeBlocks);
  EXPECT_EQ(empty, "#define LCD_O 2\r\n#define LCD_C 2\r\n#define LCD_C 2\r\n\r\nvoid main() {\r\nshort v xy $z\r\n}");
  std::string onlyBlocks;
  t.MergeIntoSource(onlyBlocks, wiz::kMergeBlocks);
  // This is the third merge with the same reader, yet the run appears once: each merge collects it
  // afresh instead of adding to the last.
  EXPECT_EQ(t.MainCode(), "short v xy $z\r\n") << "the main run is collected without flag 1 too";
  EXPECT_EQ(onlyBlocks.find("void main"), std::string::npos);
  // Without a brace to insert behind, the main run goes to the end of the text.
  std::string noBrace = "void main()";
  t.MergeIntoSource(noBrace, wiz::kMergeMain);
  EXPECT_EQ(noBrace, "void main()short v xy $z\r\n");
}

TEST(TemplateReader, BadAndOddFiles) {
  struct Case {
    const char* name;
    std::string text;
    size_t blocks, segments;
  } cases[] = {
      {"no sections", "just text\n[X]\n||Y||\n", 0, 0},
      {"empty", "", 0, 0},
      {"block section without end", "(<*--BLOCK_SECTION\n[A]\n[B+]", 2, 0},
      {"segment without _BEGIN_", "(<*--CODE_SECTION\n||ABC||\nline\n", 0, 1},
  };
  for (const Case& c : cases) {
    TwizTemplateFile t = Load(c.text);
    EXPECT_EQ(t.Blocks().size(), c.blocks) << c.name;
    EXPECT_EQ(t.Segments().size(), c.segments) << c.name;
    std::string source;
    // No tags were added, so the blocks A and B expand to nothing and every case leaves just the
    // newly written main.
    t.MergeIntoSource(source, 3);
    EXPECT_EQ(source, "\r\nvoid main() {\r\n}") << c.name;
  }
  // The heading has no suffix and its name is longer than two characters, so the text lands in
  // code[1]. The last line has no line end, and none is added.
  TwizTemplateFile t = Load("(<*--CODE_SECTION\n||ABC||\n_BEGIN_\nkept 1\nkept 2");
  ASSERT_EQ(t.Segments().size(), 1u);
  EXPECT_EQ(t.Segments()[0].code[1], "kept 1\r\nkept 2") << "a missing _END_ keeps the text to the end of the file";
}

TEST(TemplateReader, SegmentsPast1024GrowTheTableAndNamesMergeIgnoringCase) {
  std::string text = "(<*--CODE_SECTION\n";
  for (int i = 0; i < 1500; ++i) text += "||SEG" + std::to_string(i) + "||\n_BEGIN_\nx" + std::to_string(i) + "\n_END_\n";
  // This heading differs from SEG7 in case and carries the o suffix, so it fills the free variant
  // of segment 7. The count therefore stays at 1500, and the text already in code[1] survives.
  text += "||seg7 o||\n_BEGIN_\nseven o\n_END_\n";
  TwizTemplateFile t = Load(text);
  ASSERT_EQ(t.Segments().size(), 1500u);
  EXPECT_EQ(t.Segments()[1499].code[1], "x1499\r\n");
  EXPECT_EQ(t.Segments()[7].name, "seg7") << "the later spelling";
  EXPECT_EQ(t.Segments()[7].code[0], "seven o\r\n");
  EXPECT_EQ(t.Segments()[7].code[1], "x7\r\n");
}

TEST(TemplateReader, BootloaderHeaderTakesSegmentsByPosition) {
  std::string text = "(<*--CODE_SECTION\n";
  // The x makes the names three characters long; a two-character name such as S3 would be filed as
  // variant o.
  for (int i = 0; i < 8; ++i) text += "||S" + std::to_string(i) + "x||\n_BEGIN_\nseg " + std::to_string(i) + "\n_END_\n";
  TwizTemplateFile t = Load(text);
  // The flag selects positions 3 and 7, or 1, 4 and 7, counted from 0 whatever the names are. A
  // segment inserted ahead of them in a template would change which texts are taken.
  EXPECT_EQ(t.BootloaderHeaderText(false), "//bootloader code\r\nseg 3\r\nseg 7\r\n");
  EXPECT_EQ(t.BootloaderHeaderText(true), "//bootloader code\r\nseg 1\r\nseg 4\r\nseg 7\r\n");
}

TEST(TemplateReader, WriteTextLinesAndLoadingAFile) {
  std::string out;
  // The unfinished last line gets its \r\n, while an empty text adds no line at all.
  wiz::WriteTextLines(out, "a\r\nb\r\nlast");
  wiz::WriteTextLines(out, "");
  EXPECT_EQ(out, "a\r\nb\r\nlast\r\n");
  testsupport::TempDir dir;
  TwizTemplateFile t;
  std::string error;
  EXPECT_FALSE(t.LoadFromFile(dir / "missing.iac", error));
  EXPECT_NE(error.find("missing.iac"), std::string::npos);
  ASSERT_TRUE(t.LoadFromFile(dir.Write("a.iac", Crlf(kLcd)), error));
  EXPECT_EQ(t.Blocks().size(), 6u);
}

}  // namespace
