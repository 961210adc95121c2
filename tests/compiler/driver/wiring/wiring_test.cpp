// After WireCompilerParts, every hook of every hook table has been replaced
// by the part that serves it, apart from the few listed below. The test
// finds the hooks itself: each table's members are reached through a
// structured binding (aggregate_fields.h) and named from the table's
// declaration in its header, so a hook added to a table is checked without
// a line here. The check compares each hook's callable with the default
// that Reset...Links puts back: every default is a lambda of its own type
// (or empty), so the same type (and, for a plain function, the same
// function) is an unfilled hook.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "aggregate_fields.h"
#include "backend/kx_cg_links.h"
#include "driver/kx_driver_wiring.h"
#include "expr/kx_expr_links.h"
#include "frontend/kx_chips_links.h"
#include "frontend/kx_func_links.h"
#include "frontend/kx_ids_init.h"
#include "frontend/kx_ids_inits.h"
#include "frontend/kx_ids_links.h"
#include "frontend/kx_ids_ram.h"
#include "frontend/kx_ids_records.h"
#include "frontend/kx_read_image.h"
#include "frontend/kx_read_image_export.h"
#include "frontend/kx_read_image_other.h"
#include "frontend/kx_read_links.h"
#include "gen/kx_gen_links.h"
#include "optimize/kx_const_prop.h"

