// The shared COFF reader and the priority list.
#include "kx_chipr.h"
#include "kx_dirs.h"
#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>

#include "coff_dump.h"
#include "fixtures.h"
#include "priority_list.h"

using namespace coff;
using namespace watchtest;

namespace {

// Returns the message of a refused file, or an empty string if it loads. Trouble with opening the
// file is reported by a different exception, which the header test checks separately.
std::string LoadError(const std::string& path) {
  TCoff reader;
  try {
    reader.LoadFile(path);
  } catch (const TCoffError& e) {
    return e.what();
  }
  return "";
}

// Builds a file header of zeros with the magic number in its first two bytes, low byte first, and
// the size of the optional header at offset 16. That size is left out when the buffer is too short
// to hold it, and just its low byte is written, so it must stay below 256.
std::vector<uint8_t> Header(uint16_t magic, uint16_t opthdr, size_t size) {
  std::vector<uint8_t> b(size, 0);
  b[0] = uint8_t(magic);
  b[1] = uint8_t(magic >> 8);
  if (size > 16) b[16] = uint8_t(opthdr);
  return b;
}

TEST(CoffBaseTest, HeaderChecks) {
  TempDir dir;
  std::string p = dir.File("h.cof");
  // A complete header takes 20 bytes, so 19 is the longest file that must still be refused for its
  // length.
  WriteBytes(p, Header(0x1234, 0, 19));
  TCoffBase base;
  try {
    base.LoadFile(p);
    FAIL();
  } catch (const TCoffError& e) {
    EXPECT_EQ(std::string(e.what()), "Coff file '" + p + "' couldn't read file header.");
  }
  WriteBytes(p, Header(0x1235, 0, 20));
  EXPECT_EQ(LoadError(p), "Coff file '" + p + "' does not appear to be a valid COFF file.");
  // The header announces 16 more bytes, which would need a file of 36; this one ends at 30.
  WriteBytes(p, Header(0x1236, 16, 30));
  EXPECT_EQ(LoadError(p), "Coff file '" + p + "' could not read optional file header.");

  // The failed load above must leave nothing behind to dump.
  std::ostringstream before;
  base.DumpHeaders(before);
  EXPECT_EQ(before.str(), "");
  WriteBytes(p, Header(0x1236, 0, 20));
  // Returns how far the reading got, here the 20 bytes of the bare file header.
  EXPECT_EQ(base.LoadFile(p), 20);
  std::ostringstream dump;
  base.DumpHeaders(dump);
  // 4662 is 0x1236 in decimal.
  EXPECT_NE(dump.str().find("f_magic=4662\n"), std::string::npos);
  EXPECT_NE(dump.str().find("proc_type=0x00000000 [Unknown Device]\n"), std::string::npos);

  try {
    base.LoadFile(dir.File("missing.cof"));
    FAIL();
  } catch (const CoffIoError& e) {
    // A file that cannot be opened is told apart from a malformed one: the exception has its own
    // type and carries the system's error number.
    EXPECT_EQ(e.Code(), ENOENT);
  }
}

TEST(CoffBaseTest, DeviceLookupHook) {
  // Knows a single device and answers nullopt for the others, which the reader has to treat as a
  // device not found.
  SetDeviceLookup([](uint32_t id) -> std::optional<CoffDevice> {
    if (id != 0x6F54) return std::nullopt;
    return CoffDevice{"16F54", std::vector<uint8_t>(10, 1)};
  });
  TempDir dir;
  CoffBuilder b;
  WriteBytes(dir.File("p.cof"), b.Build());
  TCoff reader;
  reader.LoadFile(dir.File("p.cof"));
  EXPECT_TRUE(reader.DeviceFound());
  // The hook hands over 10 bytes, yet the reader's record must have its fixed size, so code that
  // reads fields from it need not check the length.
  EXPECT_EQ(reader.DeviceRecord().size(), kDeviceRecordSize);
  std::ostringstream dump;
  reader.DumpHeaders(dump);
  EXPECT_NE(dump.str().find("proc_type=0x00006F54 [16F54]"), std::string::npos);
  // The low 16 bits equal the known id; the lookup has to compare the full number and not a
  // shortened one.
  reader.SetProcType(0x10000 + 0x6F54);
  EXPECT_FALSE(reader.DeviceFound());
  // The hook is shared by the whole process. Clearing it lets the next test reach the installed
  // database.
  SetDeviceLookup(nullptr);
}

TEST(CoffBaseTest, FindsThePartInTheInstalledDeviceDatabase) {
  kx::ResetDirs(std::string(SUITE_ROOT_DIR) + "/tesk");
  TempDir dir;
  CoffBuilder b;
  WriteBytes(dir.File("p.cof"), b.Build());
  TCoff reader;
  kx::TDeviceFileRecord part;
  ASSERT_TRUE(kx::FindDeviceRecord("PIC16F54", part));
  reader.LoadFile(dir.File("p.cof"));
  // The id is taken from the record that was just looked up, so the test holds no number that
  // could drift from the database. It is set after loading, since the file brings an id of its
  // own.
  reader.SetProcType(part.U16(kx::chip::kMplabId));
  EXPECT_TRUE(reader.DeviceFound());
  EXPECT_EQ(reader.DeviceRecord(), std::vector<uint8_t>(part.bytes.begin(), part.bytes.end()));
  reader.SetProcType(0xFFFF0000);
  EXPECT_FALSE(reader.DeviceFound());
  // Undoes the directory change for the tests that follow.
  kx::ResetDirs();
}

TEST(CoffReaderTest, SymbolsStringsSectionsAndExtension) {
  CoffBuilder b;
  b.AddFile("a_long_file_name.c");
  b.AddFunction("function_with_long_name", 4);
  b.EndFunction(9);
  // ".bf" with a function slot in its type is a function entry.
  b.Add(Primary(".bf", 0, 1, 0x20, 101, 2));
  // A function entry uses one auxiliary entry, so the second one here is surplus and is expected
  // to be classed as kAuxError.
  b.Add(Aux());
  b.Add(Aux());
  // This section gets no raw data, which must load as an empty vector and not as an error.
  CoffSection ram;
  ram.name = ".udata";
  ram.flags = 0x1080;
  b.sections.push_back(ram);
  CoffSection text;
  text.name = ".text";
  text.data = {0x05, 0x0C, 0x27, 0x00};
  text.lines = {{0, 3, 0, 1, 2}};
  b.sections.push_back(text);
  b.listLines = {{7, 0}};
  b.functions = {{2, 3, 0}};
  TempDir dir;
  WriteBytes(dir.File("p.cof"), b.Build());
  TCoff reader;
  reader.LoadFile(dir.File("p.cof"));
  ASSERT_TRUE(reader.Loaded());
  EXPECT_EQ(reader.SymbolName(reader.Symbol(2)), "function_with_long_name");
  // Symbols and auxiliary entries share one numbering. The file takes 0 and 1, the function 2 and
  // 3, the entries around its body 4 to 7, and the ".bf" added by hand 8, followed by its two
  // auxiliaries 9 and 10.
  EXPECT_EQ(reader.Symbol(1).kind, kAuxFile);
  EXPECT_EQ(reader.Symbol(3).kind, kAuxFunction);
  EXPECT_EQ(reader.Symbol(5).kind, kAuxBobf);
  EXPECT_EQ(reader.Symbol(9).kind, kAuxFunction);
  EXPECT_EQ(reader.Symbol(10).kind, kAuxError);
  // The count itself is one past the last index. The same holds for the section number 2 below, as
  // the file has sections 0 and 1.
  EXPECT_THROW(reader.Symbol(int64_t(reader.SymbolCount())), TCoffError);
  EXPECT_THROW(reader.Section(2), TCoffError);
  EXPECT_EQ(reader.Section(1).data, text.data);
  EXPECT_EQ(reader.Section(1).lines.at(0).l_lnno, 3);
  EXPECT_TRUE(reader.Section(0).data.empty());
  // A bad offset gives a text in place of the name, so a dump can go on; a bad index throws.
  EXPECT_EQ(reader.StringAt(999), "Wrong reference to symbol table:999");
  EXPECT_THROW(reader.StringByIndex(-1), TCoffError);
  ASSERT_TRUE(reader.HasExtension());
  const TCoffExt& ext = *reader.Extension();
  EXPECT_TRUE(ext.caseSensitive);
  EXPECT_EQ(ext.pointerSize, 8);
  EXPECT_EQ(ext.ListFileName(), "prog.lst");
  EXPECT_EQ(ext.ListLineCount(), 1u);
  // The builder was given {2, 3, 0}: symbol 2, type 3, parent 0. The type is shown as F_ISR both
  // here and in the dump.
  EXPECT_EQ(ext.FunctionEntry(0).f_type, F_ISR);
  try {
    ext.FunctionEntry(1);
    FAIL();
  } catch (const TCoffError& e) {
    EXPECT_STREQ(e.what(), "Error: Function entry #1 is out of range");
  }
  std::ostringstream dump;
  reader.DumpHeaders(dump);
  std::string d = dump.str();
  // Fragments are searched for instead of comparing the whole dump, so the offsets in it may
  // change. "050C2700" is the section's data, the bytes 05 0C 27 00.
  for (const char* piece : {"Section Header:\ns_name=.text\n", "Line Number: l_srcndx=0, l_lnno=3, l_paddr=0x00000000",
                            "Raw Data:\n050C2700 ", "Aux File: x_offset=", "x_endnds=", "Error Aux Entry",
                            "VIX Extended COFF Information:\n===================================\n",
                            "Function[0]: f_symndx=2, f_type=3 [F_ISR], f_parentfn=0", "Case State=TRUE", "Size="})
    EXPECT_NE(d.find(piece), std::string::npos) << piece;
}

TEST(CoffReaderTest, SettingsWithoutExtensionHeader) {
  CoffBuilder b;
  b.extension = false;
  // A symbol of this name alone is enough for the reader to offer an extension. As no header was
  // read, the pointer size stays at -1, meaning unknown.
  b.Add(Primary(".vixcase", 1, -2, 0, 0, 0));
  TempDir dir;
  WriteBytes(dir.File("p.cof"), b.Build());
  TCoff reader;
  reader.LoadFile(dir.File("p.cof"));
  ASSERT_TRUE(reader.HasExtension());
  EXPECT_FALSE(reader.Extension()->HeaderRead());
  EXPECT_EQ(reader.Extension()->pointerSize, -1);
  // The first four bytes of the string table hold its length, so the first string is at offset 4.
  // The name has eight characters and is therefore kept in the table.
  EXPECT_EQ(reader.StringAt(4), ".vixcase");

  // With neither the extension header nor a setting symbol there is no extension, and without long
  // names there is no string either.
  CoffBuilder empty;
  empty.extension = false;
  WriteBytes(dir.File("e.cof"), empty.Build());
  TCoff plain;
  plain.LoadFile(dir.File("e.cof"));
  EXPECT_EQ(plain.StringCount(), 0u);
  EXPECT_EQ(plain.StringAt(4), "Wrong reference to symbol table:4");
  EXPECT_FALSE(plain.HasExtension());
}

TEST(CoffReaderTest, LyingCountsAreRejectedBeforeAllocation) {
  TempDir dir;
  std::string p = dir.File("p.cof");
  CoffBuilder b;
  b.AddFile("x.c");
  CoffSection text;
  text.name = ".text";
  text.data = {1, 2};
  b.sections.push_back(text);
  std::vector<uint8_t> good = b.Build();
  // Overwrites one field, low byte first, in a fresh copy of the good file, so the damage of one
  // case does not carry over to the next.
  auto patch = [&](size_t at, uint32_t v, int width) {
    std::vector<uint8_t> bad = good;
    for (int i = 0; i < width; ++i) bad[at + i] = uint8_t(v >> (8 * i));
    WriteBytes(p, bad);
    return LoadError(p);
  };
  std::string prefix = "Coff file '" + p + "'";
  // The string table follows the symbols, so a huge symbol count or a far symbol offset puts its
  // length field beyond the end of the file. The offset in the next case is so near the 32-bit
  // limit that adding the symbols' size would wrap round in 32 bits, and it must be refused all
  // the same.
  EXPECT_EQ(patch(12, 0x0FFFFFFF, 4), prefix + " could not read string table length.");
  EXPECT_EQ(patch(8, 0xFFFFFFF0, 4), prefix + " could not read string table length.");
  EXPECT_EQ(patch(2, 0xFFFF, 2), prefix + " could not read section headers.");
  // The section headers start at 36, after the 20 bytes of the file header and the 16 of the
  // optional one. Within the header, the data size is at 16, the relocation count at 32 and the
  // line number count at 34.
  EXPECT_EQ(patch(36 + 16, 0x7FFFFFFF, 4), prefix + " could not read raw data.");
  EXPECT_EQ(patch(36 + 34, 0xFFFF, 2), prefix + " could not read line numbers.");
  EXPECT_EQ(patch(36 + 32, 0xFFFF, 2), prefix + " could not read relocation entries.");
}

TEST(CoffReaderTest, NamesLongerThanSevenGoToTheStringTable) {
  TCoff writer;
  uint8_t field[8];
  // Seven characters and the closing zero just fill the eight bytes of the field.
  writer.SetName(field, "seven77");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(field), 7), "seven77");
  EXPECT_EQ(field[7], 0);
  writer.SetName(field, "eight888");
  // Four zero bytes mark a name kept elsewhere, and the next four hold its offset, here the first
  // free one at 4. The name takes eight characters and a zero, so the following string starts at
  // 13.
  EXPECT_EQ(GetU32(field), 0u);
  EXPECT_EQ(GetU32(field + 4), 4u);
  EXPECT_EQ(writer.AddString("next"), 4u + 9u);
  EXPECT_EQ(writer.StringAt(13), "next");
}

