/*
 * Gives each front-end test a temporary folder of source files and one call that compiles a file
 * from it. RunCompile starts a compile, pulls tokens until the end of the file, records and spells
 * each one, then ends the source, finishes the diagnostics and reads back the error file. The
 * compiler keeps its state in globals, so one compile has to be finished before the next begins.
 * The tree must outlive the run, because the error file is read from it.
 */
#pragma once
// Helpers of the compiler front-end tests: a temporary file tree and a
// compile run that collects the token stream and the error file.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/kx_read.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_read_files.h"
#include "frontend/kx_read_macros.h"
#include "frontend/kx_read_source.h"
#include "frontend/kx_read_tokens.h"

namespace lusk_test {

class TempTree {
 public:
  TempTree() {
    // A writable array, because mkdtemp puts the chosen name in place of the X characters.
    char pattern[] = "/tmp/lusk_frontend_XXXXXX";
    root_ = mkdtemp(pattern);
  }
  ~TempTree() {
    std::error_code ec;
    // Full rights are given back to the root first, or its entries could not be removed. The calls
    // take an error code so that the destructor cannot throw.
    std::filesystem::permissions(root_, std::filesystem::perms::all, ec);
    std::filesystem::remove_all(root_, ec);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  std::string Path(const std::string& rel) const { return root_ + "/" + rel; }
  std::string Write(const std::string& rel, const std::string& content) const {
    const std::string path = Path(rel);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  const std::string& root() const { return root_; }

 private:
  std::string root_;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream s;
  s << file.rdbuf();
  return s.str();
}

struct TokenRecord {
  uint8_t code = 0;
  uint32_t value = 0;
  uint16_t line = 0;
  uint8_t file = 0;
};

// What one compile left behind, copied out so that it stays usable after the next compile.
struct CompileRun {
  uint8_t status = 0;
  std::vector<TokenRecord> tokens;
  std::string text;  // the tokens spelled out, one blank between them
  std::string errors;
  std::string summary;
  lusk::FIRST_ERROR first_error;
};

inline std::string Spell(const TokenRecord& t, const std::string& literal) {
  using namespace lusk;
  if (t.code == kTokIdentifier) return IdName(int(t.value));
  if (t.code == kTokInteger) return std::to_string(t.value);
  if (t.code == kTokString) return "\"" + literal + "\"";
  // The codes from 54 to 99 are the operators. Other codes without a branch of their own appear as
  // their number, such as <12> for int.
  if (t.code >= 54 && t.code <= 99) return OperatorSpelling(t.code);
  if (t.code == kTokError) return "?" + std::to_string(t.value);
  std::string name;
  TOKEN_NAME(t.code, name);
  return "<" + std::to_string(t.code) + ">";
}

// Compiles `main_path` (with extension) as far as the front end goes: all
// tokens are pulled, the source is ended and the diagnostics finished.
inline CompileRun RunCompile(const std::string& main_path, uint16_t format = 2, const std::string& defines = "",
                             size_t max_tokens = 200000) {
  using namespace lusk;
  CompileRun run;
  const size_t dot = main_path.find_last_of('.');
  run.status = BEGIN_COMPILE(main_path.substr(0, dot), main_path.substr(dot + 1), defines, true, "LST", "",
                             format, "");
  if (run.status == STATUS_NO_ERROR) {
    for (size_t i = 0; i < max_tokens; ++i) {
      uint8_t code, status;
      uint32_t value;
      ADVANCE_TOKEN(code, value, status);
      if (code == kTokEndOfFile) break;
      // These carry nothing to record and are left out, so token indices in the tests do not count
      // them.
      if (code == kTokNothing) continue;
      TokenRecord t{code, value, PREV_TOKEN_POS().line, CurrentFileNumber()};
      std::string literal;
      // Position and literal are fetched at once, since they describe the token just read.
      GET_STRING_LITERAL(literal);
      if (!run.text.empty()) run.text += ' ';
      run.text += Spell(t, literal);
      run.tokens.push_back(t);
    }
  } else {
    // A start that fails is reported as a diagnostic, so it reaches the error file like other
    // errors. The closing calls below run in this case too.
    REPORT_DIAGNOSTIC(run.status, 0);
  }
  END_OF_SOURCE();
  FINISH_DIAGNOSTICS(run.summary);
  GET_FIRST_ERROR(run.first_error);
  run.errors = ReadFile(SourceBaseName() + ".err");
  return run;
}

}  // namespace lusk_test
