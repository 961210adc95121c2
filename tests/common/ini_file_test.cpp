/*
 * Exercises the INI reader and writer on files in a temporary folder, comparing both the values
 * read back and the exact bytes left on disk. The tests cover lookup rules, edits that keep the
 * surrounding text, and two objects sharing one file. They also cover delayed saving, files that
 * can't be loaded, and text that is refused. Writes reach the disk at once unless auto-save is
 * turned off, in which case UpdateFile has to be called.
 */
#include "platform/ini_file.h"
#include "platform/paths.h"

#include <gtest/gtest.h>

#include "temp_dir.h"

using plat::IniFile;
using testsupport::ReadFile;
using testsupport::TempDir;

TEST(IniFile, FollowsTheProfileRulesWhenReading) {
  TempDir dir;
  // The text mixes a repeated key, a repeated section, a line without '=' and padded values, so
  // each lookup below depends on one parsing rule.
  std::string path = dir.Write("a.ini",
                               "; comment\r\n"
                               "[Dir]\r\n"
                               "  Examples =  /opt/ex/  \r\n"
                               "Quoted=\"  kept blanks  \"\r\n"
                               "examples=second copy ignored\r\n"
                               "just some text\r\n"
                               "[dir]\r\n"
                               "dll=from duplicate section\r\n"
                               "[Other]\r\n"
                               "Count=$1F\r\n"
                               "Neg=-12\r\n"
                               "Flag=0\r\n");
  IniFile ini(path);
  // Section and key match without regard to case, the blanks around the value are dropped, and the
  // first of the two `examples` lines wins.
  EXPECT_EQ(ini.ReadString("DIR", "EXAMPLES"), "/opt/ex/");
  // Quotes are removed after trimming, which is how a value can keep its outer blanks.
  EXPECT_EQ(ini.ReadString("dir", "quoted"), "  kept blanks  ");
  EXPECT_EQ(ini.ReadString("dir", "dll", "none"), "none") << "the first of duplicate sections wins";
  // A leading '$' marks a hexadecimal number: $1F is 16 + 15 = 31.
  EXPECT_EQ(ini.ReadInteger("other", "count", 0), 31);
  EXPECT_EQ(ini.ReadInteger("other", "neg", 0), -12);
  // The default of 5 shows that a stored 0 is returned as a value and not taken for a missing key.
  EXPECT_EQ(ini.ReadInteger("other", "flag", 5), 0);
  EXPECT_EQ(ini.ReadInteger("other", "missing", 7), 7);
  EXPECT_FALSE(ini.ReadBool("other", "flag", true));
  // Names come back in the spelling of the file, without the duplicates and without the line that
  // has no '='.
  EXPECT_EQ(ini.ReadSection("dir"), (std::vector<std::string>{"Examples", "Quoted"}));
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Dir", "Other"}));
  EXPECT_TRUE(ini.ValueExists("OTHER", "count"));
  EXPECT_FALSE(ini.SectionExists("nothing"));
}

TEST(IniFile, WritesKeepTheFileAndAppendKeysToTheirSection) {
  TempDir dir;
  std::string path = dir.Write("a.ini",
                               "; header comment\r\n"
                               "[One]\r\n"
                               "A=1\r\n"
                               "odd line kept\r\n"
                               "\r\n"
                               "[Two]\r\n"
                               "B=2\r\n");
  IniFile ini(path);
  // A new key goes after the last line of its section that isn't blank, so the empty line before
  // [Two] stays a separator.
  ini.WriteString("one", "New", "x");
  // Replacing a value keeps the key as the file spells it: `A`, not `a`.
  ini.WriteString("ONE", "a", "changed");
  ini.WriteInteger("Three", "C", 3);
  EXPECT_EQ(ReadFile(path),
            "; header comment\r\n"
            "[One]\r\n"
            "A=changed\r\n"
            "odd line kept\r\n"
            "New=x\r\n"
            "\r\n"
            "[Two]\r\n"
            "B=2\r\n"
            "[Three]\r\n"
            "C=3\r\n");
  // Deleting the last key leaves the [Two] header in place, whereas erasing a section takes its
  // header along.
  ini.DeleteKey("two", "b");
  ini.EraseSection("three");
  EXPECT_EQ(ReadFile(path), "; header comment\r\n[One]\r\nA=changed\r\nodd line kept\r\nNew=x\r\n\r\n[Two]\r\n");
}

TEST(IniFile, SeesWritesOfAnotherObjectOnTheSameFile) {
  TempDir dir;
  std::string path = dir / "shared.ini";
  IniFile reader(path);
  // This first read happens before the file exists, so the second one passes only if the reader
  // looks at the file again.
  EXPECT_EQ(reader.ReadString("s", "k", "none"), "none");
  IniFile(path).WriteString("s", "k", "written elsewhere");
  EXPECT_EQ(reader.ReadString("s", "k"), "written elsewhere");
  EXPECT_EQ(ReadFile(path), "[s]\nk=written elsewhere\n");
}

