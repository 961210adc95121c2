// The pass over a whole function that keeps FSR where it already holds the
// address the code forms again: `d[i].on = 1; d[i].fault = 0;` forms
// &d[i] + 0 and then &d[i] + 1 from the same index, and the second time FSR
// needs only a step of one.
#include "backend/kx_opt.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "backend/kx_cg_links.h"
#include "backend/kx_opt_internal.h"
#include "backend/kx_prc_emit.h"

namespace lusk {

namespace {

using peephole::At;
using peephole::FileField;
using peephole::Flag;
using peephole::IsOrdinaryRam;
using peephole::IsSkip;
using peephole::LabelAt;
using peephole::OwnTemporaries;
using peephole::ReadsFile;
using peephole::RegisterKey;
using peephole::Returns;
using peephole::SetsZ;
using peephole::WNoLongerWanted;
using peephole::WStillWanted;

constexpr uint16_t kNoRegister = 0xFFFF;
constexpr int kLongestWindow = 16;

bool IsStatusBit(const INSTRUCTION_RECORD& r, uint16_t bit) {
  return IS_BIT_INSTRUCTION(r.code) && r.operand == bit;
}

// What a window of straight code leaves behind for each value of the one
// byte it reads from outside: FSR and every byte it writes.
struct Window {
  int start = 0, end = 0;
  uint16_t input = kNoRegister;
  bool inputInAggregate = false;  // an element or member an element's address may reach
  std::vector<uint16_t> written;                   // keys, FSR excluded
  std::vector<std::array<uint8_t, 256>> finals;    // per written byte, per input value
  std::array<uint8_t, 256> fsr{};
};

bool NamesLabel(const INSTRUCTION_RECORD& r) {
  const INSTRUCTION_CODE c = r.code;
  return (r.flags & IF_LABEL_OPERAND) || c == IC_GOTO_LABEL || c == IC_CALL_LABEL || c == IC_GOTO_LABEL_FAR ||
         c == IC_MOVPHW || c == IC_MOVPLW || c == IC_RETLW_LABEL_LOW || c == IC_RETLW_LABEL_HIGH;
}

// Whether control may come to word k other than from the word before it:
// a label stands there that a word of the function names, or one this
// function did not place (a label of the function's own that nothing
// names, such as the one of a condition's second half that its first
// half falls into, is no way in).
bool JumpedTo(int k) {
  if (!LabelAt(k)) return false;
  bool local = false;
  for (const auto& l : EMISSION().localLabels) local = local || l.second == k;
  if (!local) return true;
  for (int j = 1; j <= EMISSION().count; ++j)
    if (NamesLabel(At(j)) && LABEL_POSITION(At(j).operand) == k) return true;
  return false;
}

// A set or clear of one of FSR's bank bits.
bool SelectsBank(const INSTRUCTION_RECORD& r) {
  return (r.code == IC_BCF || r.code == IC_BSF) && FileField(r) == REG_FSR && (r.operand & 7) >= 5;
}

// A byte the window may write: the compiler's own bytes (scratch,
// temporaries, FSR's save byte, whose writes name FSR), never a program's
// variable.
bool MayWrite(const INSTRUCTION_RECORD& r) {
  const uint16_t save = CodegenHooks().save_byte1;
  if (FileField(r) <= REG_FSR) return false;
  if (save != 0 && save < 16 && FileField(r) == save) return true;
  return IsOrdinaryRam(r) && (r.flags & (IF_TEMPORARY | IF_SCRATCH)) != 0;
}

// Runs [start, end] (end the MOVWF FSR) for one input value and one C
// coming in; false when it reads W from before the window, a second byte
// from outside, or does anything but arithmetic on W, the compiler's bytes
// and C.
class Runner {
 public:
  // C as it comes in is either value: a window may rotate it in and mask
  // it away.
  Runner(uint8_t value, bool carry) : value_(value), c_(carry) {}