namespace lusk {
namespace {

// Hooks that keep their "not available in this build" defaults, each with
// the part that will fill it. Shrink this list as those parts arrive.
const std::set<std::string> kFilledLater = {};

// Hooks whose default is what this build does, and stays.
const std::set<std::string> kDefaultServes = {
    // Empty by design: without it the initialiser reader takes 0 or a
    // function name itself.
    "InitializerLinks::parse_function_pointer_constant",
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The member names of `struct table {...}` in the header, in their order:
// the body without comments, split at the semicolons outside brackets, each
// member's name the last word before its initialiser.
std::vector<std::string> DeclaredMembers(const std::string& header, const std::string& table) {
  const std::string text = std::regex_replace(ReadFile(COMPILER_DIR "/" + header), std::regex("//[^\n]*"), "");
  const size_t start = text.find("struct " + table + " {");
  if (start == std::string::npos) return {};
  std::vector<std::string> members;
  std::string member;
  int depth = 0;
  for (size_t i = text.find('{', start) + 1; i < text.size() && depth >= 0; ++i) {
    const char c = text[i];
    depth += (c == '{' || c == '(' || c == '[') - (c == '}' || c == ')' || c == ']');
    if (depth == 0 && c == ';') {
      const std::string declaration = member.substr(0, member.find_first_of("={"));
      std::smatch name;
      if (std::regex_search(declaration, name, std::regex(R"((\w+)\s*$)"))) members.push_back(name[1]);
      member.clear();
    } else if (depth >= 0) {
      member += c;
    }
  }
  return members;
}

template <typename Result, typename... Args>
bool SameCallable(const std::function<Result(Args...)>& a, const std::function<Result(Args...)>& b) {
  if (!a || !b) return !a && !b;
  if (a.target_type() != b.target_type()) return false;
  using Plain = Result (*)(Args...);
  const Plain* plain = a.template target<Plain>();
  return !plain || *plain == *b.template target<Plain>();
}

template <typename T>
bool SameCallable(const T&, const T&) {
  return false;  // a setting beside the hooks, not a hook
}

// Adds every hook of the wired table that still holds its default to
// `unfilled`, as "Table::hook"; the wired table stays in place.
template <typename Table>
void CheckTable(const std::string& table, const std::string& header, Table& hooks, void (*reset)(),
                std::set<std::string>& unfilled) {
  const Table wired = hooks;
  reset();
  const Table fallback = hooks;
  hooks = wired;
  const std::vector<std::string> names = DeclaredMembers(header, table);
  ASSERT_EQ(names.size(), testsupport::FieldCount<Table>()) << "the members of " << table << " in " << header;
  size_t index = 0;
  testsupport::ForEachFieldPair(wired, fallback, [&](const auto& a, const auto& b) {
    if (SameCallable(a, b)) unfilled.insert(table + "::" + names[index]);
    ++index;
  });
}

#define TABLE(Table, header, Accessor) \
  CheckTable<Table>(#Table, header, Accessor##Hooks(), Reset##Table, unfilled), checked.insert(#Table)

TEST(Wiring, LeavesNoHookAtItsDefaultButTheNamedFew) {
  WireCompilerParts();
  std::set<std::string> unfilled, checked;
  TABLE(FrontEndLinks, "frontend/kx_read_links.h", FrontEnd);
  TABLE(DeviceDirectiveLinks, "frontend/kx_chips_links.h", DeviceDirective);
  TABLE(ImageDirectiveLinks, "frontend/kx_read_image.h", ImageDirective);
  TABLE(OtherDirectiveLinks, "frontend/kx_read_image_other.h", OtherDirective);
  TABLE(ImportLinks, "frontend/kx_read_image_export.h", Import);
  TABLE(DeclarationLinks, "frontend/kx_ids_links.h", Declaration);
  TABLE(SymbolRecordLinks, "frontend/kx_ids_records.h", SymbolRecord);
  TABLE(RamAllocationLinks, "frontend/kx_ids_ram.h", RamAllocation);
  TABLE(StartupLinks, "frontend/kx_ids_init.h", Startup);
  TABLE(InitializerLinks, "frontend/kx_ids_inits.h", Initializer);
  TABLE(KnownValueLinks, "optimize/kx_const_prop.h", KnownValue);
  TABLE(ExpressionLinks, "expr/kx_expr_links.h", Expression);
  TABLE(CallLinks, "frontend/kx_func_links.h", Call);
  TABLE(GeneratorLinks, "gen/kx_gen_links.h", Generator);
  TABLE(CodegenLinks, "backend/kx_cg_links.h", Codegen);

  std::set<std::string> expected = kFilledLater;
  expected.insert(kDefaultServes.begin(), kDefaultServes.end());
  EXPECT_EQ(unfilled, expected);

  // Every hook table of the compiler is one of those above.
  std::set<std::string> declared;
  for (const auto& file : std::filesystem::recursive_directory_iterator(COMPILER_DIR)) {
    if (file.path().extension() != ".h") continue;
    const std::string text = ReadFile(file.path().string());
    const std::regex table(R"(\nstruct (\w+Links) \{)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), table); it != std::sregex_iterator(); ++it)
      declared.insert((*it)[1]);
  }
  EXPECT_EQ(declared, checked);
}

// The compiler's folders from the bottom up: a file includes from its own
// folder and the ones below it, never from one above (what a part needs of
// a part above it comes through a hook table), in either form of include.
TEST(Wiring, NoIncludeClimbsBetweenTheCompilersFolders) {
  const std::vector<std::string> layers = {"ins",  "base",    "gen",      "frontend", "shape", "optimize",
                                          "expr", "backend", "builtins", "output",   "driver"};
  const auto rank = [&](const std::string& folder) {
    return std::find(layers.begin(), layers.end(), folder) - layers.begin();
  };
  std::vector<std::string> climbing;
  for (const auto& file : std::filesystem::recursive_directory_iterator(COMPILER_DIR)) {
    const std::string folder = file.path().parent_path().filename().string();
    const auto own = rank(folder);
    if (!file.is_regular_file() || own == long(layers.size())) continue;
    const std::string text = ReadFile(file.path().string());
    const std::regex include(R"(#\s*include\s*[<"](\w+)/)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), include); it != std::sregex_iterator(); ++it) {
      const auto target = rank((*it)[1]);
      if (target < long(layers.size()) && target > own)
        climbing.push_back(folder + "/" + file.path().filename().string() + " -> " + std::string((*it)[1]));
    }
  }
  EXPECT_EQ(climbing, std::vector<std::string>{});
}

}  // namespace
}  // namespace lusk

#undef TABLE
