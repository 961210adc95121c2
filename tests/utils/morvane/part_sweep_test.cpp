// Every field of a 12-bit part's record at 0, at 255 and at a neighbour of
// its value, entered through the editor's grid and saved by the editor (a
// field the editor does not show for the part is changed in the file, as a
// hand edit would), then a program compiled by Vixc against the saved
// database. Each change ends one of four ways: the editor refuses the entry,
// the editor's save or Vixc refuses the database naming the part, the
// program's words equal those of the intact part, or the program runs in
// gpsim as it must (its sum, its driven pin, its oscillator calibration).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <optional>

#include "morvane_fixture.h"
#include "pic12_compile.h"
#include "pic12_gpsim.h"
#include "run_tool.h"

namespace morvanetest {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPart = "PIC12F509";

// The sum lands in `sum`, the pin's level as read back in `level`.
constexpr const char* kProgram = R"(#include <12F509.h>
#fuses INTRC, NOWDT, NOMCLR, NOPROTECT
#id 0x1234
int8 table[6];
int8 sum, level;
void main() {
  int8 i;
  for (i = 0; i < 6; ++i) table[i] = i * 7 + 3;
  sum = 0;
  for (i = 0; i < 6; ++i) sum += table[i];
  output_high(PIN_B0);
  level = input_state(PIN_B0);
  while (TRUE) ;
}
)";
constexpr uint8_t kSum = 123;
constexpr uint8_t kCalibration = 0x5C;  // the factory value in the reset word

// One byte field of the record to sweep: a labelled field, a port mask, a
// byte of the packed register map or of the RAM map.
struct Field {
  std::string name;
  size_t offset;
  unsigned width;
};

std::vector<Field> SweptFields(const kx::TChipRecord& part) {
  std::vector<Field> fields;
  for (const kx::ChipField& f : kx::ChipFields())
    if (f.width != 33) fields.push_back({f.label, f.offset, f.width});
  for (size_t k = 0; k < mv::kPortPositions.size(); ++k)
    fields.push_back({std::string("port ") + mv::kPortLetters[k], kx::chip::kPortMasks + mv::kPortPositions[k], 1});
  // The packed register map up to and with its closing 0 byte.
  for (size_t k = 0; k < kx::chip::kRegisterMapSize; ++k) {
    fields.push_back({"register map byte " + std::to_string(k), kx::chip::kRegisterMap + k, 1});
    if (part.U8(kx::chip::kRegisterMap + k) == 0) break;
  }
  // The RAM map of the part's banks and of the banks above them.
  for (unsigned a = 0; a < 0x80; ++a)
    fields.push_back({"RAM map byte " + std::to_string(a), kx::chip::kRamMap + a, 1});
  return fields;
}

uint32_t ReadField(const kx::TChipRecord& r, const Field& f) {
  uint32_t v = 0;
  for (unsigned i = 0; i < f.width; ++i) v |= uint32_t(r.U8(f.offset + i)) << (8 * i);
  return v;
}

// The three values a field is swept over, one test each.
enum class Sweep { Zero, Full, Neighbour };

// The field's value in that sweep: 0, 255, or one beside its own (one below
// at the top of the field); nothing where that is the value it holds.
std::optional<uint32_t> SweptValue(Sweep sweep, uint32_t value, unsigned width) {
  const uint64_t top = (uint64_t(1) << (8 * width)) - 1;
  const uint32_t swept = sweep == Sweep::Zero ? 0 : sweep == Sweep::Full ? 255 : uint32_t(value < top ? value + 1 : value - 1);
  return swept == value ? std::nullopt : std::optional(swept);
}

enum class Outcome { RefusedAtEntry, RefusedAtSave, RefusedByCompiler, Identical, RunsRight };

struct Figures {
  unsigned fields = 0, changes = 0, refusedAtEntry = 0, refusedAtSave = 0, refusedByCompiler = 0, identical = 0,
           runsRight = 0;
};