  bool Run(Window& w) {
    for (int k = w.start; k <= w.end; ++k)
      if (!Step(w, At(k), k == w.end)) return false;
    return true;
  }
  uint8_t Final(uint16_t key) const { return Lookup(key).value_or(0); }
  uint8_t W() const { return w_; }

 private:
  std::optional<uint8_t> Lookup(uint16_t key) const {
    for (const auto& [k, v] : bytes_)
      if (k == key) return v;
    return std::nullopt;
  }
  bool Read(Window& w, const INSTRUCTION_RECORD& r, uint8_t& out) {
    const uint16_t key = RegisterKey(r);
    if (auto v = Lookup(key)) return out = *v, true;
    if (FileField(r) <= REG_FSR || !IsOrdinaryRam(r)) return false;
    if (w.input == kNoRegister) {
      w.input = key;
      w.inputInAggregate = (r.flags & IF_VARIABLE) && !CG_IS_LONE_VARIABLE(r.reference);
    }
    if (w.input != key) return false;
    out = value_;
    return true;
  }
  void Write(uint16_t key, uint8_t v) {
    for (auto& [k, old] : bytes_)
      if (k == key) return void(old = v);
    bytes_.push_back({key, v});
  }
  bool Step(Window& w, const INSTRUCTION_RECORD& r, bool last);

