/*
 * Writes the compiler's tables out as a unit object file and reads such a file back into the
 * tables of the running compile. Writing is one pass: CollectUnit copies settings, names, symbols,
 * code and image data into a UNIT_OBJECT, which is then encoded and stored. Reading has to
 * renumber, because a unit counts its symbols, labels, functions, files and identifiers from its
 * own start while the tables here may already hold others. ReadUnit fills an ImportMaps step by
 * step, and later steps translate their references through what earlier ones put there, so the
 * order of its calls matters. After a successful import, functions defined twice are merged.
 */
#include "driver/kx_driver_units.h"

#include <map>
#include <set>

#include "backend/kx_ins_image.h"
#include "backend/kx_prc.h"
#include "backend/kx_prc_rom.h"
#include "base/kx_base_services.h"
#include "base/kx_base_state.h"
#include "builtins/kx_builtins_rs232.h"
#include "driver/kx_driver_unit_file.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_ids.h"
#include "frontend/kx_ids_init.h"
#include "frontend/kx_ids_records.h"
#include "frontend/kx_ids_space.h"
#include "frontend/kx_int.h"
#include "frontend/kx_read.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_read_files.h"
#include "frontend/kx_read_image.h"
#include "frontend/kx_read_macros.h"
#include "gen/kx_gen_build.h"
#include "platform/paths.h"
#include "platform/safe_file.h"
#include "platform/text.h"

namespace lusk {

namespace {

// The low 14 bits of a scope or type word hold a symbol number. The two bits above them are flags
// that must survive renumbering, so the number is masked out, translated and joined to the flags
// again.
constexpr uint16_t kUnitScopeMask = 0x3FFF;
constexpr TYPE_CODE kTypeFlags = 0xC000;
constexpr uint16_t kNoLabel = 0xFFFF;
constexpr char kMainSuffix[] = " (main)";

// Only the last path component is searched for a dot, so a dot in a directory name does not count
// as an extension: "lib.d/uart" becomes "lib.d/uart.o", while "uart.obj" stays as it is.
std::string WithObjectExtension(const std::string& name) {
  return plat::NameOf(name).find('.') == std::string::npos ? name + ".o" : name;
}

// The identifier numbers of the export list's names; with ONLY the globals
// whose names are not among them are hidden, with EXCEPT those that are.
struct ExportRule {
  uint8_t mode = kExportAll;
  std::set<uint16_t> names;

