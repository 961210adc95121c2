#pragma once
// The symbol files a compile leaves beside the project: the symbol map
// (".sym"), read for its case flag, and the extended symbol file (".esym"),
// read whole. The data answers which identifiers are visible at a place,
// what a member expression refers to, how an identifier is described in a
// hint, and what the navigator's identifier tree shows.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace shell {

// Line and file numbers the reader gives built-in entries; the end line of
// a function still open; the owner of an entry that belongs to no function.
constexpr int32_t kBuiltInLine = 0x7FFFFFFC;
constexpr int32_t kOpenEndLine = 0x7FFFFFFD;
constexpr int32_t kNoOwnerFunction = INT32_MIN;

enum SymbolKind : uint8_t {
  kSymVariable = 0,
  kSymFunction = 1,
  kSymType = 2,
  kSymDefine = 3,
  kSymComment = 4,
  kSymEnumType = 5
};
enum SymbolScope : uint8_t {
  kScopeBuiltIn = 0,
  kScopeGlobal = 1,
  kScopeLocal = 2,
  kScopeP = 3,
  kScopeGlobalComment = 4,
  kScopeLocalComment = 5,
  kScopeN = 6
};

// Five blanks and a tab: the separator of completion items and hints.
extern const char* const kTab5;

// The members of a structure type: "$type|name;" repeated Count times.
struct TStructVars {
  int32_t Count = 0;
  std::string Text;
  void ParseMembers(const std::string& dataType);
  // (type, name) of a member.
  std::pair<std::string, std::string> GetMember(int index) const;
  std::string MemberType(const std::string& name, bool caseSensitive) const;
};

struct TlineData {
  uint8_t Kind = kSymComment;
  uint8_t Scope = kScopeN;
  std::string Name, DataType, Description;
  int32_t Lines = 0;
  std::string CommentText;
  int32_t FileNo = 0, LineNo = 0, EndLine = 0;
  int32_t OwnerFunction = kNoOwnerFunction;
  TStructVars Members;  // of a type, or of a variable whose type is a member list
  std::vector<const TlineData*> Elements;  // of an enumeration type
};

// A place in a source: X the column, Y the line, as the caller counts them.
struct SymbolPoint {
  int X = -1, Y = -1;
};

// An item of a completion list and its label code (0 .. 6).
struct CompletionItem {
  std::string text;
  int label = 0;
};

// The symbol map's one fact for the IDE.
class TSymFile {
 public:
  explicit TSymFile(std::string fileName) : fileName_(std::move(fileName)) {}
  bool IsCaseSensitive() const;

 private:
  std::string fileName_;
};

class TesymFileData {
 public:
  using Callback = std::function<void(TesymFileData& sender, uint8_t reason)>;
  using TdefList = std::vector<TlineData*>;

  bool CaseSensitive = false;
  std::string SymFileName;  // the symbol map consulted by the next load

  // Reads SymFileName's case flag and the extended symbol file whole, then
  // tells the listeners. False, with `error` set, when a file that exists
  // cannot be read; a missing extended symbol file leaves the data empty
  // and the listeners untold (true).
  bool LoadFromFile(const std::string& esymFileName, std::string* error = nullptr);
  // Reads the extended symbol file's text (what LoadFromFile does after the
  // case flag), without telling the listeners.
  void Parse(const std::string& text);
  void Clear();

  int Count() const { return int(entries_.size()); }
  const TlineData& GetEntry(int index) const { return *entries_[size_t(index)]; }
  const TdefList& Variables() const { return variables_; }
  const TdefList& Functions() const { return functions_; }
  const TdefList& Types() const { return types_; }
  const TdefList& Defines() const { return defines_; }

  // Adds (Add and the owner not registered yet) or removes a listener.
  void RegisterListener(const void* owner, bool add, Callback callback);

  bool IsVisible(SymbolPoint position, int fileNumber, const TlineData& entry) const;
  const TlineData* FindEntry(std::string name, int fileNumber, SymbolPoint position) const;
  // Resolves a member expression such as a.b->c; `entry` receives the entry
  // it reached, `memberList` the lines listing the members.
  bool ResolveMembers(const std::string& expression, const TlineData*& entry, std::string& memberList,
                      SymbolPoint position, int fileNumber, std::string& lastName) const;
  std::vector<CompletionItem> GetCompletionList(const std::string& token, int line, int column, int fileNumber) const;
  static std::string FunctionSignature(const std::string& name, const std::string& dataType);
  bool GetHint(const std::string& token, SymbolPoint position, std::string& hint, int fileNumber) const;

 private:
  void AddEntry(std::unique_ptr<TlineData> entry);
  void ApplyScope(TlineData& entry);
  bool Resolve(std::string expression, const TlineData*& entry, std::string& memberList, SymbolPoint position,
               int fileNumber, std::string& lastName, int depth) const;
  bool NamesEqual(const std::string& a, const std::string& b) const;
  std::string MemberHint(std::string token, const std::string& label, SymbolPoint position, int fileNumber) const;
  void Tell(uint8_t reason);

  std::vector<std::unique_ptr<TlineData>> entries_;
  TdefList variables_, functions_, types_, defines_;
  std::vector<const TlineData*> pendingElements_;
  struct Listener {
    const void* owner;
    Callback callback;
  };
  std::vector<Listener> listeners_;
};

// The label of a completion item or hint by label code, and an entry kind's code.
const char* SymbolLabel(int code);
int LabelCodeOfKind(uint8_t kind);

}  // namespace shell
