// The tools' readers on random and damaged input under AddressSanitizer:
// HEX texts, COD files, binary and decimal data, call trees and statistics,
// user tool commands, tool settings and MPLAB templates.
#include <gtest/gtest.h>

#include <random>

#include "coddump.h"
#include "compiler_reports.h"
#include "dasm_files.h"
#include "filetoc.h"
#include "gcal.h"
#include "hexedit_model.h"
#include "platform/ini_file.h"
#include "temp_dir.h"
#include "tool_handoffs.h"
#include "user_tools.h"

namespace {

// Random bytes, and random HEX-like lines made of record pieces.
std::string Noise(std::mt19937& rng, size_t size) {
  std::string s(size, '\0');
  for (char& c : s) c = char(rng());
  return s;
}
std::string HexLike(std::mt19937& rng) {
  static const char kPieces[] = "0123456789ABCDEFabcdef:\r\n;x 04";
  std::string s;
  const size_t length = rng() % 400;
  for (size_t i = 0; i < length; ++i) s += kPieces[rng() % (sizeof kPieces - 1)];
  return s;
}

TEST(ToolsFuzz, ReadersNeverReadPastTheirInput) {
  std::mt19937 rng(7979);
  for (int trial = 0; trial < 400; ++trial) {
    const std::string text = trial % 2 ? HexLike(rng) : Noise(rng, rng() % 1200);
    std::string error;
    tools::Image14 image;
    if (tools::LoadImage14(text, true, image, error)) tools::Listing14(image, {});
    tools::LoadImage14(text, false, image, error);
    std::map<uint32_t, uint16_t> words16;
    if (tools::LoadWords16(text, words16, error) && words16.size() < 4096) tools::Listing16(words16);
    std::map<uint32_t, uint32_t> words24;
    if (tools::LoadWords24(text, words24, error) && words24.size() < 4096) tools::Listing24(words24);
    for (int family : {-1, 1, 3, 6}) {
      tools::HexDocumentModel m(tools::LayoutOfFamily(family));
      if (m.Load(text, error)) {
        for (int r = 0; r <= m.RowCount(); ++r)
          for (int c = 0; c <= 9; ++c) m.CellText(r, c);
        m.SaveText(text);
      }
    }
    std::vector<uint32_t> values;
    for (auto format : {tools::InputFormat::Binary, tools::InputFormat::Hex, tools::InputFormat::Integers,
                        tools::InputFormat::Floats})
      tools::ReadInputValues(text, format, tools::ValueSize::Int16, 1, values, error);
    std::map<uint32_t, uint16_t> calibration;
    tools::ReadCalibrationWords(text, 0x3F0, 0x3FF, calibration, error);
    // Call trees and statistics, also behind a valid first line.
    tools::ParseCallTree(text);
    tools::ParseCallTree("\xC0\xC4" + text);
    tools::ParseStatistics(text);
    tools::ParseStatistics("ROM used: 1\n Segment x\n" + text);
  }
}

// Commands, settings and templates of garbage: refused or read as far as
// they go, never past their end.
TEST(ToolsFuzz, UserToolCommandsSettingsAndTemplates) {
  std::mt19937 rng(8787);
  testsupport::TempDir dir;
  const std::string shell = "/bin/sh";
  for (int trial = 0; trial < 200; ++trial) {
    const std::string text = trial % 2 ? HexLike(rng) : Noise(rng, rng() % 300);
    const std::string hex = dir.Write("p.hex", text);
    tools::UserTools tools;
    tools::ToolLaunch launch;
    std::string error;
    for (const std::string& command : {text, shell + " " + text, "\"" + shell + "\" %d %P %f" + text})
      tools.PlanToolCommand(text, command, {hex, dir / "p", text, dir.path()}, launch, error);
    tools::DecodeToolCommand(tools::EncodeToolCommand(text));
    tools::ExpandMcpLine(text, text, "c", text, {"PIC16F877A", 0x0ABC, 'M'});
    plat::IniFile ini(dir.Write("tesk.ini", "[usertools]\ntitle1=" + text + "\n" + text));
    tools.LoadUserTools(ini, "/none/icd", "/none/BREVAN");
  }
}

TEST(ToolsFuzz, CodFilesOfRandomBlocks) {
  std::mt19937 rng(1979);
  for (int trial = 0; trial < 60; ++trial) {
    std::string cod = Noise(rng, 512 * (1 + rng() % 4) - (trial % 3 ? 0 : rng() % 500));
    // Tables in the file now and then, so their records are walked.
    if (cod.size() > 470)
      for (size_t at : {426u, 430u, 434u, 443u, 447u, 462u})
        if (rng() % 2) cod[at] = char(rng() % 4), cod[at + 1] = 0, cod[at + 2] = char(rng() % 4), cod[at + 3] = 0;
    tools::CodDumpText(cod, "", Noise(rng, 300), trial % 2, trial % 4 == 0);
  }
}

}  // namespace
