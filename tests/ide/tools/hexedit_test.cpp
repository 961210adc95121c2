// The Intel HEX document: the cells of each family's layout, the rows that
// hold data, and edits saved back into the file's own records, with
// srecord as the judge of the saved file.
#include <gtest/gtest.h>

#include <filesystem>

#include <random>
#include <sstream>

#include "hexedit_model.h"
#include "run_tool.h"
#include "temp_dir.h"

namespace {

using testsupport::ReadFile;

int RowOf(const tools::HexDocumentModel& m, const std::string& address) {
  for (int r = 1; r < m.RowCount(); ++r)
    if (m.CellText(r, 0) == address) return r;
  return -1;
}

// Examples: a 14-bit file's first record and its configuration
// word; the headings of the 2-byte layouts.
TEST(HexDocument, CellsOfTheFourteenBitLayout) {
  tools::HexDocumentModel m(tools::LayoutOfFamily(1));
  std::string error;
  ASSERT_TRUE(m.Load(":100000000428FF3FFF3FFF3FFF3FFF3FFF3FFF3F12\r\n:02400E00723FFB\r\n:00000001FF\r\n", error))
      << error;
  ASSERT_EQ(m.RowCount(), 3);
  EXPECT_EQ(m.Heading(0), "Address");
  EXPECT_EQ(m.Heading(1), "00");
  EXPECT_EQ(m.Heading(8), "07");
  EXPECT_EQ(m.CellText(1, 0), "0000");
  EXPECT_EQ(m.CellText(1, 1), "2804");
  for (int c = 2; c <= 8; ++c) EXPECT_EQ(m.CellText(1, c), "3FFF");
  EXPECT_EQ(m.CellText(2, 0), "2000") << "the rows between are not listed";
  EXPECT_EQ(m.CellText(2, 8), "3F72");
  EXPECT_FALSE(m.CellShown(2, 1));
  tools::HexDocumentModel pic18(tools::LayoutOfFamily(3));
  EXPECT_EQ(pic18.Heading(2), "02");
  EXPECT_EQ(pic18.Heading(8), "0E");
}

TEST(HexDocument, TableOfBlocks) {
  tools::TcellDataTable t;
  t.SetCell(0x1000, 7);
  t.SetCell(5, 1);
  t.SetCell(0x103F, 9);
  EXPECT_EQ(t.Blocks().size(), 2u);
  EXPECT_EQ(t.Blocks()[0].first, 0u);
  EXPECT_EQ(t.GetCell(0x103F), 9u);
  EXPECT_EQ(t.GetCell(0x1040), 0u);
  EXPECT_EQ(t.CellRef(0x2000), nullptr);
  EXPECT_FALSE(t.HasCellData(6));
  EXPECT_TRUE(t.HasCellData(5));
  EXPECT_EQ(t.CellSpan(), 0x103Fu);
}

struct Layout {
  const char* name;
  int family;
  uint32_t offset;  // byte address of the data in the file
  uint32_t edited;  // byte address of the edited cell's first byte
};

// For each family's layout: a HEX file (a comment line, data above 64 KB
// where the family has it) loaded, one cell changed through the model and
// saved; srec_cmp finds the saved file equal to the original with the same
// bytes changed by srec_cat, srec_info accepts it, and the lines that are
// no data records come back as they were.
TEST(HexDocument, EditsSavedIntoTheFilesOwnRecords) {
  const Layout layouts[] = {{"LUSK", 0, 0x0000, 0x0010},
                            {"DURN", 1, 0x0000, 0x400E},
                            {"KESH", 3, 0x10000, 0x10004},
                            {"JASK", 6, 0x20000, 0x20008}};
  std::mt19937 rng(79);
  for (const Layout& l : layouts) {
    SCOPED_TRACE(l.name);
    testsupport::TempDir dir;
    std::string data(0x4020, '\0');
    for (char& c : data) c = char(rng());
    if (l.family == 6)
      for (size_t i = 3; i < data.size(); i += 4) data[i] = 0;  // the phantom byte of each PIC24 word
    dir.Write("data.bin", data);
    ASSERT_EQ(testsupport::RunCaptured({"srec_cat", dir / "data.bin", "-binary", "-offset", std::to_string(l.offset),
                                        "-o", dir / "plain.hex", "-intel"},
                                       dir / "srec.out"),
              0);
    const std::string original = ";FILE=\"prog.c\"\r\n" + ReadFile(dir / "plain.hex");
    dir.Write("prog.hex", original);
    tools::HexDocumentModel m(tools::LayoutOfFamily(l.family));
    std::string error;
    ASSERT_TRUE(tools::LoadHexDocument(m, dir / "prog.hex", error)) << error;
    const tools::CellLayout layout = m.Layout();
    const uint32_t cell = layout.halved ? l.edited / 2 : l.edited;
    const std::string address = [&] {
      char text[16];
      std::snprintf(text, sizeof text, "%04X", cell / uint32_t(8 * layout.step) * uint32_t(8 * layout.step));
      return std::string(text);
    }();
    const int row = RowOf(m, address);
    ASSERT_GT(row, 0) << address;
    const int column = int(cell % uint32_t(8 * layout.step)) / layout.step + 1;
    const std::string value = std::string(size_t(2 * layout.size), 'A').replace(0, 2, "5C");
    ASSERT_TRUE(m.SetCellText(row, column, value));
    EXPECT_TRUE(m.Modified());
    ASSERT_TRUE(tools::SaveHexDocument(m, dir / "prog.hex", error)) << error;
    EXPECT_FALSE(m.Modified()) << "saving clears the modified flag";
    // The expected file: the cell's bytes, lowest first, put in by srec_cat.
    std::vector<std::string> command = {
        "srec_cat",    dir / "plain.hex",        "-intel",
        "-exclude",    std::to_string(l.edited), std::to_string(l.edited + uint32_t(layout.size)),
        "-generate",   std::to_string(l.edited), std::to_string(l.edited + uint32_t(layout.size)),
        "-repeat-data"};
    const uint32_t v = uint32_t(std::stoul(value, nullptr, 16));
    for (int k = 0; k < layout.size; ++k) command.push_back(std::to_string((v >> (8 * k)) & 0xFF));
    command.insert(command.end(), {"-o", dir / "expected.hex", "-intel"});
    ASSERT_EQ(testsupport::RunCaptured(command, dir / "srec.out"), 0) << ReadFile(dir / "srec.out");
    std::string saved = ReadFile(dir / "prog.hex"), withoutComment;
    std::istringstream lines(saved);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind(";", 0) != 0) withoutComment += line + "\n";
    dir.Write("saved.hex", withoutComment);
    EXPECT_EQ(testsupport::RunCaptured({"srec_cmp", dir / "saved.hex", "-intel", dir / "expected.hex", "-intel"},
                                       dir / "cmp.out"),
              0)
        << ReadFile(dir / "cmp.out");
    EXPECT_EQ(testsupport::RunCaptured({"srec_info", dir / "saved.hex", "-intel"}, dir / "info.out"), 0)
        << ReadFile(dir / "info.out");
    // Every line that is no data record is as it was.
    std::istringstream before(original), after(saved);
    for (std::string a, b; std::getline(before, a) && std::getline(after, b);) {
      if (!a.empty() && a.back() == '\r') a.pop_back();
      if (!b.empty() && b.back() == '\r') b.pop_back();
      if (a.size() > 8 && a[0] == ':' && a.substr(7, 2) == "00") continue;
      EXPECT_EQ(b, a);
    }
  }
}