class PartSweep : public DatabaseTest, public ::testing::WithParamInterface<Sweep> {
 protected:
  PartSweep() {
    fs::copy_file(SUITE_ROOT_DIR "/Vixc", dir_ / "Vixc");
    fs::create_directory_symlink(SUITE_ROOT_DIR "/dll", dir_ / "dll");
    fs::create_directory_symlink(SUITE_ROOT_DIR "/Devices", dir_ / "Devices");
    intact_ = Bytes();
  }

  struct Built : pic12::CompiledProgram {
    int sum = -1, level = -1;  // the variables' RAM addresses from the symbol file
  };

  Built Compile() {
    Built built;
    const std::string source = work_.Write("prog.c", kProgram);
    for (const char* file : {"prog.hex", "prog.err"}) fs::remove(work_ / file);
    built.exitCode = testsupport::RunCaptured({dir_ / "Vixc", "+CC", source}, work_ / "prog.out");
    built.messages = testsupport::ReadFile(work_ / "prog.err");
    const std::string hex = testsupport::ReadFile(work_ / "prog.hex");
    std::string error;
    built.ok = !hex.empty() && pic12::ReadInhx8m(hex, built.words, error);
    std::istringstream sym(testsupport::ReadFile(work_ / "prog.sym"));
    for (std::string line; std::getline(sym, line);) {
      unsigned address = 0;
      char name[32] = "";
      if (std::sscanf(line.c_str(), "%x %31s", &address, name) != 2) continue;
      if (std::string_view(name) == "sum") built.sum = int(address);
      if (std::string_view(name) == "level") built.level = int(address);
    }
    return built;
  }

  // The grid row the editor shows the field in; -1 when it shows none.
  static int RowOf(mv::PartEditor& e, const Field& f) {
    const auto& rows = mv::Rows8Bit();
    for (size_t item = 0; item < e.grid().Items().size(); ++item) {
      const int binding = e.grid().Item(int(item)).binding;
      if (binding >= 0 && size_t(binding) < rows.size() && f.name == rows[size_t(binding)].field) return int(item);
    }
    return -1;
  }

  // Enters the value as the user would; false when the grid refuses it.
  static bool Enter(mv::PartEditor& e, int item, uint32_t value, std::string& error) {
    const mv::PartRow& row = mv::Rows8Bit()[size_t(e.grid().Item(item).binding)];
    switch (row.kind) {
      case mv::RowKind::Logical: return value <= 1 && e.grid().SetLogical(item, value == 1);
      case mv::RowKind::Inverted: return value <= 1 && e.grid().SetLogical(item, value == 0);
      case mv::RowKind::List:
      case mv::RowKind::PinChoice:
      case mv::RowKind::Icd: return e.grid().SetListIndex(item, int(value));
      case mv::RowKind::DataEe: return e.grid().SetShownText(item, std::to_string(value * 16), error);
      case mv::RowKind::Hex: {
        char text[16];
        std::snprintf(text, sizeof text, "%X", value);
        return e.grid().SetShownText(item, text, error);
      }
      case mv::RowKind::Pinout: return e.grid().SetShownText(item, std::string(1, char(value)), error);
      default: return e.grid().SetShownText(item, std::to_string(value), error);
    }
  }

  // The field changed through the editor where it shows it, else in the
  // file; the outcome, or a failure when a wrong program passed.
  std::optional<Outcome> Change(const Field& f, uint32_t value) {
    std::ofstream(db_, std::ios::binary | std::ios::trunc) << intact_;
    Open();
    mv::PartEditor* e = OpenPart(kPart);
    if (!e) {
      ADD_FAILURE() << "the editor does not open " << kPart;
      return std::nullopt;
    }
    const int item = RowOf(*e, f);
    std::string error;
    if (item >= 0) {
      if (!Enter(*e, item, value, error)) return Outcome::RefusedAtEntry;
      const size_t messages = dialogs_.log.size();
      if (!e->Save()) {
        EXPECT_GT(dialogs_.log.size(), messages);
        if (dialogs_.log.size() > messages) {
          EXPECT_NE(dialogs_.log.back().find(std::string("part ") + kPart), std::string::npos) << dialogs_.log.back();
        }
        return Outcome::RefusedAtSave;
      }
    } else {
      kx::TChipRecord r = Stored(kPart);
      for (unsigned i = 0; i < f.width; ++i) r.SetU8(f.offset + i, uint8_t(value >> (8 * i)));
      std::string bytes = intact_;
      const size_t at = size_t(e->Position()) * kx::kDeviceRecordSize;
      std::copy(r.bytes.begin(), r.bytes.end(), bytes.begin() + long(at));
      std::ofstream(db_, std::ios::binary | std::ios::trunc) << bytes;
    }
    const Built built = Compile();
    if (!built.ok) {
      const bool named = built.messages.find("is damaged: part " + std::string(kPart)) != std::string::npos;
      EXPECT_TRUE(named) << built.messages;
      return named ? std::optional(Outcome::RefusedByCompiler) : std::nullopt;
    }
    if (built.words == good_.words) return Outcome::Identical;
    return RunsRight(built) ? std::optional(Outcome::RunsRight) : std::nullopt;
  }

