#include "driver/kx_driver_link.h"

#include <string>

#include "backend/kx_ins_hex.h"
#include "backend/kx_prc_emit.h"
#include "base/kx_base_services.h"
#include "base/kx_base_state.h"
#include "driver/kx_driver_compile.h"
#include "driver/kx_driver_steps.h"
#include "driver/kx_driver_units.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_read_files.h"
#include "frontend/kx_read_image_export.h"
#include "output/kx_out_debug.h"
#include "output/kx_out_list.h"
#include "output/kx_out_project.h"
#include "output/kx_out_sym.h"
#include "output/kx_out_tree.h"
#include "platform/paths.h"

namespace lusk {

namespace {

bool NoError() { return DIAGNOSTIC_COUNT(1) == 0; }

std::string Writing(const std::string& name) { return "     Writing " + name; }

std::string WithoutExtension(const std::string& path) {
  const size_t dot = path.find_last_of('.');
  const size_t slash = path.find_last_of("/\\");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
  return path.substr(0, dot);
}

// Runs one link step under its phase letter when its condition holds; an
// error it returns is reported and stops the steps that need an error-free
// compile.
void Step(LinkPhase phase, bool runs) {
  Driver().link_phase = phase;
  if (!runs) return;
  uint8_t status = STATUS_NO_ERROR;
  RunLinkStep(phase, status);
  if (status != STATUS_NO_ERROR) REPORT_DIAGNOSTIC(status, kPosToken);
}

// Output names of #export are relative to the project folder, which is no
// longer the working folder when the files are written.
std::string InProjectFolder(const std::string& name) {
  if (name.empty() || plat::IsAbsolutePath(name) || ProjectDirectory().empty()) return name;
  return plat::JoinPath(ProjectDirectory(), name);
}

// The program file of build record `number` (from 1); the first record's
// default name comes from the source path, relative to the caller's folder.
void WriteProgramFile(uint16_t number, const std::string& name, uint16_t format) {
  const std::vector<BUILD_CONTROL_RECORD>& records = BUILD_RECORDS().records;
  if (number == 0 || number > records.size()) return;
  const BUILD_CONTROL_RECORD& r = records[number - 1];
  const std::string file = r.output_file.empty() ? name : InProjectFolder(r.output_file);
  if (file.empty()) return;
  WRITE_PROGRAM_FILE(file, uint8_t(format), r.lower_bound, r.extra_comment, r.even, r.odd, r.word_offset,
                     r.upper_bound);
}

void WriteListFile(const std::string& path, const std::string& symbol_path, uint8_t format) {
  std::string version, family;
  COMPILER_VERSION(version);
  FAMILY_NAME(COMPILER_FAMILY(), family);
  WRITE_LIST_FILE(path, symbol_path, format, version, family);
}

void WriteUnitObject() {
  const BUILD_CONTROL_RECORD& r = CURRENT_BUILD_RECORD();
  const std::string& file = r.output_file.empty() ? BUILD_RECORDS().records[0].output_file : r.output_file;
  WRITE_UNIT_OBJECT(InProjectFolder(file), r.selection, r.names);
}

// The steps up to the placed code. RAM that wide values' extra scratch
// bytes leave too small, and a narrow area whose save bytes the code has
// used twice over, ask for a compile with the other area; so does RAM too
// small for the narrow area as well, so that the error and the symbol file
// describe the full one.
void StepsToPlacedCode() {
  try {
    Step(kLinkCallTree, true);
    for (LinkPhase phase : {kLinkLocalRam, kLinkOverlays, kLinkImportedRam, kLinkStartup}) Step(phase, NoError());
  } catch (const Ecerror& e) {
    const bool narrow = SCRATCH_TRIAL() == ScratchTrial::Narrow;
    if (e.raise_code == kNotEnoughRam && (narrow || NARROW_SCRATCH_MAY_SERVE())) throw RecompileWithOtherScratch{};
    throw;
  }
  Step(kLinkDebugLog, Driver().debug_log_on);
  Step(kLinkRomAllocation, NoError());
  if (SCRATCH_TRIAL() == ScratchTrial::Narrow && SAVE_BYTES_SERVED_TWO_USES()) throw RecompileWithOtherScratch{};
}

void WriteSymbolFile() {
  CompileContext& c = Compile();
  Driver().link_phase = kLinkSymbolFile;
  const bool wanted = !(c.option_bits & kOptSymbolsOnlyWithCod) || c.debug_file_type == 1 || c.debug_file_type == 3;
  if (!(NoError() || DIAGNOSTIC_COUNT(3) != 0) || !wanted) return;
  SEND_PROGRESS(1, Writing(SourceFileName(".sym")), 90);
  WRITE_SYMBOL_FILE(c.output_base + ".sym", c.debug_file_type == 2);
  c.symbol_file_written = true;
}

void WriteProgramFiles(const std::string& program_file) {
  CompileContext& c = Compile();
  Driver().link_phase = kLinkProgramFiles;
  if (!NoError() || c.program_file_format == 255) return;
  SEND_PROGRESS(1, Writing(plat::NameOf(program_file)), 80);
  const uint16_t records = uint16_t(BUILD_RECORDS().index);
  for (uint16_t r = 1; r <= records; ++r)
    WriteProgramFile(r, r == 1 ? program_file : std::string(), c.program_file_format);
}

void WriteLaterFiles() {
  CompileContext& c = Compile();
  const std::string base_name = plat::NameOf(c.output_base);
  Driver().link_phase = kLinkListFile;
  const uint8_t type = c.debug_file_type;
  if (NoError() && c.list_format != 255) {
    SEND_PROGRESS(1, Writing(SourceFileName(".lst")), 93);
    WriteListFile(c.output_base + ".lst", c.output_base + ".sym", uint8_t(c.list_format));
  } else if (NoError() && type != 0) {
    // The debug files take their lines from the listing pass, file or not.
    WriteListFile("", c.output_base + ".sym", 0);
  }
  Driver().link_phase = kLinkDebugFile;
  if (NoError() && (type == 1 || type == 3 || type == 4)) {
    if (type == 4) SEND_PROGRESS(1, Writing(base_name + ".cof"), 99);
    else SEND_PROGRESS(1, Writing(base_name + ".cod"), 98);
    WRITE_DEBUG_FILE(c.output_base, c.extension, type);
  }
  Driver().link_phase = kLinkProjectFile;
  if (NoError() && !(c.option_bits & kOptNoProjectFile)) {
    SEND_PROGRESS(1, Writing(SourceFileName(".pjt")), 96);
    WRITE_PROJECT_FILE(c.output_base, c.extension);
  }
  Driver().link_phase = kLinkMapFile;
  if (NoError() && type == 2) {
    SEND_PROGRESS(1, Writing(base_name + ".map"), 97);
    WRITE_DEBUG_FILE(c.output_base, c.extension, 2);
  }
}

}  // namespace

void LINK_AND_WRITE() {
  CompileContext& c = Compile();
  const std::string program_file =
      c.base_path + "." + (c.program_file_format == 2 ? c.output_spec : std::string("hex"));
  c.output_base = WithoutExtension(program_file);
  // The program file of an earlier compile would claim that this one
  // succeeded when a link step fails: it goes with the new outputs.
  if (c.program_file_format != 255) REMOVE_WITH_OUTPUT_SET(program_file);
  SEND_PROGRESS(1, "     Linking", 70);
  try {
    StepsToPlacedCode();
    for (LinkPhase phase : {kLinkObjectCode, kLinkObjectSymbols, kLinkLabels, kLinkImage}) Step(phase, NoError());
    WriteProgramFiles(program_file);
  } catch (const RecompileWithOtherScratch&) {
    throw;
  } catch (...) {
    const LinkPhase failed_step = Driver().link_phase;
    WriteSymbolFile();
    Driver().link_phase = failed_step;
    throw;
  }
  WriteSymbolFile();
  WriteLaterFiles();
}

void WRITE_BUILD_OUTPUT() {
  CompileContext& c = Compile();
  try {
    switch (CURRENT_BUILD_RECORD().kind) {
      case 1:
        SEND_PROGRESS(1, Writing(SourceFileName(".o")), 94);
        WriteUnitObject();
        break;
      case 2: SEND_PROGRESS(1, Writing(SourceFileName(".cof")), 99); throw Ecerror(kLinkerFunctionNotAvailable, "");
      default: LINK_AND_WRITE();
    }
  } catch (const Ecerror& e) {
    SET_ERROR_DETAIL(e.what());
    c.status = REPORT_DIAGNOSTIC(e.raise_code, kPosToken);
  } catch (const std::exception& e) {
    SET_ERROR_DETAIL(std::string("* ") + e.what());
    REPORT_DIAGNOSTIC(kMoreInfo, kPosToken);
    SET_ERROR_DETAIL(std::string("OUTPUT FILE ") + char(Driver().link_phase));
    c.status = REPORT_DIAGNOSTIC(kInternalError, kPosToken);
  }
}

void WRITE_AFTER_OUTPUT() {
  CompileContext& c = Compile();
  const bool symbols_wanted =
      !(c.option_bits & kOptSymbolsOnlyWithCod) || c.debug_file_type == 1 || c.debug_file_type == 3;
  if (c.unit_build) {
    if ((NoError() || DIAGNOSTIC_COUNT(3) != 0) && symbols_wanted) {
      SEND_PROGRESS(1, Writing(c.base_path + ".osym"), 90);
      WRITE_UNIT_SYMBOL_FILE(c.base_path + ".osym");
      c.output_base = c.base_path;
      c.symbol_file_written = true;
    }
    return;
  }
  if ((c.option_bits & kOptTreeFile) && (NoError() || DIAGNOSTIC_COUNT(4) != 0)) {
    SEND_PROGRESS(1, Writing(SourceFileName(".TRE")), 91);
    WRITE_TREE_OR_STATISTICS(c.base_path + ".TRE");
  }
  if ((c.option_bits & kOptStatisticsFile) && NoError()) {
    SEND_PROGRESS(1, Writing(SourceFileName(".STA")), 92);
    WRITE_TREE_OR_STATISTICS(c.base_path + ".STA");
  }
}

}  // namespace lusk
