#pragma once
// The identifier table (every name of the source interned once as a 16-bit
// number), the #define table and macro expansion into the reader's
// push-back text.
#include <cstdint>
#include <ostream>
#include <string>

namespace lusk {

enum IdKind : uint8_t { K_C_ID = 0, K_DEFINE = 1, K_BOTH = 2 };
enum class NameMode { C, Define };

// Identifiers 1..8 and #define records 1..8 made by the compile set-up.
enum PredefinedId : uint16_t {
  kIdCompiler = 1,
  kIdDevice = 2,
  kIdDate = 3,
  kIdTime = 4,
  kIdFile = 5,
  kIdLine = 6,
  kIdGetenv = 7,
  kIdFileName = 8,
};

uint16_t ID_COUNT();
void ID_NAME(int n, std::string& text);
std::string IdName(int n);
IdKind IdKindOf(uint16_t id);
void SET_ID_NAME(int n, const std::string& text);
uint16_t FIND_ID(bool fold, const std::string& name);
uint16_t ADD_ID(const std::string& name);
uint16_t MAIN_ID();
void MARK_BUILTIN_ID_COUNT();
void RECASE_BUILTIN_IDS();
bool LOOKUP_USER_ID(const std::string& name, NameMode mode, bool add);
void READ_MACRO_NAME(bool add);
void DEFINED_OPERATOR();
void DEFINE_DIRECTIVE();
void UNDEF_NAME();
// Reads the rest of a directive line up to one of the stop characters (the
// end of file always stops it).
void READ_DIRECTIVE_LINE(std::string& text, const std::string& stops, bool expand);
uint16_t FIND_ACTIVE_DEFINE(uint16_t id);
void EXPAND_MACRO(uint16_t id, uint16_t record);
void RESCAN_TEXT(const std::string& text, std::string& out);
void DEFINE_TEXT(int n, std::string& text);
void DUMP_DEFINES(std::ostream& file);
void SET_DEVICE_MACROS(int device_number);

// Compile set-up and the reader.
void ResetIdentifiers();
uint16_t DefineCount();
uint16_t AppendDefine(uint16_t id, const std::string& text, bool active);
const std::string& DefineTextOf(uint16_t record);
void SetDefineText(uint16_t record, const std::string& text, bool active);
void MarkPredefinedCount();
void SetCaseSensitive(bool on);
bool CaseSensitive();
void RemoveActiveMacro(uint16_t id);
bool MacroActive(uint16_t id);
void DeactivateDefinesFrom(uint16_t record);
const std::string& CurrentMacroName();
// Forgets the name of the last expanded macro (a condition starts afresh).
void ClearCurrentMacroName();
const std::string& DirectiveComment();
void ForgetMainId();

}  // namespace lusk