  // In gpsim: the configuration word unchanged, the factory calibration
  // loaded into OSCCAL, the sum right and the pin driven high.
  bool RunsRight(const Built& built) const {
    const pic12::Part& part = *pic12::FindPart(kPart);
    pic12::ProgramWords words = built.words;
    const auto config = words.find(0xFFF);
    if (config == words.end() || config->second != good_.words.at(0xFFF) || built.sum < 0 || built.level < 0)
      return false;
    words.erase(config);
    words[part.ResetAddress()] = uint16_t(0xC00 | kCalibration);
    const pic12::RunResult run = pic12::RunInGpsim(part, words, pic12::StopAt(0xFFFF, 3000));
    return run.ok && run.ram.size() > size_t(std::max(built.sum, built.level)) && run.ram[5] == kCalibration &&
           run.ram[size_t(built.sum)] == kSum && run.ram[size_t(built.level)] == 1;
  }

  testsupport::TempDir work_;
  std::string intact_;
  Built good_;
};

TEST_P(PartSweep, EveryFieldOfA12BitPartIsRefusedOrCompilesRight) {
  good_ = Compile();
  ASSERT_TRUE(good_.ok) << good_.messages;
  ASSERT_TRUE(good_.words.contains(0xFFF));
  ASSERT_TRUE(RunsRight(good_));
  Open();
  const kx::TChipRecord part = Stored(kPart);
  Figures figures;
  for (const Field& f : SweptFields(part)) {
    ++figures.fields;
    const std::optional<uint32_t> value = SweptValue(GetParam(), ReadField(part, f), f.width);
    if (!value) continue;
    SCOPED_TRACE(f.name + " = " + std::to_string(*value));
    ++figures.changes;
    const std::optional<Outcome> outcome = Change(f, *value);
    if (!outcome) {
      ADD_FAILURE() << "a wrong program with no error";
      continue;
    }
    switch (*outcome) {
      case Outcome::RefusedAtEntry: ++figures.refusedAtEntry; break;
      case Outcome::RefusedAtSave: ++figures.refusedAtSave; break;
      case Outcome::RefusedByCompiler: ++figures.refusedByCompiler; break;
      case Outcome::Identical: ++figures.identical; break;
      case Outcome::RunsRight:
        ++figures.runsRight;
        std::printf("runs right in gpsim: %s = %u\n", f.name.c_str(), *value);
        break;
    }
  }
  std::printf("fields %u, changes %u: refused at entry %u, at save %u, by Vixc %u; identical %u; run right %u\n",
              figures.fields, figures.changes, figures.refusedAtEntry, figures.refusedAtSave, figures.refusedByCompiler,
              figures.identical, figures.runsRight);
}

INSTANTIATE_TEST_SUITE_P(Values, PartSweep, ::testing::Values(Sweep::Zero, Sweep::Full, Sweep::Neighbour),
                         [](const auto& info) {
                           return std::string(info.param == Sweep::Zero   ? "Zero"
                                              : info.param == Sweep::Full ? "Full"
                                                                          : "Neighbour");
                         });

}  // namespace
}  // namespace morvanetest
