// #import and #export read from a source: the import requests handed to the
// importers and the build records of the output files.
#include <gtest/gtest.h>

#include "../frontend/device/device_test_support.h"
#include "frontend/kx_read_image_export.h"

namespace {

using namespace lusk;

// Compiles short sources holding #import and #export directives and compares what the parser made
// of them with expected values. The import hook set in SetUp stores a copy of each request in
// requests and loads nothing, so the import test sees the parsed options alone. Exports have no
// hook here: their result is read from BUILD_RECORDS() after the compile. Run empties requests
// first, so what a test finds there belongs to its latest compile.
class ImportExport : public ::testing::Test {
 protected:
  void SetUp() override {
    device_test::Install();
    InstallImportExportDirectives();
    ImportHooks().import_file = [this](ImportRequest& r) { requests.push_back(r); };
  }
  void TearDown() override { ResetImportLinks(); }
  device_test::CompileResult Run(const std::string& directives) {
    requests.clear();
    return device_test::Compile("#device PIC16F57\n" + directives + "int x;\n");
  }
  std::vector<ImportRequest> requests;
  device_test::TempDir files;
};

TEST_F(ImportExport, ImportRequestsAndConstants) {
  const std::string lib = files.Write("lib.o", "");
  const std::string hex = files.Write("x.hex", "");
  // The first name has no extension, yet the request must carry the path of lib.o. The ranges also
  // test sums: 0x100 +0x10 gives a lower bound of 0x110, and 0x100 -0x10 gives 0xF0.
  device_test::CompileResult run = Run("#import(FILE=" + files.Path("lib") + ", ONLY=a b+c)\n#import(FILE=\"" + hex +
                                       "\", HEX, RANGE=0x100 +0x10:0x1FF, LOCATION=start, SIZE=len)\n"
                                       "#import(FILE=" + hex + ", RAW, RANGE=0x100 -0x10:0x1FF, DUPLICATES=OVERRIDE)\n");
  EXPECT_EQ(run.first.raise_code, STATUS_NO_ERROR) << run.errors;
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].kind, 'U');
  EXPECT_EQ(requests[0].path, lib);
  // A blank and a plus sign both separate names in the ONLY list.
  EXPECT_EQ(requests[0].names, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(requests[1].kind, 'H');
  EXPECT_EQ(requests[1].lower, 0x110u);
  EXPECT_EQ(requests[1].upper, 0x1FFu);
  EXPECT_EQ(requests[2].lower, 0xF0u);
  EXPECT_EQ(requests[2].duplicates, 1);
  bool bit = false;
  // LOCATION and SIZE define constants in bytes, two per word: word 0x110 becomes 0x220, and 0x110
  // to 0x1FF inclusive is 0xF0 words, so len is 480.
  EXPECT_EQ(SYMBOL_LOCATION(LOOKUP_SYMBOL(FIND_ID(false, "start")), bit), 0x220u);
  EXPECT_EQ(SYMBOL_LOCATION(LOOKUP_SYMBOL(FIND_ID(false, "len")), bit), 2u * 0xF0);

  struct Case {
    std::string directive;
    int code;
  } cases[] = {{"#import(FILE=" + lib + ", FAST)\n", 120},
               {"#import(FILE=" + lib + ", ONLY=a, EXCEPT=b)\n", 121},
               {"#import(FILE=" + files.Path("missing") + ")\n", 13},
               {"#import(FILE=" + lib + ", RANGE=zz:1)\n", 43},
               {"#import FILE=x)\n", 40}};
  for (const Case& c : cases) {
    run = Run(c.directive);
    EXPECT_EQ(run.first.raise_code, c.code) << c.directive << run.errors;
    // A rejected directive must fail before the import hook is called.
    EXPECT_TRUE(requests.empty()) << c.directive;
  }
}

TEST_F(ImportExport, BuildRecords) {
  device_test::CompileResult run = Run(
      "#export(FILE=lo.hex, HEX, EVEN, RANGE=0:0xFF, HEXCOMMENT=\"low half\")\n"
      "#export(FILE=hi.hex, HEX, ODD, OFFSET=0x10)\n");
  EXPECT_EQ(run.first.raise_code, STATUS_NO_ERROR) << run.errors;
  const auto& records = BUILD_RECORDS().records;
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].output_file, "lo.hex");
  EXPECT_EQ(records[0].kind, 0);
  // EVEN clears odd and ODD clears even, so each record selects one half.
  EXPECT_EQ(records[0].odd, 0);
  EXPECT_EQ(records[0].upper_bound, 0xFFu);
  EXPECT_EQ(records[0].extra_comment, "low half");
  EXPECT_EQ(records[1].output_file, "hi.hex");
  EXPECT_EQ(records[1].even, 0);
  EXPECT_EQ(records[1].word_offset, 0x10u);
  // The HEXCOMMENT of the first export must not carry over to the second.
  EXPECT_EQ(records[1].extra_comment, "");

  std::string many;
  for (int i = 0; i < 11; ++i) many += "#export(FILE=u" + std::to_string(i) + ".o)\n";
  run = Run(many);
  // The export past the limit raises 121, and the records already taken stay in the table.
  EXPECT_EQ(run.first.raise_code, 121) << run.errors;
  EXPECT_EQ(BUILD_RECORDS().records.size(), kMaxBuildRecords);
  run = Run("#export(FILE=a.o)\n#export(FILE=b.hex, HEX)\n");
  EXPECT_EQ(run.first.raise_code, 121) << run.errors;  // every build of one kind
  run = Run("#export(EXCEPT=f)\n#export(FILE=c.o, ONLY=g)\n");
  EXPECT_EQ(run.first.raise_code, 121) << run.errors;  // the copy keeps EXCEPT
}

}  // namespace