  // A listed name that has no identifier yet is dropped without an error. The rule must therefore
  // be built after the names it should match are in the identifier table, which is why ReadUnit
  // constructs it only once ReadNames has run.
  ExportRule(uint8_t export_mode, const std::vector<std::string>& list) : mode(export_mode) {
    if (mode == kExportAll) return;
    for (const std::string& name : list)
      if (const uint16_t id = FIND_ID(false, name)) names.insert(id);
  }
  bool Hides(uint16_t name) const {
    if (mode == kExportAll) return false;
    // The comparison covers both modes. With EXCEPT a listed name gives true == true and is
    // hidden; with ONLY a listed name gives true == false and stays visible, while an unlisted one
    // gives false == false and is hidden.
    return (names.count(name) != 0) == (mode == kExportExcept);
  }
};

// A symbol as the link sees it: statics and hidden globals invisible.
void ApplyExportRule(IDS_ENTRY& e, const ExportRule& rule) {
  // Scope 0 marks a global. Locals are never matched against the export list, but a static is
  // hidden whatever its scope. The entry's name must already be this compile's identifier number,
  // since the rule's set holds those.
  const bool global = (e.scope & kUnitScopeMask) == 0;
  if ((e.attributes & Attr(kAttrStatic)) || (global && rule.Hides(e.name))) e.attributes |= Attr(kAttrInvis);
}

// ---- writing

UNIT_BUILD_SETTINGS CurrentSettings() {
  UNIT_BUILD_SETTINGS s;
  const BuildSettings& b = BUILD_SETTINGS();
  s.reset = b.reset_address, s.interrupt = b.interrupt_address;
  s.reset_end = b.reset_end, s.interrupt_end = b.interrupt_end;
  s.memory_start = b.memory_start, s.memory_end = b.memory_end;
  s.sleep_at_end = b.sleep_at_end, s.alt_interrupt = b.alt_interrupt;
  s.stack_start = b.stack_start, s.stack_end = b.stack_end;
  const DeviceSettings& d = DEVICE_SETTINGS();
  s.pointer_size = d.pointer_bytes, s.pointer_bits = d.pointer_bits;
  s.percent_f = d.percent_f;
  s.case_sensitive = CaseSensitive();
  s.external_high = ROM_SEGMENTS().external_high, s.external_low = ROM_SEGMENTS().external_low;
  s.fill_rom = PROGRAM_IMAGE().fill_rom_value;
  s.debugger = ICD_MODE();
  s.extra_scratch = EXTRA_SCRATCH_NEEDED();
  return s;
}

// The counterpart of CurrentSettings, with two differences: the debugger setting is not applied
// here, as ReadSettings turns it on through a device option, and the extra scratch need can only
// be raised, so a unit without it never takes it away from the others.
void ApplySettings(const UNIT_BUILD_SETTINGS& s) {
  BuildSettings& b = BUILD_SETTINGS();
  b.reset_address = s.reset, b.interrupt_address = s.interrupt;
  b.reset_end = s.reset_end, b.interrupt_end = s.interrupt_end;
  b.memory_start = s.memory_start, b.memory_end = s.memory_end;
  b.sleep_at_end = s.sleep_at_end, b.alt_interrupt = s.alt_interrupt;
  b.stack_start = s.stack_start, b.stack_end = s.stack_end;
  DeviceSettings& d = DEVICE_SETTINGS();
  d.pointer_bytes = s.pointer_size, d.pointer_bits = s.pointer_bits;
  d.percent_f = s.percent_f != 0;
  SetCaseSensitive(s.case_sensitive != 0);
  ROM_SEGMENTS().external_high = s.external_high, ROM_SEGMENTS().external_low = s.external_low;
  PROGRAM_IMAGE().fill_rom_value = s.fill_rom;
  if (s.extra_scratch) NEED_EXTRA_SCRATCH();
}

// Operations are counted from 1, so `first` is the number of the first op to keep: with first = 2
// and op_count = 3, ops 2 and 3 are returned. An empty record gives an empty list.
std::vector<OP_BYTES> OpBytes(const EXPR_RECORD& record, uint16_t first) {
  std::vector<OP_BYTES> ops;
  for (uint32_t k = first; k <= record.op_count && k < record.operations.size(); ++k)
    ops.push_back(OP_TO_BYTES(record.operations[k]));
  return ops;
}

// Symbols are written without gaps from kFirstEntry on, so a symbol's place in the list is its
// number; ReadSymbols relies on that. Hiding changes only the local copy that goes into the file.
// Statics are not marked here, the importing side does that in ApplyExportRule.
void CollectSymbols(UNIT_OBJECT& unit, const ExportRule& rule) {
  for (uint32_t n = kFirstEntry; n <= SYMBOL_COUNT(); ++n) {
    IDS_ENTRY e;
    IDS_EXTRA_ENTRY x;
    SOURCE_POSITION p;
    GET_SYMBOL_RECORDS(uint16_t(n), e, x, p);
    if ((e.scope & kUnitScopeMask) == 0 && rule.Hides(e.name)) e.attributes |= Attr(kAttrInvis);
    unit.symbols.push_back(UNIT_SYMBOL{PackEntry(e), PackExtra(x), ENCODE_DECLARATION_POSITION(p)});
  }
}

// A function's place in the list, counted from 1, is its number in the unit. Segment owners and
// interrupt handlers refer to it by that number, so functions may not be skipped or reordered
// here.
void CollectCode(UNIT_OBJECT& unit) {
  for (const SEGMENT_RECORD& s : ROM_SEGMENTS().table) unit.segments.push_back(ENCODE_SEGMENT(s));
  unit.segments.erase(unit.segments.begin());  // entry 0 is not a segment
  for (uint16_t i = 1; i <= FUNCTION_COUNT(); ++i) {
    UNIT_FUNCTION f;
    f.record = FUNCTION_TO_BYTES(FUNCTION(i));
    for (uint32_t k = 0; k < FUNCTION(i).prn; ++k) f.ops.push_back(OP_TO_BYTES(PROGRAM_OP(FUNCTION(i).pr + k)));
    unit.functions.push_back(std::move(f));
  }
  unit.init_ops = OpBytes(TAKE_UNIT_INIT_CODE(), 1);
  unit.cinit_ops = OpBytes(CINIT_RECORD(), 2);  // op 1 is the marker every compile makes itself
  const kx::InterruptTables& ints = INTERRUPTS();
  for (int n = -1; n <= 254; ++n)
    if (ints.INTERRUPT_HAS_HANDLER(n))
      unit.interrupts.push_back(
          UNIT_INTERRUPT{n, ints.INTERRUPT_HANDLER(n), ints.INTERRUPT_OPTIONS(n < 0 ? 0xFFFF : uint16_t(n))});
}

UNIT_OBJECT CollectUnit(const ExportRule& rule) {
  UNIT_OBJECT unit;
  unit.part = DEVICE_NAME();
  COMPILER_VERSION(unit.version);
  unit.has_settings = true;
  unit.settings = ENCODE_UNIT_SETTINGS(CurrentSettings());
  // The upper bound is inclusive because source files are numbered from 0, unlike identifiers and
  // address spaces, which start at 1. Symbol positions and marks refer to files by this index.
  for (int n = 0; n <= SourceFileCount(); ++n) {
    UNIT_SOURCE_FILE f;
    bool from_unit = false;
    GET_SOURCE_FILE_INFO(n, f.path, f.line_count, f.statement_count, f.line_map, from_unit);
    unit.files.push_back(f);
  }
  for (int n = 1; n <= ID_COUNT(); ++n) unit.identifiers.push_back(IdName(n));
  for (uint16_t n = 1; n <= ADDRESSMOD_COUNT(); ++n) {
    ADDRESSMOD_RECORD r;
    GET_ADDRESSMOD_RECORD(n, r);
    unit.address_spaces.push_back(ADDRESSMOD_TO_BYTES(r));
  }
  CollectSymbols(unit, rule);
  CollectCode(unit);
  unit.line_records = CURRENT_LINE_RECORD();
  // The mark keeps only the low 16 bits of its line record, as the file format has no room for
  // more.
  for (const SOURCE_MARK& m : MarkStack()) unit.marks.push_back(UNIT_MARK{m.kind, m.number, uint16_t(m.line_record)});
  unit.has_ram_map = true;
  RamMap map;
  COPY_RAM_MAP(map);
  std::copy(map.begin(), map.end(), unit.ram_map.begin());
  for (const ROM_DATA_ENTRY& r : PROGRAM_IMAGE().rom_data)
    if (r.kind == ' ') unit.rom_data.push_back(UNIT_ROM_DATA{r.start, r.data});
  unit.fuses = PROGRAM_IMAGE().fuse_text;
  unit.units = Driver().unit_files;
  RS232_RECORD_BYTES stream;
  for (uint8_t n = 1; n <= RS232_STREAM_COUNT(); ++n)
    if (GET_RS232_STREAM(n, stream)) unit.streams.push_back(stream);
  return unit;
}

// ---- reading

// The numbers of the file being imported and what they become here.
struct ImportMaps {
  // The translators below raise "Bad file format" for a number outside the unit's own range, so a
  // damaged file cannot reach a table entry that belongs to another unit. The bases are what is
  // added to a unit's number; the counts are the limits it is checked against before that.
  std::string file;
  std::vector<uint16_t> identifiers{0};  // entry 0 unused
  std::vector<int> files;
  uint32_t line_base = 0;
  uint32_t last_line = 0;  // the unit's last line record
  uint32_t symbol_base = 0, symbol_count = 0;
  uint32_t space_base = 0, space_count = 0;
  uint32_t function_base = 0, function_count = 0;
  uint32_t label_base = 0, highest_label = 0;
  std::map<uint16_t, uint16_t> segments;  // #org segment identifiers

