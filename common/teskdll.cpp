/*
 * Loads compiler libraries one at a time and keeps the open library, its entry points and its
 * index in one shared state. Selecting an index closes the previous library, checks and opens the
 * new file, then binds its functions and reads its version. The pointers are cleared whenever the
 * library is closed, so none is left pointing into unloaded code. The outcome is recorded in the
 * library's table entry, which callers read after selecting.
 */
#include "teskdll.h"

#include <cstring>

#include "kx_dirs.h"
#include "platform/datetime.h"
#include "platform/dynlib.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace kx {

namespace {

std::array<TCompilerLibraryInfo, kCompilerLibraryCount> MakeTable() {
  std::array<TCompilerLibraryInfo, kCompilerLibraryCount> table;
  // The order of the codes fixes the index by which callers select a library.
  const char* codes[] = {"LUSK", "DURN", "KESH", "YELM", "QUIST", "JASK"};
  for (int i = 0; i < kCompilerLibraryCount; ++i) table[i].code = codes[i];
  return table;
}

struct LoaderState {
  std::array<TCompilerLibraryInfo, kCompilerLibraryCount> table = MakeTable();
  int loaded = kNoCompilerLibrary;
  plat::DynamicLibrary library;
  CompileFunction compile = nullptr;
  GetVersion32Function getVersion = nullptr;
  AbortCompileFunction abort = nullptr;
  ~LoaderState() { library.Close(); }
};

LoaderState& L() {
  // Built on first use, so it is ready even for a caller that runs during static initialisation;
  // its destructor closes the library at exit.
  static LoaderState state;
  return state;
}

// The message is passed by value because callers build it from the library's path and error, and
// the library is closed here.
void MarkFailed(TCompilerLibraryInfo& entry, uint8_t code, std::string message) {
  LoaderState& s = L();
  s.library.Close();
  s.compile = nullptr;
  s.getVersion = nullptr;
  s.abort = nullptr;
  s.loaded = kNoCompilerLibrary;
  entry.status = 1;
  entry.errorCode = code;
  entry.message = std::move(message);
}

}  // namespace

std::array<TCompilerLibraryInfo, kCompilerLibraryCount>& CompilerTable() { return L().table; }
int LoadedCompilerIndex() { return L().loaded; }
CompileFunction CompileEntry() { return L().compile; }
GetVersion32Function GetVersion32Entry() { return L().getVersion; }
AbortCompileFunction AbortCompileEntry() { return L().abort; }

std::string CompilerLibraryPath(const std::string& code) { return GetDllDir() + plat::LowerCase(code) + ".so"; }

void UnloadCompilerLibrary() {
  LoaderState& s = L();
  s.library.Close();
  s.compile = nullptr;
  s.getVersion = nullptr;
  s.abort = nullptr;
  s.loaded = kNoCompilerLibrary;
}

void SelectCompilerLibrary(int index) {
  LoaderState& s = L();
  if (index < 0 || index >= kCompilerLibraryCount) {
    // Any index outside the table, kNoCompilerLibrary included, simply unloads.
    UnloadCompilerLibrary();
    return;
  }
  if (index == s.loaded) {
    // The library is already open, so binding again only refreshes the entry's version, date and
    // status.
    BindCompilerLibrary(index);
    return;
  }
  // Unloading comes before the file checks, so a failed selection leaves no library loaded, not
  // the previous one.
  UnloadCompilerLibrary();
  TCompilerLibraryInfo& entry = s.table[index];
  std::string path = CompilerLibraryPath(entry.code);
  if (!plat::FileExists(path)) {
    MarkFailed(entry, 6, plat::NameOf(path) + " not found");
    return;
  }
  if (!s.library.Open(path)) {
    MarkFailed(entry, 5, "Can not open " + path);
    return;
  }
  BindCompilerLibrary(index);
}

// Expects a valid table index and an opened library, which SelectCompilerLibrary provides; the
// index is not checked here.
void BindCompilerLibrary(int index) {
  LoaderState& s = L();
  TCompilerLibraryInfo& entry = s.table[index];
  auto compile = s.library.Bind<CompileFunction>("COMPILE");
  // GET_VERSION32 is looked up only once COMPILE is found, so a missing COMPILE ends the lookups
  // there.
  auto getVersion = compile ? s.library.Bind<GetVersion32Function>("GET_VERSION32") : nullptr;
  if (!compile || !getVersion) {
    // A library without the entry points is not a compiler: never call it.
    MarkFailed(entry, 5, "Can not open " + s.library.Path() + ": " + s.library.Error());
    return;
  }
  s.compile = compile;
  s.getVersion = getVersion;
  // A null result is accepted here, so callers must test AbortCompileEntry before using it.
  s.abort = s.library.Bind<AbortCompileFunction>("ABORT_COMPILE");
  s.loaded = index;
  entry.status = 0;
  entry.errorCode = 0;
  entry.message.clear();

  // The library may write 101 characters; a generous buffer keeps one that
  // writes more from overrunning it, and the text is cut at 101.
  std::array<char, 4096> buffer{};
  getVersion(buffer.data());
  // Guarantees a terminator even if the library filled the whole buffer.
  buffer.back() = 0;
  std::string text(buffer.data(), strnlen(buffer.data(), 101));
  size_t semi = text.find(';');
  // Without a ';' the whole text is the version and the library file's own time serves as its
  // date, or 0 if that is unknown.
  if (semi == std::string::npos) {
    entry.version = text;
    auto t = plat::FileModificationTime(s.library.Path());
    entry.date = t ? plat::DateTimeFromUnix(*t) : 0;
    return;
  }
  entry.version = text.substr(0, semi);
  // For "5.10;" followed by a date, the version is "5.10" and at most 12 characters after the ';'
  // are parsed.
  std::string dateText = text.substr(semi + 1, 12);
  auto date = plat::ParseMonthDayYear(dateText);
  if (!date) {
    entry.date = 0;
    // The library stays loaded and bound after a bad date: status is 1, but errorCode remains 0
    // and LoadedCompilerIndex still gives this index.
    entry.status = 1;
    entry.message = "'" + dateText + "' is not a valid date";
    return;
  }
  entry.date = *date;
}

}  // namespace kx
