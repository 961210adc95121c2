/*
 * Turns intermediate code and page label tables into fixed-column text for the debug log. An
 * operation passes through OpLine, which joins its label, name, three operand texts and source
 * reference. Label tables are fetched through GeneratorHooks at the moment of the dump. The
 * functions that write to the log test the driver's debug_log_on first; those that return text
 * work whatever its state.
 */
#include "gen/kx_gen_dump.h"

#include <cstdio>
#include <iterator>

#include "base/kx_base_state.h"
#include "gen/kx_gen_links.h"

namespace lusk {

namespace {

// Indexed by op code, so the order must follow the enum. A code added there without a name here
// would leave a null pointer, which OpLine would then turn into a string.
constexpr const char* kOpNames[OP_CODE_COUNT] = {
    "NOP",        "MOVE",        "MOVE SE",  "MOVE PART", "NOT",      "BIT TEST", "NOT BIT TST", "GOTO",
    "MUL",        "ADD",         "DIV",      "MOD",       "SUB",      ">>",       "<<",          "<",
    ">",          "<=",          "< (signed)", "<= (signed)", ">=",   "==",       "<>",          "==0",
    "BIT AND",    "XOR",         "BIT OR",   "LOG OR",    "LOG AND",  "INC",      "DEC",         "INC PREL",
    "DEC PREL",   "FUNCTION",    "End Func", "Mach Code", "Switch",   "Case",     "Default",     "Return",
    "BIT/BIT",    "BIT/NBIT",    "BIT COMP", "USA",       "DISP",     "CINIT",    "CGEN",        "FILL",
    "RROM",
};

// Names of the kinds 1..14; kinds 15 and up are spelt out below.
constexpr const char* kKindNames[] = {"",    "Const", "Var", "Addr",  "Dyn",   "W",    "Str",  "Lab",
                                      "&Var", "*W",   "*Dyn", "&Dyn", "USA",   "Funct", "RID"};

constexpr size_t kOpNameWidth = 14;
constexpr size_t kOperandWidth = 18;

// Never cuts: a text longer than the column pushes the rest of the line to the right.
void PadTo(std::string& text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
}

std::string RightAligned(long long value, int width) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%*lld", width, value);
  return buffer;
}

// W, *W and the kinds from 12 up print no value in parentheses; a register carries its value in
// its name instead.
bool ShowsValue(OPERAND_KIND kind) {
  return (kind >= OK_CONST && kind <= OK_DYN) || (kind >= OK_STR && kind <= OK_VAR_ADDRESS) ||
         kind == OK_INDIRECT_DYN || kind == OK_DYN_ADDRESS;
}

std::string KindName(const OPERAND_RECORD& operand) {
  const OPERAND_KIND kind = operand.kind;
  if (kind <= OK_RID) return kKindNames[kind];
  if (kind == OK_REGISTER) return "W" + std::to_string(operand.value);
  if (kind == OK_BITA) return "BITA";
  return std::string("??") + char(kind + 65);
}

const char* SizeSuffix(TYPE_CODE type) {
  static constexpr const char* kBasic[] = {
      ":",      ":Bit",    ":2Bit",   ":3Bit",   ":4Bit",  ":5Bit",    ":6Bit",  ":7Bit",
      ":Byte",  ":SByte",  ":Word",   ":SWord",  ":DWord", ":SDWord",  ":Float", ":3Byte",
      ":6Byte", ":Float48", ":S6Byte", ":Float64", ":8Byte", ":S8Byte", "",       ":8Bit",
      ":9Bit",  ":10Bit",  ":11Bit",  ":12Bit",  ":13Bit", ":14Bit",   ":15Bit",
  };
  // The table covers codes 0..30. Above it six pointer codes show ":ptr", and the rest,
  // symbol-table types among them, show nothing.
  if (type < std::size(kBasic)) return kBasic[type];
  const bool pointer = (type >= 0x8008 && type <= 0x800B) || type == 0x800E || type == 0x800F;
  return pointer ? ":ptr" : "";
}

// The flush after each line keeps the log complete up to the last operation if the compiler stops
// abruptly.
void WriteLine(std::ostream& log, const std::string& line) { log << line << '\n' << std::flush; }

std::string OpLine(const OP_RECORD& op) {
  // Four digits and ": " take six columns, the same as the blanks for an operation without a
  // label.
  std::string line = op.label != 0 ? RightAligned(op.label, 4) + ": " : std::string(6, ' ');
  std::string name = OP_CODE_NAME(op.op_code);
  PadTo(name, kOpNameWidth);
  line += name;
  line += DUMP_OPERAND(op.operand1);
  line += DUMP_OPERAND(op.operand2);
  line += DUMP_OPERAND(op.operand3);
  // The raw values are repeated here so that they show even for kinds whose value DUMP_OPERAND
  // leaves out.
  if (op.op_code == OP_FUNCTION)
    line += "  " + std::to_string(op.operand1.value) + "/" + std::to_string(op.operand2.value) + "/" +
            std::to_string(op.operand3.value);
  return line + "  <" + std::to_string(op.source_reference) + ">";
}

std::string LabelLine(size_t image_index, uint16_t label, int64_t address) {
  char hex[24];
  // Six digits are a minimum: a negative address, as from page -1, prints as eight digits of its
  // 32-bit pattern.
  std::snprintf(hex, sizeof hex, "%06X", unsigned(uint32_t(address)));
  return RightAligned(static_cast<long long>(image_index), 3) + RightAligned(label, 7) + "   " + hex;
}

}  // namespace