struct IntList : TPriorityList {
  int Compare(const void* a, const void* b) const override {
    // The sign of the difference gives the order; the values in this test are small enough for the
    // subtraction.
    return *static_cast<const int*>(a) - *static_cast<const int*>(b);
  }
};

// The list holds pointers and does not know the size of what they point to, so the arrays here
// must outlive it.
TEST(PriorityListTest, OrderedInsertFindAndSort) {
  IntList list;
  int index = 0;
  int values[] = {5, 1, 9, 3};
  EXPECT_FALSE(list.Find(&values[0], index));
  // When nothing matches, Find leaves the index of the last smaller item, or -1 if there is none.
  // In 1, 3, 5, 9 the number 4 is missing and gives 1, the place of the 3.
  EXPECT_EQ(index, -1);
  EXPECT_EQ(list.AddItem(&values[0], true), 0);
  for (int i = 1; i < 4; ++i) list.AddItem(&values[i], true);
  const int sorted[] = {1, 3, 5, 9};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(*static_cast<int*>(list.Get(i)), sorted[i]);
  int four = 4;
  EXPECT_FALSE(list.Find(&four, index));
  EXPECT_EQ(index, 1);

  IntList unsorted;
  // Taken by reference so that the list receives the address of each array element and not that of
  // a loop copy.
  for (int& v : values) unsorted.AddItem(&v, false);
  unsorted.SortItems();
  EXPECT_EQ(*static_cast<int*>(unsorted.Get(3)), 9);

  TPriorityStringList strings;
  strings.AddString("b", true);
  strings.AddString("a", true);
  strings.AddString("c", true);
  strings.AddString("B", true);
  // Strings are ordered by character code, so "B" comes ahead of "a". "ab" below falls between "a"
  // at 1 and "b" at 2 and gives 1.
  EXPECT_EQ(strings.String(0), "B");
  EXPECT_EQ(strings.String(1), "a");
  EXPECT_EQ(strings.String(3), "c");
  EXPECT_FALSE(strings.FindString("ab", index));
  EXPECT_EQ(index, 1);
  try {
    strings.GetObject(4);
    FAIL();
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (4)");
  }
}

}  // namespace
