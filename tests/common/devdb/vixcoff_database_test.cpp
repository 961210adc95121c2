// The COFF dump tool over the table of damaged device databases: it names
// the part of a COFF file gplink wrote from a sound database, refuses a
// damaged one with the check's one message and exit code 1, and dumps
// without the part's name when there is none.
#include <gtest/gtest.h>

#include <filesystem>

#include "bad_database.h"
#include "run_tool.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

TEST(VixcoffDatabase, DamagedDatabasesAreRefusedByName) {
  testsupport::TempDir dir;
  const std::string root = dir.MakeDir("inst") + "/";
  fs::copy_file(SUITE_ROOT_DIR "/vixcoff", root + "vixcoff");
  dir.MakeDir("inst/dll");  // what marks the installation folder
  const std::string source =
      dir.Write("main.asm",
                "        list p=16f877a\n        include \"p16f877a.inc\"\n        udata\ncounter res 1\n"
                "RST     code 0x0000\n        goto start\nMAIN    code\nstart\n        incf counter, f\n"
                "        goto start\n        end\n");
  ASSERT_EQ(testsupport::RunCaptured({"gpasm", "-C", "-c", "-o", dir / "main.o", source}, dir / "gpasm.txt"), 0);
  ASSERT_EQ(testsupport::RunCaptured({"gplink", "-c", "-o", dir / "main.cof", dir / "main.o"}, dir / "gplink.txt"), 0);
  const std::string database = root + "devices4.dat";
  for (const testsupport::DatabaseCase& c : testsupport::DatabaseCases()) {
    SCOPED_TRACE(c.name);
    testsupport::PlaceDatabase(c.state, database);
    const int code = testsupport::RunCaptured(
        {"env", "XDG_CONFIG_HOME=" + dir / "config", root + "vixcoff", dir / "main.cof"}, dir / "out.txt");
    const std::string out = testsupport::ReadFile(dir / "out.txt");
    if (c.state == testsupport::DatabaseState::Missing) {
      EXPECT_EQ(code, 0);
      EXPECT_NE(out.find("proc_type=0x0000877A [Unknown Device]\n"), std::string::npos) << out;
    } else if (*c.problem) {
      EXPECT_EQ(code, 1);
      EXPECT_EQ(out.rfind("The device database \"" + database + "\" " + c.problem, 0), 0u) << out;
      EXPECT_EQ(out.find('\n'), out.size() - 1) << "one line: " << out;
    } else {
      EXPECT_EQ(code, 0);
      EXPECT_NE(out.find("proc_type=0x0000877A [PIC16F877A]\n"), std::string::npos) << out;
    }
  }
}

// A section name that points past the string table: the dump shows what
// it read, names the damage and ends with 1.
TEST(VixcoffDatabase, NameOutsideTheStringTableFails) {
  testsupport::TempDir dir;
  const std::string source = dir.Write("main.asm", "        list p=16f877a\n        udata\ncounter res 1\n"
                                                   "RST     code 0x0000\n        goto 0\n        end\n");
  ASSERT_EQ(testsupport::RunCaptured({"gpasm", "-C", "-c", "-o", dir / "main.o", source}, dir / "gpasm.txt"), 0);
  ASSERT_EQ(testsupport::RunCaptured({"gplink", "-c", "-o", dir / "main.cof", dir / "main.o"}, dir / "gplink.txt"), 0);
  std::string bytes = testsupport::ReadFile(dir / "main.cof");
  ASSERT_GT(bytes.size(), 44u);
  // The first section header follows the 20-byte file header and the
  // optional header, whose size the file header gives at offset 16.
  const size_t section = 20 + uint8_t(bytes[16]) + 256 * uint8_t(bytes[17]);
  bytes.replace(section, 8, std::string("\0\0\0\0\0\xFF\xFF\x7F", 8));
  const std::string file = dir.Write("bad.cof", bytes);
  const int code = testsupport::RunCaptured({SUITE_ROOT_DIR "/vixcoff", file}, dir / "out.txt");
  const std::string out = testsupport::ReadFile(dir / "out.txt");
  EXPECT_EQ(code, 1) << out;
  EXPECT_NE(out.find("s_name=Wrong reference to symbol table:2147483392\n"), std::string::npos) << out;
  EXPECT_TRUE(out.ends_with(file + ": 1 names refer outside the string table\n")) << out;
}

}  // namespace
