#pragma once
// The extended symbol file (.esym) for the symbol browser and the
// documentation tools: macros, functions, variables, types, enumeration
// members and built-in functions with the file and line of their
// definition and the comment that documents them. A record waits a few
// tokens for a comment on its line; comment blocks wait for the function
// whose body follows them.
#include <cstdint>
#include <string>

namespace lusk {

// Creates the file (source base + ".esym") and writes the set-up's
// #define records; a file that cannot be created disables the records.
void OPEN_EXTENDED_SYMBOLS(const std::string& source_base);
// The built-in functions' records, then the file is closed.
void CLOSE_EXTENDED_SYMBOLS();
bool ESYM_ENABLED();
void ESYM_SYMBOL_RECORD(const std::string& kind, const std::string& name, const std::string& value);
void ESYM_COMMENT_LINE(const std::string& text);
void ESYM_COMMENT_END();
void ESYM_SET_FUNCTION_NAME(const std::string& name);
void ESYM_FLUSH();
// Each token read: the pending record is written after its countdown.
void ESYM_TOKEN();
// While an initialiser is read the countdown stands; after it, the pending
// record waits as long as after its name.
void ESYM_INITIALIZER(bool reading);
// A #define record with the comment of its directive line.
void ESYM_DEFINE(uint16_t record, const std::string& comment);

}  // namespace lusk