const char* OP_CODE_NAME(OP_CODE op_code) { return op_code < OP_CODE_COUNT ? kOpNames[op_code] : "???"; }

std::string DUMP_OPERAND(const OPERAND_RECORD& operand) {
  std::string text = KindName(operand);
  const bool shows_value = ShowsValue(operand.kind);
  if (shows_value) text += "(" + std::to_string(operand.value);
  const bool bit_address = operand.bit == BIT_ADDRESS_MARK;
  if ((operand.kind == OK_VAR || operand.kind == OK_VAR_ADDRESS) && operand.offset != 0 && !bit_address)
    text += "+" + std::to_string(operand.offset);
  // Variable 12 of type 1 with offset 2 and bit 3 gives "Var(12+2.3):Bit". As bit address 35 it
  // gives "Var(12.255.35):Bit", the mark being printed as well.
  if (operand.type < 8) text += "." + std::to_string(operand.bit);
  if (bit_address) text += "." + std::to_string(operand.offset);
  if (shows_value) text += ")";
  if (operand.kind != OK_NONE) text += SizeSuffix(operand.type);
  PadTo(text, kOperandWidth);
  return text;
}

void DUMP_OP(std::ostream& log, const OP_RECORD& op) {
  if (Driver().debug_log_on) WriteLine(log, OpLine(op));
}

void DUMP_EXPR(std::ostream& log, const EXPR_RECORD& record) {
  if (!Driver().debug_log_on) return;
  WriteLine(log, "Expresion Record:   Needs " + std::to_string(record.temp_high_water) + " temp bytes.");
  // Operations are numbered from 1, so slot 0 is skipped. The second test stops the loop if
  // op_count runs past the stored operations.
  for (uint16_t i = 1; i <= record.op_count && i < record.operations.size(); ++i)
    WriteLine(log, OpLine(record.operations[i]));
}

void DUMP_LABELS(std::ostream& log) {
  if (!Driver().debug_log_on) return;
  const std::string rule(50, '-');
  WriteLine(log, rule);
  for (const PAGE_LABEL_TABLE& image : GeneratorHooks().page_label_tables())
    for (const auto& [label, offset] : image.labels)
      WriteLine(log, LabelLine(image.image_index, label, int64_t(image.page) * 512 + offset));
  WriteLine(log, rule);
}

}  // namespace lusk
