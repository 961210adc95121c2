#pragma once
// Helpers of the device and declaration tests: a private copy of the built
// device database, and a compile run over a source text that reads its
// declarations the way the compiler's top-level loop does.
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "declaration_rest.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_chips_device.h"
#include "frontend/kx_ids.h"
#include "frontend/kx_ids_decl.h"
#include "frontend/kx_int.h"
#include "frontend/kx_read.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_read_macros.h"
#include "frontend/kx_read_tokens.h"
#include "kx_chipr.h"

namespace device_test {

inline const std::string kDatabase = SUITE_ROOT_DIR "/devices4.dat";

class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/lusk_device_XXXXXX";
    root_ = mkdtemp(pattern);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string Path(const std::string& rel) const { return root_ + "/" + rel; }
  std::string Write(const std::string& rel, const std::string& text) const {
    std::ofstream(Path(rel), std::ios::binary) << text;
    return Path(rel);
  }

 private:
  std::string root_;
};

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Installs the modules under test and names the built database.
inline void Install(const std::string& database = kDatabase) {
  lusk::InstallDeviceModel();
  lusk::InstallDeviceDirective();
  kx::SetDeviceFile(database);
}

// A copy of the built database that a test may change.
class DatabaseCopy {
 public:
  DatabaseCopy() {
    path_ = dir_.Path("devices4.dat");
    std::filesystem::copy_file(kDatabase, path_);
    kx::SetDeviceFile(path_);
  }
  ~DatabaseCopy() { kx::SetDeviceFile(kDatabase); }
  const std::string& path() const { return path_; }
  // Changes the stored record of a part in the copy (made the device file
  // again, whatever a set-up named since).
  template <typename Change>
  void ChangePart(const std::string& name, Change change) {
    kx::SetDeviceFile(path_);
    kx::TDeviceFileRecord record;
    kx::RecordPos pos = 0;
    if (!kx::FindDeviceRecord(name, record, &pos)) throw std::runtime_error("no part " + name);
    kx::TChipRecord chip(record);
    change(chip);
    kx::RewriteDeviceRecord(pos, name, 'C', chip);
  }

 private:
  TempDir dir_;
  std::string path_;
};

inline void SetField(kx::TChipRecord& chip, const char* label, uint32_t value) {
  const kx::ChipField* f = kx::FindChipField(label);
  if (!f) throw std::runtime_error(std::string("no field ") + label);
  if (f->width == 1) chip.SetU8(f->offset, uint8_t(value));
  else if (f->width == 2) chip.SetU16(f->offset, uint16_t(value));
  else chip.SetU32(f->offset, value);
}

struct CompileResult {
  std::string errors;  // the error file
  std::string summary;
  std::string dump;  // the symbol table dump
  lusk::FIRST_ERROR first;
};

inline uint8_t Take() {
  uint8_t code, status;
  uint32_t value;
  lusk::ADVANCE_TOKEN(code, value, status);
  return code;
}

// Skips to the end of the statement; a ";" followed by "}" ends a member
// inside a structure body, so the skipping goes on past the "}".
inline void SkipStatement() {
  using namespace lusk;
  for (;;) {
    while (CURRENT_TOKEN() != kTokEndOfFile && CURRENT_TOKEN() != kOpSemicolon && CURRENT_TOKEN() != kOpRBrace) Take();
    if (CURRENT_TOKEN() == kTokEndOfFile) return;
    const bool brace = CURRENT_TOKEN() == kOpRBrace;
    Take();
    if (!brace && CURRENT_TOKEN() != kOpRBrace) return;
  }
}

// "#byte NAME = address", "#bit NAME = address" and the like.
inline void LocatedStatement(uint8_t size_kind) {
  using namespace lusk;
  uint8_t status = STATUS_NO_ERROR;
  if (CURRENT_TOKEN() != kTokIdentifier) return SkipStatement();
  const uint16_t name = uint16_t(CURRENT_TOKEN_VALUE());
  Take();
  if (CURRENT_TOKEN() == kOpAssign) Take();
  uint16_t target = 0;
  uint32_t address = 0;
  if (CURRENT_TOKEN() == kTokIdentifier) {
    target = uint16_t(CURRENT_TOKEN_VALUE());
    Take();
  } else if (CURRENT_TOKEN() == kTokInteger) {
    address = CURRENT_TOKEN_VALUE();
    Take();
  }
  DECLARE_LOCATED_VARIABLE(size_kind, name, target, status, address);
  if (status != STATUS_NO_ERROR) REPORT_DIAGNOSTIC(status, kPosToken);
}

// One storage word of the declarations ParseDeclarations reads: adds it to
// the attributes and says whether it was one.
inline bool StorageWord(uint32_t& attributes) {
  using namespace lusk;
  switch (CURRENT_TOKEN()) {
    case kTokStatic: attributes |= Attr(kAttrStatic); return true;
    case kTokExtern: attributes |= Attr(kAttrExtern); return true;
    case kTokVolatile: attributes |= Attr(kAttrVol); return true;
    case kTokRegister: attributes |= Attr(kAttrRegister); return true;
    case kTokAuto: return true;
    default: return false;
  }
}

// The declarations of a source the way the top-level loop reads them:
// #byte and the like, TYPEDEF, the storage words `storage_word` takes, the
// type and the declarators; every status is reported and the statement
// skipped.
inline void ParseDeclarations(const std::function<bool(uint32_t&)>& storage_word = StorageWord) {
  using namespace lusk;
  while (CURRENT_TOKEN() != kTokEndOfFile) {
    if (CURRENT_TOKEN() == kTokLocated) {
      const uint8_t size_kind = uint8_t(CURRENT_TOKEN_VALUE());
      Take();
      LocatedStatement(size_kind);
      continue;
    }
    uint32_t attributes = 0;
    bool is_typedef = false;
    for (;; Take()) {
      if (CURRENT_TOKEN() == kTokTypedef) is_typedef = true;
      else if (!storage_word(attributes)) break;
    }
    decl_test::DeclareAfterStorageWords(attributes, is_typedef, SkipStatement);
  }
}

// Ends a test compile: the end of the source, the diagnostics summary
// (returned), the first error and the error file's text.
inline std::string FinishCompile(lusk::FIRST_ERROR& first, std::string& errors) {
  using namespace lusk;
  END_OF_SOURCE();
  std::string summary;
  FINISH_DIAGNOSTICS(summary);
  GET_FIRST_ERROR(first);
  errors = ReadText(SourceBaseName() + ".err");
  return summary;
}

// Compiles a source text as far as declarations go.
inline CompileResult Compile(const std::string& source, const std::string& request_options = "") {
  using namespace lusk;
  TempDir dir;
  const std::string path = dir.Write("t.c", source);
  CompileResult run;
  const uint8_t status =
      BEGIN_COMPILE(path.substr(0, path.size() - 2), "c", "", false, "LST", "", 0xC002, request_options);
  if (status == STATUS_NO_ERROR) {
    INIT_SYMBOL_TABLE();
    Take();
    try {
      ParseDeclarations();
    } catch (const Ecerror& e) {
      SET_ERROR_DETAIL(e.what());
      REPORT_DIAGNOSTIC(e.raise_code, kPosToken);
    }
  }
  std::ostringstream dump;
  DUMP_SYMBOL_TABLE(dump);
  run.dump = dump.str();
  run.summary = FinishCompile(run.first, run.errors);
  return run;
}

}  // namespace device_test