TEST(IniFile, BatchWritesLandOnUpdate) {
  TempDir dir;
  std::string path = dir / "batch.ini";
  IniFile ini(path);
  ini.SetAutoSave(false);
  ini.WriteString("s", "a", "1");
  ini.WriteString("s", "b", "2");
  EXPECT_FALSE(plat::FileExists(path));
  ini.UpdateFile();
  EXPECT_EQ(ReadFile(path), "[s]\na=1\nb=2\n");
}

TEST(IniFile, MissingFileReadsEmptyAndUnreadableFileRefusesWrites) {
  TempDir dir;
  IniFile missing(dir / "none.ini");
  EXPECT_TRUE(missing.LoadError().empty());
  EXPECT_EQ(missing.ReadString("a", "b", "def"), "def");

  // A folder at the path exists but can't be read as a file, unlike the missing file above, which
  // counts as empty and reports no load error.
  std::string folder = dir.MakeDir("folder.ini");
  IniFile bad(folder);
  EXPECT_NE(bad.LoadError().find("folder.ini"), std::string::npos);
  EXPECT_EQ(bad.ReadString("a", "b", "def"), "def");
  EXPECT_THROW(bad.WriteString("a", "b", "c"), plat::IniFileError);
  EXPECT_TRUE(plat::DirectoryExists(folder)) << "nothing was written over it";
}

// Whatever a write takes reads back as it was, in a fresh reader too; what
// could not (a line break, a key a reader takes for a section or a comment)
// is refused by name and leaves the file as it was.
TEST(IniFile, AWriteReadsBackAsItWasOrIsRefused) {
  TempDir dir;
  const std::string path = dir.Write("a.ini", "[s]\nk=old\n");
  struct Case {
    std::string section, key, value;
    bool refused;
  } const cases[] = {
      {"s", "k", "a=b;c[d].c", false},
      {"s", "k", ";starts like a comment", false},
      {"s", "k", "[starts like a section]", false},
      {"s", "k", "new\nline.c", true},
      {"s", "k", "new\rline.c", true},
      {"s", "k", "x\n[usertools]\ntitle1=T\ntype1=5", true},
      {"s", "/a/b=c.c__-0", "1", true},
      {"s", "[x]", "1", true},
      {"s", ";x", "1", true},
      {"s", "#x", "1", true},
      {"s", " k ", "a key is trimmed as it is read", false},
      {"s", "", "1", true},
      {"s", "a\nb", "1", true},
      {"a]b", "k", "1", true},
      {"a\nb", "k", "1", true},
  };
  // The file carries over from case to case, each accepted value replacing the one before. A key
  // holding '=' is refused because "/a/b=c.c__-0=1" would be split at its first '='; a value may
  // hold one, as "a=b;c[d].c" shows.
  for (const Case& c : cases) {
    const std::string before = ReadFile(path);
    IniFile ini(path);
    if (c.refused) {
      try {
        ini.WriteString(c.section, c.key, c.value);
        ADD_FAILURE() << "accepted " << plat::PrintableText(c.key + "=" + c.value);
      } catch (const plat::IniFileError& e) {
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
      }
      EXPECT_EQ(ReadFile(path), before);
      // The text in memory must be unchanged too, or a later successful write would save the
      // refused entry.
      EXPECT_EQ(ini.Text(), before);
      continue;
    }
    ini.WriteString(c.section, c.key, c.value);
    // A new object reads from the disk, so the check doesn't rest on what `ini` holds in memory.
    EXPECT_EQ(IniFile(path).ReadString(c.section, c.key), c.value);
    // Every accepted case lands on `k`, including the key " k ", whose blanks are trimmed. That is
    // why one section and one key remain.
    EXPECT_EQ(IniFile(path).ReadString(c.section, "k"), c.value);
    EXPECT_EQ(IniFile(path).ReadSections(), std::vector<std::string>{"s"});
    EXPECT_EQ(IniFile(path).ReadSection("s"), std::vector<std::string>{"k"});
  }
}

TEST(IniFile, TheRefusalNamesTheKey) {
  TempDir dir;
  IniFile ini(dir / "a.ini");
  try {
    ini.WriteString("Target Data", "FileList", "new\nline.c");
    FAIL();
  } catch (const plat::IniFileError& e) {
    EXPECT_NE(std::string(e.what()).find("FileList in [Target Data] holds a line break"), std::string::npos)
        << e.what();
  }
  // Line breaks get their short escapes, while the tab, code 9, is shown in hexadecimal as \x09.
  EXPECT_EQ(plat::PrintableText("a\r\nb\tc"), "a\\r\\nb\\x09c");
}