TEST(HexDocument, LinesTheLoaderCannotReadAndTheSaverKeeps) {
  tools::HexDocumentModel m(tools::LayoutOfFamily(1));
  std::string error;
  // Lower-case digits are read; a short ":" line is kept as it is; the last
  // line without its line end stays whole.
  const std::string text = ":04000000aa11bb2264\r\n:0000\r\n:00000001FF";
  ASSERT_TRUE(m.Load(text, error)) << error;
  EXPECT_EQ(m.CellText(1, 1), "11AA");
  EXPECT_EQ(m.SaveText(text), ":04000000AA11BB2264\r\n:0000\r\n:00000001FF\r\n");
  // A data record with a character that is no digit is refused by line.
  EXPECT_FALSE(m.Load(":0400000012G4567800\r\n", error));
  EXPECT_EQ(error, "line 1 is cut short or holds a character that is no hexadecimal digit");
  EXPECT_EQ(m.RowCount(), 1);
  EXPECT_FALSE(m.SetCellText(1, 1, "12"));
  // Edits take hexadecimal digits that fit the cell.
  ASSERT_TRUE(m.Load(text, error));
  EXPECT_FALSE(m.SetCellText(1, 1, "12345"));
  EXPECT_FALSE(m.SetCellText(1, 1, "XY"));
  EXPECT_FALSE(m.Modified());
  EXPECT_TRUE(m.SetCellText(1, 1, "3fff"));
  EXPECT_EQ(m.CellText(1, 1), "3FFF");
}

// A save that fails names the file and keeps the edit.
TEST(HexDocument, FailedSaveKeepsTheEdit) {
  testsupport::TempDir dir;
  const std::string path = dir.Write("gone/prog.hex", ":020000000428D2\r\n:00000001FF\r\n");
  tools::HexDocumentModel m(tools::LayoutOfFamily(1));
  std::string error;
  ASSERT_TRUE(tools::LoadHexDocument(m, path, error)) << error;
  ASSERT_TRUE(m.SetCellText(1, 1, "2805"));
  std::filesystem::remove_all(dir / "gone");
  EXPECT_FALSE(tools::SaveHexDocument(m, path, error));
  EXPECT_NE(error.find(path), std::string::npos) << error;
  EXPECT_TRUE(m.Modified());
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
