#pragma once
// Functions the compiler makes for itself with a body: constant tables and
// library routines generated from an intermediate-code record, functions
// named by imported object files; and the wiring of the function table into
// the declarations and the call tree.
#include <cstdint>
#include <functional>
#include <string>

#include "gen/kx_gen_code.h"

namespace lusk {

// A text ending in "#" gets the next entry number in its place; the name is
// lower-cased. A text containing "goto" makes a table private to the open
// function. Returns the function entry.
uint16_t DEFINE_GENERATED_FUNCTION(const std::string& text, const EXPR_RECORD& record);
// The source line generated functions are charged to: the line after
// #device, which the built-in library sets when it registers its built-ins.
void SET_GENERATED_FUNCTION_LINE(uint32_t line);
// An empty function of an imported object (attribute Al); its label.
uint16_t DECLARE_IMPORTED_FUNCTION(const std::string& text);

// "@@" while #org DEFAULT is in force, else "@".
std::string LIB_NAME_PREFIX();
// A library routine defined once per program: the name is the prefix, the
// base name and the suffix, cut to 50 characters. When the name is new,
// `declare` declares the routine (its function entry) and `build` fills its
// body, which becomes the routine's function record with the source line.
// Returns the routine's identifier.
uint16_t DEFINE_LIBRARY_ROUTINE(const std::string& base, const std::string& suffix,
                                const std::function<uint16_t(uint16_t name_id)>& declare,
                                const std::function<void(EXPR_RECORD& body, uint16_t entry)>& build,
                                uint32_t source_line);

// The first data word of the constant table "@const" + entry (the first
// word after its entry whose ROM word kind is '-', '5' or '6'); 0xFFFF when
// the table is missing or not placed.
uint16_t CONST_TABLE_DATA_ADDRESS(uint16_t entry);

// Installs labels, the function list and function-pointer targets into the
// declarations', the symbol records' and the call tree's links.
void InstallFunctionTable();

// Joins the expression parser to the function table (called after the
// function table is installed): constant-table elements are read from the
// tables' routines, string literals become "@const" routines.
void InstallExpressionTables();
// The routine calls through function pointers jump through: defined once
// per program (a GOTO to the address the caller leaves for it); its symbol.
uint16_t DEFINE_GOTOPTR_ROUTINE(uint8_t& status);

}  // namespace lusk