  uint8_t value_;
  uint8_t w_ = 0;
  bool wKnown_ = false, c_ = false;
  std::vector<std::pair<uint16_t, uint8_t>> bytes_;
};

bool Runner::Step(Window& w, const INSTRUCTION_RECORD& r, bool last) {
  const INSTRUCTION_CODE c = r.code;
  if (r.flags & (IF_PROTECTED | IF_RAW_WORD | IF_LABEL_OPERAND | IF_DATA_WORD | IF_FSR_STEP_BACK)) return false;
  switch (c) {
    case IC_MOVLW: w_ = uint8_t(r.operand), wKnown_ = true; return !last;
    case IC_ANDLW: case IC_IORLW: case IC_XORLW: {
      if (!wKnown_) return false;
      const uint8_t k = uint8_t(r.operand);
      w_ = c == IC_ANDLW ? uint8_t(w_ & k) : c == IC_IORLW ? uint8_t(w_ | k) : uint8_t(w_ ^ k);
      return !last;
    }
    case IC_CLRW: w_ = 0, wKnown_ = true; return !last;
    case IC_BCF: case IC_BSF:
      // A bank select inside the window serves only the window's own
      // bytes: the load of FSR that ends it sets every bit of FSR.
      if (SelectsBank(r)) return !last;
      if (!IsStatusBit(r, BIT_C)) return false;
      c_ = c == IC_BSF;
      return !last;
    default: break;
  }
  if (!IS_FILE_INSTRUCTION(c) || IS_BIT_INSTRUCTION(c) || IS_SKIP_INSTRUCTION(c)) return false;
  if (c == IC_MOVWF && FileField(r) == REG_FSR) {
    if (!last || !wKnown_) return false;
    return true;
  }
  if (last) return false;
  const bool toFile = WRITES_FILE(c);
  if (toFile && !MayWrite(r)) return false;
  uint8_t f = 0;
  if (c != IC_MOVWF && c != IC_CLRF && !Read(w, r, f)) return false;
  const bool usesW = WStillWanted(c);
  if (usesW && !wKnown_) return false;
  int result = 0;
  switch (c & ~1) {
    case IC_ADDWF_F: result = f + w_, c_ = result > 255; break;
    case IC_SUBWF_F: result = f - w_, c_ = f >= w_; break;
    case IC_ANDWF_F: result = f & w_; break;
    case IC_IORWF_F: result = f | w_; break;
    case IC_XORWF_F: result = f ^ w_; break;
    case IC_COMF_F: result = ~f; break;
    case IC_INCF_F: result = f + 1; break;
    case IC_DECF_F: result = f - 1; break;
    case IC_MOVF_F: result = f; break;
    case IC_SWAPF_F: result = (f << 4) | (f >> 4); break;
    case IC_RLF_F: case IC_RRF_F:
      result = (c & ~1) == IC_RLF_F ? (f << 1) | c_ : (f >> 1) | (c_ << 7);
      c_ = (c & ~1) == IC_RLF_F ? (f & 0x80) != 0 : (f & 1) != 0;
      break;
    default:
      if (c == IC_MOVWF) result = w_;
      else if (c == IC_CLRF) result = 0;
      else return false;
  }
  if (toFile) Write(RegisterKey(r), uint8_t(result));
  else w_ = uint8_t(result), wKnown_ = true;
  return true;
}

// The window [start, end] as a function of its input byte, or nothing when
// it is not one: straight code (no label inside, no skip before any word)
// that writes nothing but the compiler's bytes and never its own input,
// and whose results do not depend on C as it comes in.
std::optional<Window> WindowAt(int start, int end) {
  if (start < 1 || IsSkip(start - 1)) return std::nullopt;
  for (int k = start + 1; k <= end; ++k)
    if (JumpedTo(k)) return std::nullopt;
  Window w;
  w.start = start, w.end = end;
  for (int v = 0; v < 256; ++v) {
    Runner run{uint8_t(v), false}, other{uint8_t(v), true};
    if (!run.Run(w) || !other.Run(w) || run.W() != other.W()) return std::nullopt;
    if (v == 0) {
      for (int k = start; k < end; ++k)
        if (IS_FILE_INSTRUCTION(At(k).code) && WRITES_FILE(At(k).code)) {
          const uint16_t key = RegisterKey(At(k));
          if (key == w.input) return std::nullopt;
          if (std::find(w.written.begin(), w.written.end(), key) == w.written.end()) w.written.push_back(key);
        }
      w.finals.resize(w.written.size());
    }
    w.fsr[size_t(v)] = run.W();
    for (size_t b = 0; b < w.written.size(); ++b) {
      w.finals[b][size_t(v)] = run.Final(w.written[b]);
      if (other.Final(w.written[b]) != run.Final(w.written[b])) return std::nullopt;
    }
    if (w.input == kNoRegister) {  // nothing read from outside: one value
      std::fill(w.fsr.begin(), w.fsr.end(), run.W());
      for (auto& f : w.finals) std::fill(f.begin(), f.end(), f[0]);
      break;
    }
  }
  return w;
}

bool LoadsFsr(int k) {
  const INSTRUCTION_RECORD& r = At(k);
  return r.code == IC_MOVWF && FileField(r) == REG_FSR;
}

bool WritesKey(const INSTRUCTION_RECORD& r, uint16_t key) {
  return IS_FILE_INSTRUCTION(r.code) && WRITES_FILE(r.code) && RegisterKey(r) == key;
}

// Whether control reaches `start` only from `from` through the straight
// code between, which leaves FSR as it was (`banks`: but for its bank
// bits): no label, no call, no word the compiler does not read, no other
// write of FSR, none of PCL.
bool Undisturbed(int from, int start, bool banks) {
  for (int k = from + 1; k <= start; ++k)
    if (JumpedTo(k)) return false;
  for (int k = from + 1; k < start; ++k) {
    const INSTRUCTION_RECORD& r = At(k);
    const bool control = r.code == IC_CALL || r.code == IC_CALL_LABEL || r.code == IC_DATA || r.code == IC_EMPTY;
    if (control || (r.flags & (IF_PROTECTED | IF_RAW_WORD | IF_CALL_BY_JUMP | IF_JUMP_CALL))) return false;
    if (!IS_FILE_INSTRUCTION(r.code) || (banks && SelectsBank(r))) continue;
    const uint16_t f = FileField(r);
    if ((f == REG_FSR && (WRITES_FILE(r.code) || IS_BIT_INSTRUCTION(r.code))) || (f == REG_PCL && WRITES_FILE(r.code)))
      return false;
  }
  return true;
}

// What a later instruction may still read, a bit each: W, Z, C (with DC)
// and the bytes of `keys`.
struct Wanted {
  static constexpr uint32_t kW = 1, kZ = 2, kC = 4;
  std::vector<uint16_t> keys;  // bit 3 + index
  uint32_t KeyBits() const { return ((1u << keys.size()) - 1) << 3; }
  // The literals the function loads: an address among them may reach a
  // byte through FSR. Elsewhere FSR holds the address of a program's
  // variable, an element or member of it, none of the compiler's bytes.
  std::vector<uint16_t> literals;
  uint32_t AddressedBits() const {
    uint32_t bits = 0;
    for (size_t b = 0; b < keys.size(); ++b) {
      const uint16_t key = keys[b];
      for (const uint16_t literal : literals) {
        // No variable starts on a special register.
        const uint16_t place = key < 16 ? uint16_t(literal & 0x1F) : literal;
        if (!CG_SPECIAL_REGISTER(place) && key >= place && key < place + 8) bits |= 1u << (3 + b);
      }
    }
    return bits;
  }
  // The function's own temporaries.
  std::vector<uint16_t> own;
  uint32_t OwnBits() const {
    uint32_t bits = 0;
    for (const uint16_t key : own) bits |= BitOf(key);
    return bits;
  }
  uint32_t BitOf(uint16_t key) const {
    const auto found = std::find(keys.begin(), keys.end(), key);
    return found == keys.end() ? 0 : 1u << (3 + (found - keys.begin()));
  }
};

// Whether instruction r reads anything of `want`; true as well for a word
// whose reads this walk does not know.
bool ReadsWanted(const INSTRUCTION_RECORD& r, const Wanted& names, uint32_t want) {
  if (r.flags & (IF_PROTECTED | IF_RAW_WORD)) return true;
  const INSTRUCTION_CODE c = r.code;
  // The caller reads none of the function's own temporaries, nor W after
  // a RETLW (the jump back of a function called by jump may hand it W).
  if (Returns(r)) return (want & ~(names.OwnBits() | (c == IC_GOTO_LABEL_FAR ? 0 : Wanted::kW))) != 0;
  if (r.flags & (IF_CALL_BY_JUMP | IF_JUMP_CALL | IF_STUB_LABEL)) return true;
  if (c == IC_DATA || c == IC_EMPTY || c == IC_CALL || c == IC_CALL_LABEL || c == IC_GOTO || c == IC_GOTO_LABEL_FAR)
    return true;
  if ((want & Wanted::kW) && WStillWanted(c)) return true;
  if (!IS_FILE_INSTRUCTION(c)) return false;
  const uint16_t f = FileField(r);
  const bool z = want & Wanted::kZ, carry = want & Wanted::kC;
  if (f == REG_PCL && WRITES_FILE(c)) return true;
  if (f == REG_STATUS) {
    if (!IS_BIT_INSTRUCTION(c)) return z || carry;
    if (c == IC_BTFSC || c == IC_BTFSS) return (z && r.operand == BIT_Z) || (carry && (r.operand & 7) < 2);
    return false;
  }
  if (carry && c >= IC_RLF_F && c <= IC_RRF_W) return true;
  if (!ReadsFile(c)) return false;
  if (f == REG_INDF) return (want & names.AddressedBits()) != 0;
  return (want & names.BitOf(RegisterKey(r))) != 0;
}

uint32_t Forget(const INSTRUCTION_RECORD& r, const Wanted& names, uint32_t want) {
  const INSTRUCTION_CODE c = r.code;
  if (WNoLongerWanted(c)) want &= ~Wanted::kW;
  if (SetsZ(c) || IsStatusBit(r, BIT_Z)) want &= ~Wanted::kZ;
  if ((c & ~1) == IC_ADDWF_F || (c & ~1) == IC_SUBWF_F || IsStatusBit(r, BIT_C)) want &= ~Wanted::kC;
  if (IS_FILE_INSTRUCTION(c) && WRITES_FILE(c) && !ReadsFile(c)) want &= ~names.BitOf(RegisterKey(r));
  return want;
}

// Whether code from position `from` on may read W, the flags or a byte of
// `names` before writing it, on any way control may go.
bool ReadLater(int from, const Wanted& names) {
  const int end = EMISSION().count;
  std::vector<std::pair<int, uint32_t>> work{{from, Wanted::kW | Wanted::kZ | Wanted::kC | names.KeyBits()}};
  std::vector<uint32_t> seen(size_t(end) + 2, 0);
  while (!work.empty()) {
    auto [k, want] = work.back();
    work.pop_back();
    if (want == 0) continue;
    if (k < 1 || k > end) return true;
    want &= ~seen[size_t(k)];  // what was looked for from here already
    if (want == 0) continue;
    seen[size_t(k)] |= want;
    const INSTRUCTION_RECORD& r = At(k);
    if (ReadsWanted(r, names, want)) return true;
    want = Forget(r, names, want);
    if (r.code == IC_SLEEP || Returns(r)) continue;
    if (r.code == IC_GOTO_LABEL) {
      work.push_back({LABEL_POSITION(r.operand), want});
      continue;
    }
    work.push_back({k + 1, want});
    if (IS_SKIP_INSTRUCTION(r.code)) work.push_back({k + 2, want});
  }
  return false;
}

using Values = std::array<uint8_t, 256>;

// The one difference b - a has for every input value, if there is one.
std::optional<uint8_t> Gap(const Values& a, const Values& b) {
  const uint8_t d = uint8_t(b[0] - a[0]);
  for (size_t v = 0; v < a.size(); ++v)
    if (uint8_t(b[v] - a[v]) != d) return std::nullopt;
  return d;
}

INSTRUCTION_RECORD Word(const INSTRUCTION_RECORD& model, INSTRUCTION_CODE code, uint16_t operand, uint32_t line) {
  INSTRUCTION_RECORD r = model;
  r.code = code, r.operand = operand, r.reg = operand;
  r.flags = 0, r.reference = 0, r.sourceLine = line;
  return r;
}

// The words that step FSR from what one load left to what the next one
// forms, d apart: nothing, INCF/DECF FSR once or twice, or MOVLW d;
// ADDWF FSR,F; with `copySave` FSR copied into its save byte behind.
std::vector<INSTRUCTION_RECORD> StepFsr(uint8_t d, bool copySave, const INSTRUCTION_RECORD& load, uint32_t line) {
  std::vector<INSTRUCTION_RECORD> words;
  if (d != 0 && (d <= 2 || d >= 254))
    words.assign(d <= 2 ? d : 256 - d, Word(load, d <= 2 ? IC_INCF_F : IC_DECF_F, REG_FSR, line));
  else if (d != 0)
    words = {Word(load, IC_MOVLW, d, line), Word(load, IC_ADDWF_F, REG_FSR, line)};
  if (copySave)
    words.insert(words.end(), {Word(load, IC_MOVF_W, REG_FSR, line),
                               Word(load, IC_MOVWF, CodegenHooks().save_byte1, line)});
  return words;
}

// The words that load FSR from its save byte, e above what the byte holds:
// MOVF save,W or MOVLW e; ADDWF save,W (ADDWF save,F; MOVF save,W where
// the byte must hold the new address too), then MOVWF FSR.
std::vector<INSTRUCTION_RECORD> ReloadFsr(uint8_t e, bool keepSave, const INSTRUCTION_RECORD& load, uint32_t line) {
  const uint16_t save = CodegenHooks().save_byte1;
  std::vector<INSTRUCTION_RECORD> words;
  if (e != 0) words.push_back(Word(load, IC_MOVLW, e, line));
  if (e != 0 && keepSave) words.push_back(Word(load, IC_ADDWF_F, save, line));
  words.push_back(Word(load, e != 0 && !keepSave ? IC_ADDWF_W : IC_MOVF_W, save, line));
  words.push_back(Word(load, IC_MOVWF, REG_FSR, line));
  return words;
}

// The bytes `later` writes that may not already hold what it writes
// (written so by `earlier`, not since).
Wanted BytesChanged(const Window& earlier, const Window& later) {
  Wanted names;
  for (int k = 1; k <= EMISSION().count; ++k)
    if (At(k).code == IC_MOVLW) names.literals.push_back(uint16_t(At(k).operand & 0xFF));
  names.own = OwnTemporaries();
  for (size_t b = 0; b < later.written.size(); ++b) {
    const uint16_t key = later.written[b];
    const auto same = std::find(earlier.written.begin(), earlier.written.end(), key);
    bool kept = same != earlier.written.end() && earlier.finals[size_t(same - earlier.written.begin())] == later.finals[b];
    for (int k = earlier.end + 1; kept && k < later.start; ++k) kept = !WritesKey(At(k), key);
    if (!kept) names.keys.push_back(key);
  }
  return names;
}

// Drops `key` from the bytes looked for; whether it was there.
bool Drop(Wanted& names, uint16_t key) {
  const auto found = std::find(names.keys.begin(), names.keys.end(), key);
  if (found == names.keys.end()) return false;
  names.keys.erase(found);
  return true;
}

// The words that may stand for `later`, which forms from the same input
// byte as `earlier` (left alone between them) the address FSR holds since
// `earlier` or one a constant step away; empty when none may. W and the
// flags `later` leaves, and the bytes it writes that do not already hold
// the same, must be read by nothing after it; FSR's save byte, where it is
// read, gets the new address. Where bank selects came between, FSR comes
// back from its save byte, which `earlier` wrote (`reload`).
std::optional<std::vector<INSTRUCTION_RECORD>> Replacement(const Window& earlier, const Window& later, bool reload,
                                                           bool& saveChanged) {
  const uint16_t save = CodegenHooks().save_byte1;
  if (earlier.input != later.input) return std::nullopt;
  // A write through FSR between may reach the input byte where that is an
  // element of the array (or a member of the structure) whose element FSR
  // addresses.
  for (int k = earlier.end + 1; k < later.start; ++k)
    if (later.input != kNoRegister &&
        (WritesKey(At(k), later.input) || (later.inputInAggregate && WritesKey(At(k), REG_INDF))))
      return std::nullopt;
  Wanted names = BytesChanged(earlier, later);
  if (names.keys.size() > 28) return std::nullopt;
  const uint32_t line = At(later.start).sourceLine;
  const INSTRUCTION_RECORD& load = At(later.end);
  const bool saveRead = ReadLater(later.end + 1, names);
  const bool saveWritten = Drop(names, save);
  if (saveRead && (!saveWritten || ReadLater(later.end + 1, names))) return std::nullopt;
  saveChanged = saveRead;
  if (!reload) {
    const std::optional<uint8_t> d = Gap(earlier.fsr, later.fsr);
    if (!d) return std::nullopt;
    return StepFsr(*d, saveRead, load, line);
  }
  const auto held = std::find(earlier.written.begin(), earlier.written.end(), save);
  if (save == 0 || save >= 16 || held == earlier.written.end()) return std::nullopt;
  for (int k = earlier.end + 1; k < later.start; ++k)
    if (WritesKey(At(k), save)) return std::nullopt;
  const std::optional<uint8_t> e = Gap(earlier.finals[size_t(held - earlier.written.begin())], later.fsr);
  if (!e) return std::nullopt;
  saveChanged = saveRead && *e != 0;
  return ReloadFsr(*e, saveChanged, load, line);
}

// The longest window ending at the load of FSR at `end`.
std::optional<Window> LongestWindow(int from, int end) {
  for (int start = std::max(from, end - kLongestWindow); start <= end; ++start)
    if (std::optional<Window> w = WindowAt(start, end)) return w;
  return std::nullopt;
}

// The first of the bank selects right before `start` that nothing but
// the window behind them needs once FSR is loaded whole.
int BankSelectsBefore(int from, int start) {
  int cut = start;
  while (cut - 1 > from && SelectsBank(At(cut - 1)) && !JumpedTo(cut - 1) && !IsSkip(cut - 2) &&
         !(At(cut - 1).flags & IF_PROTECTED))
    --cut;
  return cut;
}

// The words of [cut, end] that stay in the function's code: a store into
// FSR's save byte goes where nothing reads it, which a load from the byte
// may change.
int WordsItSaves(int cut, int end) {
  int words = end - cut + 1;
  for (int k = cut; k <= end; ++k) words -= WritesKey(At(k), CodegenHooks().save_byte1) ? 1 : 0;
  return words;
}

// Forgets the bytes of `held` that [from, to) writes.
void ForgetWritten(Window& held, int from, int to) {
  for (size_t b = held.written.size(); b-- > 0;) {
    bool written = false;
    for (int k = from; k < to; ++k) written = written || WritesKey(At(k), held.written[b]);
    if (!written) continue;
    held.written.erase(held.written.begin() + long(b));
    held.finals.erase(held.finals.begin() + long(b));
  }
}

// Replaces the load of FSR at `end` by a step from what `held` left in it,
// or a load from its save byte, where a window before it repeats `held`;
// `held` then describes what FSR and the bytes hold after the new words.
// False when no window does.
bool ReplaceRepeatedLoad(Window& held, int end) {
  const uint16_t save = CodegenHooks().save_byte1;
  for (int start = std::max(held.end + 1, end - kLongestWindow); start <= end; ++start) {
    // Bank selects right before the window go with it: FSR is then as
    // `held` left it where no other ones came between.
    const int cut = BankSelectsBefore(held.end, start);
    const bool strict = Undisturbed(held.end, cut, false) && !JumpedTo(start);
    if (!strict && !Undisturbed(held.end, start, true)) continue;
    const std::optional<Window> later = WindowAt(start, end);
    if (!later) continue;
    bool saveChanged = false;
    const auto words = Replacement(held, *later, !strict, saveChanged);
    if (!words) continue;
    if (int(words->size()) >= WordsItSaves(cut, end) - (strict ? 0 : 1)) return false;
    ForgetWritten(held, held.end + 1, cut);
    if (saveChanged) {
      const auto found = std::find(held.written.begin(), held.written.end(), save);
      if (found == held.written.end()) held.written.push_back(save), held.finals.emplace_back();
      held.finals[size_t(std::find(held.written.begin(), held.written.end(), save) - held.written.begin())] = later->fsr;
    }
    const uint16_t labelled = At(cut).flags & IF_LABEL_BEFORE;
    std::copy(words->begin(), words->end(), &At(cut));
    if (!words->empty()) At(cut).flags |= labelled;
    DELETE_INSTRUCTIONS(uint16_t(cut + int(words->size())), uint16_t(end));
    held.fsr = later->fsr;
    held.start = cut;
    held.end = cut + int(words->size()) - 1;
    return true;
  }
  return false;
}

}  // namespace

void REPEATED_POINTER_LOADS_IN_FUNCTION() {
  const CodegenLinks& t = CodegenHooks();
  const EMISSION_STATE& e = EMISSION();
  if (t.fsr_mirrored || e.wordsBelowFullLevel || t.debugger_mode) return;
  std::optional<Window> held;
  for (int k = 1; k <= EMISSION().count; ++k) {
    if (!LoadsFsr(k) || Flag(k, IF_PROTECTED)) continue;
    if (held && ReplaceRepeatedLoad(*held, k)) {
      k = held->end;
      continue;
    }
    held = LongestWindow(held ? held->end + 1 : 1, k);
  }
}

}  // namespace lusk