  [[noreturn]] void Bad(const std::string& what) const {
    throw Ecerror(kImportError, "Bad file format: " + file + ": " + what);
  }
  uint16_t Identifier(uint32_t n) const {
    if (n == kNoName) return kNoName;
    if (n == 0 || n >= identifiers.size()) Bad("identifier " + std::to_string(n) + " out of range");
    return identifiers[n];
  }
  // Symbols below the first entry are the same in every compile; 0xFFFF
  // names none.
  uint16_t Symbol(uint32_t n) const {
    // Example: if the table holds symbols up to 100 and the first entry is 33, symbol_base is 68
    // and the unit's symbol 33 becomes 101.
    if (n < kFirstEntry || n == kNoName) return uint16_t(n);
    if (n - kFirstEntry >= symbol_count) Bad("symbol " + std::to_string(n) + " out of range");
    const uint32_t here = n + symbol_base;
    // References may point forward to a symbol of the unit that has not been added yet. Such a
    // number cannot be looked up for an alias, so it is returned as the plain sum.
    return here <= SYMBOL_COUNT() ? RESOLVE_ALIAS(here) : uint16_t(here);
  }
  // With symbol_base 68, type 0x4021 has the low part 33, which becomes 101, and the flag 0x4000
  // is put back: 0x4065, unless symbol 101 is an alias. Types below the first entry need no
  // change.
  TYPE_CODE Type(TYPE_CODE t) const {
    const uint16_t low = t & kUnitScopeMask;
    return low < kFirstEntry ? t : TYPE_CODE((t & kTypeFlags) | Symbol(low));
  }
  // 0 and 0xFFFF are not real labels and pass unchanged, so a translated label must stay below
  // 0xFFFF or it would be mistaken for the second. The highest label given out is remembered,
  // because ReadUnit sets the next free label from it.
  uint16_t Label(uint32_t n) {
    if (n == 0 || n == kNoLabel) return uint16_t(n);
    if (n > kNoLabel) Bad("label " + std::to_string(n) + " out of range");
    const uint32_t here = n + label_base;
    if (here >= kNoLabel) throw Ecerror(kLimitReached, "labels");
    highest_label = std::max(highest_label, here);
    return uint16_t(here);
  }
  uint16_t Space(uint32_t n) const {
    if (n == 0) return 0;
    if (n > space_count) Bad("address space " + std::to_string(n) + " out of range");
    return uint16_t(n + space_base);
  }
  // Zero is an error here, not "none" as it is in Space. Callers whose field can be empty test for
  // that first, as ImportFunctions does with an owner of -1.
  uint16_t Function(uint32_t n) const {
    if (n == 0 || n > function_count) Bad("function " + std::to_string(n) + " out of range");
    return uint16_t(n + function_base);
  }
  uint8_t File(uint32_t n) const {
    if (n >= files.size()) Bad("source file " + std::to_string(n) + " out of range");
    return uint8_t(files[n]);
  }
};

// Set only while ReadUnit runs, for TRANSLATE_UNIT_SYMBOL, whose caller has no ImportMaps to pass.
// It points to a local of IMPORT_UNIT_OBJECT, so it must be cleared before that function is left.
ImportMaps* current_import = nullptr;

// What `value` means depends on the operand's kind: a symbol, a label or an identifier needs its
// new number, and for the other kinds the value is kept. The type is translated for all kinds.
void TranslateOperand(OPERAND_RECORD& o, ImportMaps& m) {
  o.type = m.Type(o.type);
  switch (o.kind) {
    case OK_VAR:
    case OK_VAR_ADDRESS:
    case OK_FUNCT: o.value = m.Symbol(uint32_t(o.value)); break;
    case OK_LAB: o.value = m.Label(uint32_t(o.value)); break;
    case OK_RID: o.value = m.Identifier(uint32_t(o.value)); break;
    default: break;
  }
}

OP_RECORD TranslateOp(const OP_BYTES& bytes, ImportMaps& m) {
  OP_RECORD op = OP_FROM_BYTES(bytes.data());
  // Code after the unit's last line (main's closing SLEEP) stays with that
  // line, not with the first line of the next unit.
  op.source_reference = m.line_base + std::min(op.source_reference, m.last_line);
  op.label = m.Label(op.label);
  // A FUNCTION op whose third operand has bit 1 names a routine by its
  // identifier in that operand's offset.
  if (op.op_code == OP_FUNCTION && op.operand3.bit == 1)
    op.operand3.offset = int16_t(m.Identifier(uint16_t(op.operand3.offset)));
  TranslateOperand(op.operand1, m);
  TranslateOperand(op.operand2, m);
  TranslateOperand(op.operand3, m);
  return op;
}

// The first unit of a link without a chosen device decides the device and supplies the starting
// settings. They must be applied before the merge, or the unit would be compared with the
// defaults. Later units go straight to the merge, which raises an error on conflicting values.
void ReadSettings(const UNIT_OBJECT& unit) {
  const UNIT_BUILD_SETTINGS theirs = DECODE_UNIT_SETTINGS(unit.settings);
  if (!DEVICE_SELECTED()) {
    if (!SELECT_DEVICE(unit.part)) throw Ecerror(kUnknownDevice, unit.part);
    ApplySettings(theirs);
    if (theirs.debugger) DEVICE_OPTIONS("ICD=TRUE");
    INIT_ROM_SEGMENTS();
    INIT_FUSES();
  }
  UNIT_BUILD_SETTINGS ours = CurrentSettings();
  MERGE_UNIT_SETTINGS(ours, theirs);
  ApplySettings(ours);
}

void ReadNames(const UNIT_OBJECT& unit, ImportMaps& m) {
  for (const UNIT_SOURCE_FILE& f : unit.files) {
    const int n = ADD_SOURCE_FILE(f.path, f.line_count, f.statement_count, 0, f.line_map);
    if (n < 0) throw Ecerror(kLimitReached, kSourceFilesLimit);
    // Only the unit's first file, its main source, gets an include mark here; ReadMarks adds the
    // marks the unit recorded itself.
    if (m.files.empty()) PUSH_SOURCE_MARK('I', uint16_t(n));
    m.files.push_back(n);
  }
  for (const std::string& name : unit.identifiers) {
    // Constant tables are named after their symbol's number, which the
    // import changes: each gets an identifier of its own, named at the end.
    const bool table = name.rfind(kConstTablePrefix, 0) == 0 ||
                       plat::UpperCase(name).rfind(plat::UpperCase(kConstTablePrefix), 0) == 0;
    // The placeholder swaps the first character for '!' and keeps the old number up to the '#'.
    // The index makes it unique within the unit and the symbol count sets it apart from other
    // units' placeholders. NameConstantTables depends on this exact form.
    m.identifiers.push_back(table ? ADD_ID("!" + name.substr(1) + "#" + std::to_string(m.identifiers.size()) + "?" +
                                           std::to_string(SYMBOL_COUNT()))
                                  : ADD_ID(name));
  }
  m.space_base = ADDRESSMOD_COUNT();
  m.space_count = uint32_t(unit.address_spaces.size());
  for (const ADDRESS_SPACE_BYTES& bytes : unit.address_spaces) {
    ADDRESSMOD_RECORD r = ADDRESSMOD_FROM_BYTES(bytes.data());
    r.name = m.Identifier(r.name);
    // Zero means there is no access function. It must skip the translation, because Identifier
    // rejects 0 as out of range.
    if (r.read_function) r.read_function = m.Identifier(r.read_function);
    if (r.write_function) r.write_function = m.Identifier(r.write_function);
    ADD_ADDRESSMOD_RECORD(r);
  }
}

void ReadSymbols(const UNIT_OBJECT& unit, ImportMaps& m, const ExportRule& rule) {
  // Base and count must be set before the loop, since an entry can refer to itself or to later
  // ones. Both come from the table's size before the first symbol is added.
  m.symbol_base = SYMBOL_COUNT() + 1u - kFirstEntry;
  m.symbol_count = uint32_t(unit.symbols.size());
  if (SYMBOL_COUNT() + m.symbol_count > kMaxEntry) throw Ecerror(kLimitReached, "symbols");
  for (const UNIT_SYMBOL& s : unit.symbols) {
    IDS_ENTRY e = UnpackEntry(s.entry);
    IDS_EXTRA_ENTRY x = UnpackExtra(s.extra);
    SOURCE_POSITION p = DECODE_DECLARATION_POSITION(s.position);
    // The name is translated first because ApplyExportRule compares it with identifier numbers of
    // this compile.
    e.name = m.Identifier(e.name);
    ApplyExportRule(e, rule);
    e.scope = uint16_t((e.scope & ~kUnitScopeMask) | m.Symbol(e.scope & kUnitScopeMask));
    e.parent = m.Symbol(e.parent);
    e.type = m.Type(e.type);
    if (e.kind == kKindProc) e.entries = m.Symbol(e.entries);
    // The location holds a symbol number for an alias, a label for a function or label, and an
    // address space for kKindTypeM. The alias test comes first because it overrides the kind. In
    // the remaining cases the location is not a reference and is left alone.
    const bool alias = (e.attributes & Attr(kAttrAl)) && !(e.attributes & Attr(kAttrAll));
    if (alias) e.location = m.Symbol(e.location);
    else if (e.kind == kKindProc || e.kind == kKindLabe) e.location = m.Label(e.location);
    else if (e.kind == kKindTypeM) e.location = m.Space(e.location);
    x.address_space = uint8_t(m.Space(x.address_space));
    p.file_number = m.File(p.file_number);
    p.running_line += m.line_base;
    // The maps compute new numbers by adding a base, which holds only if each entry lands at the
    // very end of the table. If one did not, later references would point at the wrong symbols, so
    // the import stops.
    if (IMPORT_SYMBOL_RECORDS(e, x, p) != SYMBOL_COUNT()) throw Ecerror(kInternalError, "unit symbols");
  }
  FINISH_SYMBOL_IMPORT();
}

bool SameRange(const SEGMENT_RECORD& a, const SEGMENT_RECORD& b) {
  return a.page == b.page && a.start == b.start && a.end == b.end;
}

// The unit's #org segments are carved here too, each for its function (or
// reserved, as the unit reserved it); ranges every compile carves alike (the
// reset vector) are there already. A range another unit holds raises the
// error of overlapping #org ranges.
void ReadSegments(const UNIT_OBJECT& unit, ImportMaps& m) {
  constexpr uint32_t kPageWords = 512;  // the 12-bit core's page
  // Taken before any function of the unit is appended, so owners can be translated now: with 10
  // functions present, the unit's function 3 will be number 13.
  m.function_base = FUNCTION_COUNT();
  m.function_count = uint32_t(unit.functions.size());
  for (const SEGMENT_BYTES& bytes : unit.segments) {
    const SEGMENT_RECORD theirs = DECODE_SEGMENT(bytes);
    if (theirs.owner == 0) continue;
    bool present = false;
    for (const SEGMENT_RECORD& ours : ROM_SEGMENTS().table)
      present = present || (SameRange(ours, theirs) && ours.owner == kSegmentCarved);
    if (present && theirs.owner == kSegmentCarved) continue;
    // Segment records hold offsets within a page, while CREATE_SEGMENT takes absolute addresses:
    // page 2 with start 16 gives 2 * 512 + 16 = 1040.
    const uint32_t start = theirs.page * kPageWords + theirs.start, end = theirs.page * kPageWords + theirs.end;
    if (!CREATE_SEGMENT(start, end)) FAIL_SEGMENT(start, end, m.file);
    SEGMENT_RECORD& ours = ROM_SEGMENTS().table[ROM_SEGMENTS().open_segment];
    // CREATE_SEGMENT leaves the new segment open. It is closed at once so that code added later
    // does not go into it by default; the functions find it through the identifier map filled
    // below.
    ROM_SEGMENTS().open_segment = 0;
    if (theirs.owner == kSegmentCarved) {
      ours.used = theirs.used;
      continue;
    }
    ours.owner = m.Function(theirs.owner);
    m.segments[theirs.identifier] = ours.identifier;
  }
}

// Functions are appended in the unit's order, because m.Function has already promised them the
// numbers after function_base. ReadSegments must have run before, as it fills the segment map used
// here. A segment identifier missing from that map becomes 0.
void ImportFunctions(const UNIT_OBJECT& unit, ImportMaps& m) {
  for (const UNIT_FUNCTION& uf : unit.functions) {
    FUNCTION_RECORD f = FUNCTION_FROM_BYTES(uf.record.data());
    f.symbol = m.Symbol(f.symbol);
    if (f.identical_table) f.identical_table = m.Symbol(f.identical_table);
    const bool is_main = ENTRY(f.symbol).name == MAIN_ID() && ENTRY(f.symbol).kind == kKindProc;
    if (is_main && MAIN_FUNCTION() != 0) throw Ecerror(kDuplicateFunction, "main() ");
    f.entry_label = m.Label(f.entry_label);
    f.table_label = m.Label(f.table_label);
    if (f.owner != -1) f.owner = m.Function(uint32_t(f.owner));
    f.auto_ram = m.Space(f.auto_ram);
    // What the link works out (call edges, placement) starts afresh.
    const FUNCTION_RECORD fresh;
    f.first_edge = fresh.first_edge, f.page_image = fresh.page_image, f.placed = fresh.placed;
    f.code_size = fresh.code_size, f.visited = fresh.visited, f.order = fresh.order;
    const auto segment = m.segments.find(f.segment);
    f.segment = segment == m.segments.end() ? 0 : segment->second;
    std::vector<OP_RECORD> ops;
    for (const OP_BYTES& op : uf.ops) ops.push_back(TranslateOp(op, m));
    APPEND_IMPORTED_FUNCTION(f, ops, is_main);
  }
}

void ReadMarks(const UNIT_OBJECT& unit, ImportMaps& m) {
  std::vector<SOURCE_MARK> marks = MarkStack();
  for (const UNIT_MARK& u : unit.marks) {
    SOURCE_MARK mark{u.kind, u.number, u.line_record + m.line_base};
    switch (u.kind) {
      case '0':
      case '1':
      case 'I': mark.number = m.File(u.number); break;
      case 'L':
      case 'T':
      case 'V':
        // A declaration whose entries the compile dropped again (a second
        // head of a declared function) leaves marks that name no symbol.
        mark.number = u.number - uint32_t(kFirstEntry) < m.symbol_count ? m.Symbol(u.number) : 0;
        break;
      case 'P':
      case 'f': mark.number = m.Identifier(u.number); break;
      case '{':
      case '}': mark.number = m.Label(u.number); break;
      default: break;
    }
    marks.push_back(mark);
  }
  SetMarkStack(marks);
}

void ReadImage(const UNIT_OBJECT& unit) {
  // The RAM maps are joined: a byte the unit uses is reserved here unless it is already taken, and
  // no reservation is removed.
  RamMap ours;
  COPY_RAM_MAP(ours);
  for (size_t a = 0; a < unit.ram_map.size(); ++a)
    if (unit.ram_map[a] != 0 && ours[a] == 0) RESERVE_RAM_BYTE(uint32_t(a));
  for (const UNIT_ROM_DATA& r : unit.rom_data) {
    if (PROGRAM_IMAGE().rom_data.size() >= kMaxRomDataEntries) throw Ecerror(kLimitReached, "ROM data");
    ROM_DATA_ENTRY entry;
    entry.start = r.start;
    entry.data = r.bytes;
    PROGRAM_IMAGE().rom_data.push_back(entry);
  }
  if (!unit.fuses.empty()) {
    uint8_t status = STATUS_NO_ERROR;
    APPLY_FUSES(unit.fuses, status);
    if (status != STATUS_NO_ERROR) throw Ecerror(status, unit.fuses);
  }
}

void ReadStartupAndInterrupts(const UNIT_OBJECT& unit, ImportMaps& m) {
  for (const OP_BYTES& bytes : unit.init_ops) {
    EXPR_RECORD one;
    // Operations start at index 1, so a record for one op needs two elements, with element 0
    // unused.
    one.operations.resize(2);
    one.operations[1] = TranslateOp(bytes, m);
    one.op_count = 1;
    APPEND_INIT_CODE(one);
  }
  for (const OP_BYTES& bytes : unit.cinit_ops) {
    const OP_RECORD op = TranslateOp(bytes, m);
    APPEND_CINIT_OPS(1, &op);
  }
  kx::InterruptTables& ints = INTERRUPTS();
  for (const UNIT_INTERRUPT& n : unit.interrupts) {
    // A link can have one handler per interrupt number, so a second unit that brings one for the
    // same number is refused, not allowed to replace the first.
    if (ints.INTERRUPT_HAS_HANDLER(n.number))
      throw Ecerror(kImportError, "Duplicate Interrupt " + ints.INTERRUPT_NAME(unsigned(n.number)));
    ints.SET_INTERRUPT_HANDLER(n.number, m.Function(n.handler));
    ints.SET_INTERRUPT_OPTIONS(n.number, n.options);
  }
}

// Constant tables take the names of their symbols' numbers here.
void NameConstantTables(const ImportMaps& m) {
  for (uint16_t id : m.identifiers) {
    const std::string name = IdName(id);
    if (id == 0 || name.empty() || name[0] != '!') continue;
    const size_t hash = name.find('#');
    const std::string number = name.substr(sizeof(kConstTablePrefix) - 1, hash - (sizeof(kConstTablePrefix) - 1));
    const std::string prefix = "@" + name.substr(1, sizeof(kConstTablePrefix) - 2);
    uint32_t n = 0;
    // 100000 stands for "not a usable number": once a character is no digit or the value grows
    // that large, n can no longer drop below it. Such a name, like one whose number is outside the
    // unit's symbols, gets its old digits back.
    for (char c : number) n = c >= '0' && c <= '9' && n < 100000 ? n * 10 + uint32_t(c - '0') : 100000;
    SET_ID_NAME(id, n < 100000 && n >= kFirstEntry && n - kFirstEntry < m.symbol_count
                        ? prefix + std::to_string(n + m.symbol_base)
                        : prefix + number);
  }
}

void ReadUnit(const UNIT_OBJECT& unit, ImportMaps& m, uint8_t export_mode, const std::vector<std::string>& list) {
  if (DEVICE_SELECTED() && unit.part != DEVICE_NAME()) throw Ecerror(kImportError, unit.part + "!=" + DEVICE_NAME());
  ReadSettings(unit);
  std::string map_sizes;
  // The line map sizes are taken before ReadNames adds the unit's files, so that the rebase can
  // tell old content from new. The rebase itself waits until ReadSymbols has set the symbol
  // numbers it asks for.
  LINE_MAP_SIZES(map_sizes);
  ReadNames(unit, m);
  ReadSymbols(unit, m, ExportRule(export_mode, list));
  REBASE_LINE_MAPS(map_sizes, [&m](uint16_t scope) { return m.Symbol(scope); });
  ReadSegments(unit, m);
  ImportFunctions(unit, m);
  ReadMarks(unit, m);
  ReadImage(unit);
  ReadStartupAndInterrupts(unit, m);
  for (const std::string& name : unit.units)
    if (name.find(kMainSuffix) == std::string::npos) ADD_UNIT(name);
  for (const RS232_RECORD_BYTES& stream : unit.streams)
    IMPORT_RS232_STREAM(stream, [&m](uint16_t id) { return m.Identifier(id); });
  NameConstantTables(m);
  SetLineRecord(CURRENT_LINE_RECORD() + (unit.line_records > 0 ? unit.line_records - 1 : 0));
  // With label_base 200 and labels 1 to 5 in the unit, the highest is 205 and the next free label
  // 206. A unit without labels gives 201.
  SET_NEXT_LABEL(uint16_t(std::max(m.highest_label + 1, m.label_base + 1)));
}

}  // namespace

void WRITE_UNIT_OBJECT(const std::string& name, uint8_t export_mode, const std::vector<std::string>& export_list) {
  std::string path = WithObjectExtension(name);
  // The unit is collected and encoded before the output file is created, so an error raised while
  // collecting does not leave a partly written object behind.
  const std::string bytes = ENCODE_UNIT_OBJECT(CollectUnit(ExportRule(export_mode, export_list)));
  if (CREATE_OUTPUT_FILE(path, "Object") || !WRITE_OUTPUT_BYTES(path, bytes)) {
    SET_ERROR_SUBJECT(CANNOT_WRITE_SUBJECT(path));
    throw Ecerror(kCannotWrite, "");
  }
}

void IMPORT_UNIT_OBJECT(const std::string& name, uint8_t export_mode, const std::vector<std::string>& export_list) {
  std::string path = WithObjectExtension(name);
  if (INPUT_FILE_MISSING(path)) throw Ecerror(kFileCannotBeOpened, path);
  // When ADD_UNIT declines the path, the import ends quietly. Units contained in an imported
  // object are entered through the same call in ReadUnit.
  if (!ADD_UNIT(path)) return;
  std::string bytes, error;
  if (!plat::ReadWholeFile(path, bytes, error)) throw Ecerror(kFileCannotBeOpened, path);
  // Decoding checks the file's structure before ReadUnit starts, so a malformed file is rejected
  // before its records enter the tables. Bad references are found only later, during translation.
  const UNIT_OBJECT unit = DECODE_UNIT_OBJECT(bytes, path);
  ImportMaps maps;
  maps.file = path;
  maps.line_base = CURRENT_LINE_RECORD();
  maps.last_line = unit.line_records > 1 ? unit.line_records - 1 : 0;
  maps.label_base = NEW_LABEL();
  current_import = &maps;
  try {
    ReadUnit(unit, maps, export_mode, export_list);
  } catch (...) {
    // Both steps end the import state that the normal path would have ended. Records already added
    // to the tables are not taken back; the error goes on to the caller.
    current_import = nullptr;
    FINISH_SYMBOL_IMPORT();
    throw;
  }
  current_import = nullptr;
  MERGE_DUPLICATE_FUNCTIONS();
}

// The number is an identifier of the unit, not a symbol. It is replaced in place while an import
// runs and left unchanged at other times.
void TRANSLATE_UNIT_SYMBOL(uint16_t& identifier) {
  if (current_import) identifier = current_import->Identifier(identifier);
}

}  // namespace lusk
