#include "random_program.h"

#include <algorithm>
#include <deque>
#include <random>
#include <regex>
#include <tuple>

#include "pic12_parts.h"

namespace randprog {

namespace {

constexpr double kIntMax = 2147483647.0;

struct Type {
  int width = 8;  // 1, 8, 16 or 32
  bool isSigned = false;

  int Bytes() const { return width == 1 ? 1 : width / 8; }
  // Width as an operand of an operation (a bit counts as a byte).
  int OperandWidth() const { return width == 1 ? 8 : width; }
  double Max() const { return width == 1 ? 1 : isSigned ? std::ldexp(1.0, width - 1) : std::ldexp(1.0, width) - 1; }
};

std::string TypeName(Type t) {
  const std::string base = "int" + std::to_string(t.width);
  return t.isSigned ? "signed " + base : base;
}

Type Unsigned(int width) { return {width, false}; }

struct Field {
  std::string name;
  Type type;
  int length = 0;  // > 0: an array of `type`
  int bits = 0;    // > 0: a bit field of that many bits, declared int8
  int Bits() const { return bits ? bits : 8 * type.Bytes() * std::max(length, 1); }
};

struct Record {
  std::string name;
  bool isUnion = false;
  std::vector<Field> fields;
  // Bit fields come in groups of eight bits: no byte is left partly unused.
  int Bytes() const {
    int total = 0;
    for (const Field& f : fields) total = isUnion ? std::max(total, f.Bits()) : total + f.Bits();
    return total / 8;
  }
  // The member that covers every byte of a union.
  const Field& Widest() const {
    return *std::max_element(fields.begin(), fields.end(),
                             [](const Field& a, const Field& b) { return a.Bits() < b.Bits(); });
  }
};

enum class Storage { Global, Local, Static, Param };

struct Var {
  std::string name;
  Type type;
  int dim1 = 0, dim2 = 0;  // array dimensions, 0 for none
  const Record* record = nullptr;
  Storage storage = Storage::Global;
  bool counter = false;   // a loop counter: generated statements only read it
  int loopCount = 0;      // a counter inside its loop: the values it runs through, 0 outside
  int located = -1;       // #locate address, -1 when the compiler places it
  bool pointable = true;  // a pointer may hold its address (bank 0 under *=5)
  bool frozen = false;    // a loop's variable: statements inside the loop only read it

  bool IsScalar() const { return dim1 == 0 && !record; }
  int Count() const { return std::max(dim1, 1) * std::max(dim2, 1); }
  // An int1 array keeps eight elements in a byte.
  int Bytes() const { return record ? record->Bytes() * Count() : type.width == 1 ? (Count() + 7) / 8 : type.Bytes() * Count(); }
};

// The members that hold a record's value: every field of a structure, the
// widest member of a union.
std::vector<const Field*> ValueFields(const Record& record) {
  if (record.isUnion) return {&record.Widest()};
  std::vector<const Field*> fields;
  for (const Field& f : record.fields) fields.push_back(&f);
  return fields;
}

// Every scalar element of v, as text, with its type.
std::vector<std::pair<std::string, Type>> Elements(const Var& v) {
  std::vector<std::pair<std::string, Type>> elements;
  std::vector<std::string> bases;
  if (!v.dim1) bases.push_back(v.name);
  for (int i = 0; i < v.dim1; ++i) {
    const std::string row = v.name + "[" + std::to_string(i) + "]";
    if (!v.dim2) bases.push_back(row);
    for (int j = 0; j < v.dim2; ++j) bases.push_back(row + "[" + std::to_string(j) + "]");
  }
  for (const std::string& base : bases) {
    if (!v.record) {
      elements.push_back({base, v.type});
      continue;
    }
    for (const Field* f : ValueFields(*v.record)) {
      if (!f->length) elements.push_back({base + "." + f->name, f->type});
      for (int k = 0; k < f->length; ++k) elements.push_back({base + "." + f->name + "[" + std::to_string(k) + "]", f->type});
    }
  }
  return elements;
}

// An expression and what the generator knows of its value.
struct Expr {
  std::string text;
  Type type;           // the dialect's type: the width it is computed in
  bool exact = false;  // C's value equals the dialect's (else only the low type.width bits agree)
  bool cUnsigned = false;  // C computes it as unsigned int (no overflow possible)
  double bound = 0;        // largest magnitude of C's value
};

Expr Leaf(const std::string& text, Type type) {
  return {text, type, true, type.width == 32 && !type.isSigned, type.Max()};
}

// The lowest bit of e; C still computes it unsigned when e is an unsigned
// 32-bit value, which a comparison beside a signed operand must know.
Expr LowBit(const Expr& e) {
  Expr bit = Leaf("(" + e.text + " & 1)", Unsigned(8));
  bit.cUnsigned = e.cUnsigned;
  return bit;
}

struct Function {
  std::string name;
  Type result;
  bool returns = false;
  std::vector<Var*> params;
  bool pure = false;  // writes nothing but its own locals: callable inside expressions
  int level = 0;      // 0 main, 1 called by main, 2 called by main or level 1
  std::string pointer;  // a first parameter that points to a variable of the caller, empty for none
  Type pointee;
  // Elements of globals every call writes, and those it reads before it
  // writes anything.
  std::vector<std::pair<std::string, Type>> writes, reads;
  std::string header;           // the declarator, for a prototype
  int firstLine = 0, endLine = 0;  // where its definition lies in the program
};

// Where statements are being generated.
struct Scope {
  Function* function = nullptr;
  std::vector<Var*> vars;  // readable here
  int loopDepth = 0;
  int nesting = 0;
};

class Generator {
 public:
  Generator(uint64_t seed, const Options& options) : rng_(seed), options_(options) {}
  Program Run();

 private:
  // Randomness.
  int Pick(int n) { return static_cast<int>(rng_() % static_cast<uint64_t>(n)); }
  int Between(int low, int high) { return low + Pick(high - low + 1); }
  bool Chance(int percent) { return Pick(100) < percent; }
  template <class T>
  T& OneOf(std::vector<T>& items) { return items[Pick(static_cast<int>(items.size()))]; }
  Type RandomType(bool allowBit);
  uint32_t RandomValue(Type t);
  std::string Constant(Type t);

  // Output.
  void Emit(const std::string& text, bool removable = false);
  void Declare(const std::string& text);  // a declaration at the top of the current function
  int Open(const std::string& text);  // a removable statement that spans lines; returns its first line
  void Close(int first, const std::string& text = "}");
  std::string Indent() const { return std::string(2 * indent_, ' '); }

  // RAM.
  int TotalRam() const;
  bool Take(int bytes);
  int LocateInBank(int bank, int bytes);
  int LocationBank();

  // Declarations.
  Var* NewVar(const std::string& prefix, Type type, Storage storage);
  void MakeRecords();
  void AddBitFields(Record& record);
  void MakeGlobals();
  std::string Declaration(const Var& v) const;
  void InitVar(const Var& v, Scope& scope);
  Var* CounterFor(Scope& scope);

  // Expressions.
  Expr Any(int width, Scope& scope, int depth);       // low `width` bits right, or exact
  Expr Exact(Scope& scope, int depth);                // exact in C and the dialect
  Expr ExactOfType(Type t, Scope& scope, int depth);  // exact, of type t
  Expr Read(Scope& scope, int depth, const Type* want);
  Expr Binary(int width, Scope& scope, int depth);
  Expr Shift(int width, Scope& scope, int depth);
  Expr SubtractAcrossWidths(int width, Scope& scope, int depth);
  Expr Compare(Scope& scope, int depth);
  Expr Call(Scope& scope, int depth, bool inExpression);
  Expr CastTo(Type t, const Expr& e);
  Expr Widen(int width, Expr e);
  void SameWidth(Expr& a, Expr& b, int width);
  Expr AsUnsigned(const Expr& e);
  Expr MulDiv(int width, Scope& scope, int depth);
  Expr NegativeConstant();
  Expr Condition(Scope& scope, int depth);
  Expr Bit(Scope& scope, int depth);
  std::string Index(int length, Scope& scope, int depth);
  std::string Element(const Var& v, Scope& scope, int depth, Type& type, const Field** field = nullptr);
  bool PickElement(Scope& scope, bool write, int minWidth, int maxWidth, bool address, std::string& text, Type& type);
  bool BuiltinValue(Scope& scope, int depth, Expr& e);
  std::string ByteArgument(Scope& scope, int depth);
  bool MemberSize(Scope& scope, Expr& e);
  bool WideTruth(Scope& scope, int depth, Expr& e);
  Expr SelfOperation(int width, Scope& scope, int depth);
  Expr RangeEdgeCompare(Scope& scope, int depth);
  std::string EdgeComparison(const std::string& value, Type to, int64_t low, int64_t high);

  // Statements.
  bool Writable(const Var& v, const Scope& scope) const;
  bool LValue(Scope& scope, int depth, std::string& text, Type& type, bool scalarOnly = false,
              const Field** field = nullptr);
  void Statements(Scope& scope, int count);
  void Statement(Scope& scope);
  void Assign(Scope& scope);
  void Compound(Scope& scope);
  void IncDec(Scope& scope);
  void If(Scope& scope);
  void Loop(Scope& scope);
  void Switch(Scope& scope);
  bool Reachable(const Scope& scope, const Function& f) const;
  std::string Arguments(const Function& f, Scope& scope, int depth);
  bool CallStatement(Scope& scope, const Var* valueArgument = nullptr, const Var* addressArgument = nullptr);
  void EmitCall(Scope& scope, Function& f, const Var* valueArgument = nullptr, const Var* addressArgument = nullptr);
  void SideEffectLogic(Scope& scope);
  void PointerWalk(Scope& scope);
  void RecordPointerWalk(Scope& scope);
  void PointerToPointer(Scope& scope);
  std::string ThroughPointerToPointer(Scope& scope, const Var& v, const std::string& pp, int position);
  void Body(Scope& scope, int count);
  void BuiltinStatement(Scope& scope);
  void KnownValue(Scope& scope);
  void UseKnownValue(Scope& scope, const Var& v);
  void KnownAcrossCall(Scope& scope);
  void KnownSwitch(Scope& scope);
  void LoopFromKnownStart(Scope& scope);
  void JoinInExpression(Scope& scope);
  void ForwardGoto(Scope& scope);
  std::vector<Var*> KnownCandidates(const Scope& scope, bool localsOnly) const;
  std::vector<Var*> AddressesFor(const Scope& scope, Type type) const;
  std::string UseOfKnownBit(Scope& scope, const Var& v);
  bool LaterStatement(Scope& scope);
  std::string ValueFor(Scope& scope, const Var& v);
  std::string StepOf(Scope& scope, const Var& v);
  std::string ReadOf(const Var& v);
  void Observe(Scope& scope, const std::string& value, const Var* except);
  void StoreOnSomePaths(Scope& scope);
  void LocalAddress(Scope& scope);
  void OverwrittenStore(Scope& scope);
  void LoopCarried(Scope& scope);
  void DecidedInArm(Scope& scope);
  void SwitchOnVariable(Scope& scope);
  Var* GlobalElement(Scope& scope, std::string& text, Type& type);
  void TouchGlobals(Scope& scope, Function& f);
  std::vector<Function*> Touching(const Scope& scope, bool reading);
  void ReadAfterStore(Scope& scope, const std::string& target, Type type);
  void GlobalWrittenByCall(Scope& scope);
  void IndexedStoreBeside(Scope& scope);
  void GlobalWrittenTwice(Scope& scope);
  std::string ByteMaskConstant(Type t);
  void CompoundThroughFsr(Scope& scope);
  void SliceOfSteppedValue(Scope& scope);
  void BodyAfterMain(const Function& f);

  // Functions and the whole program.
  void MakeFunction(int level);
  void MakeMain();
  void Locals(Scope& scope, const std::vector<Var*>& locals, int counters);
  void FoldIntoResults(const Var& v);
  void EmitHostBuiltins();

  std::mt19937_64 rng_;
  Options options_;
  Program program_;
  int indent_ = 0;
  int declarationsEnd_ = 0;  // where the current function's declarations end
  int ramLeft_ = 0;
  int mulDivRam_ = 0;  // room set aside for the multiply and divide routines; 0: the program has none
  bool recordPointerRam_ = false;  // a byte set aside for the first structure pointer
  bool pointerPairRam_ = false;    // two bytes set aside for the first pointer to a pointer
  // The structure pointers of the current function, by the record they point to.
  std::vector<std::pair<const Record*, std::string>> recordPointers_;
  int statementsLeft_ = 0;
  std::vector<std::vector<bool>> used_;  // per bank, per register: taken by a located object
  std::deque<Var> storage_;
  std::deque<Record> records_;
  std::deque<Function> functions_;
  std::vector<Var*> globals_;
  Var* results_ = nullptr;
  int nextResult_ = 0;
  int names_ = 0;
};

// ---------------------------------------------------------------- randomness

Type Generator::RandomType(bool allowBit) {
  if (allowBit && Chance(8)) return {1, false};
  static const int kWidths[] = {8, 8, 16, 16, 32};
  return {kWidths[Pick(5)], Chance(40)};
}

uint32_t Generator::RandomValue(Type t) {
  const uint32_t mask = t.width == 32 ? 0xFFFFFFFFu : (1u << t.width) - 1;
  switch (Pick(5)) {
    case 0: return static_cast<uint32_t>(Pick(8));
    case 1: return mask - static_cast<uint32_t>(Pick(3));                   // near the top
    case 2: return t.isSigned ? (mask >> 1) + static_cast<uint32_t>(Pick(3)) - 1 : mask >> 1;  // around the sign bit
    default: return static_cast<uint32_t>(rng_()) & mask;
  }
}

// A non-negative constant of t's width (the dialect and C agree on what a
// non-negative constant is).
std::string Constant(uint32_t value) {
  char text[24];
  std::snprintf(text, sizeof text, value > 9 && (value & 1) ? "0x%X" : "%u", value);
  return text;
}

std::string Generator::Constant(Type t) {
  uint32_t value = RandomValue(Unsigned(t.OperandWidth()));
  if (t.width == 1) value &= 1;
  if (t.isSigned) value &= 0xFFFFFFFFu >> (33 - t.width);  // non-negative in the signed type
  return randprog::Constant(value);
}

// -------------------------------------------------------------------- output

void Generator::Emit(const std::string& text, bool removable) {
  const int index = static_cast<int>(program_.lines.size());
  program_.lines.push_back({Indent() + text, removable ? index + 1 : -1});
}

void Generator::Declare(const std::string& text) {
  const int at = declarationsEnd_++;
  for (Line& line : program_.lines)
    if (line.removableTo > at) ++line.removableTo;
  program_.lines.insert(program_.lines.begin() + at, {"  " + text, -1});
}

int Generator::Open(const std::string& text) {
  const int first = static_cast<int>(program_.lines.size());
  program_.lines.push_back({Indent() + text, first + 1});
  ++indent_;
  return first;
}

void Generator::Close(int first, const std::string& text) {
  --indent_;
  Emit(text);
  if (first >= 0) program_.lines[first].removableTo = static_cast<int>(program_.lines.size());
}

// ----------------------------------------------------------------------- RAM

int Generator::TotalRam() const {
  int total = 0;
  for (size_t b = 0; b < options_.target.banks.size(); ++b) {
    if (b > 0 && !options_.target.pointers8) break;  // the compiler places variables in bank 0 only
    total += options_.target.banks[b].last - options_.target.banks[b].first + 1;
  }
  return total;
}

bool Generator::Take(int bytes) {
  if (bytes > ramLeft_) return false;
  ramLeft_ -= bytes;
  return true;
}

// A bank for a located object.
int Generator::LocationBank() {
  const bool upper = options_.target.pointers8 || options_.features.upperBanksWithShortPointers;
  return upper ? Pick(static_cast<int>(options_.target.banks.size())) : 0;
}

// The address of `bytes` free registers in the bank, -1 when there is no room.
int Generator::LocateInBank(int bank, int bytes) {
  const Bank& b = options_.target.banks[bank];
  std::vector<bool>& used = used_[bank];
  std::vector<int> starts;
  // The compiler keeps its scratch bytes at the start of bank 0.
  constexpr int kScratch = 8;
  for (int a = b.first + (bank == 0 ? kScratch : 0); a + bytes - 1 <= b.last; ++a) {
    bool free = true;
    for (int i = 0; i < bytes && free; ++i) free = !used[a + i - b.first];
    if (free) starts.push_back(a);
  }
  if (starts.empty()) return -1;
  const int start = OneOf(starts);
  for (int i = 0; i < bytes; ++i) used[start + i - b.first] = true;
  const bool counted = bank == 0 || options_.target.pointers8;
  if (counted) ramLeft_ -= bytes;
  return bank * 32 + start;
}

// -------------------------------------------------------------- declarations

Var* Generator::NewVar(const std::string& prefix, Type type, Storage storage) {
  storage_.push_back({});
  Var& v = storage_.back();
  v.name = prefix + std::to_string(names_++);
  v.type = type;
  v.storage = storage;
  return &v;
}

void Generator::MakeRecords() {
  int count = TotalRam() > 40 ? Pick(3) : Pick(2);
  // Structure pointers need a structure to point to.
  if (options_.features.recordPointers && count == 0 && TotalRam() > 16 && Chance(70)) count = 1;
  for (int r = 0; r < count; ++r) {
    records_.push_back({});
    Record& record = records_.back();
    record.isUnion = Chance(40);
    record.name = (record.isUnion ? "u" : "s") + std::to_string(r);
    const int fields = Between(2, TotalRam() > 40 ? 3 : 2);
    for (int f = 0; f < fields; ++f) {
      Field field{"f" + std::to_string(f), RandomType(false)};
      if (Chance(25)) {
        field.type.width = 8;
        field.length = Between(2, 3);
      }
      record.fields.push_back(field);
    }
    if (options_.features.bitFields && !record.isUnion && Chance(35)) AddBitFields(record);
  }
}

// A byte of two or three bit fields, among the other members.
void Generator::AddBitFields(Record& record) {
  std::vector<Field> group;
  for (int left = 8; left > 0;) {
    const int bits = group.size() == 2 ? left : Between(1, left == 8 ? 5 : left);
    // A one-bit field is a bit: it takes 0 or 1, as an int1 does.
    group.push_back({"", Unsigned(bits == 1 ? 1 : 8), 0, bits});
    left -= bits;
  }
  record.fields.insert(record.fields.begin() + Pick(static_cast<int>(record.fields.size()) + 1), group.begin(),
                       group.end());
  for (size_t f = 0; f < record.fields.size(); ++f) record.fields[f].name = "f" + std::to_string(f);
}

std::string Generator::Declaration(const Var& v) const {
  std::string text = v.record ? std::string(v.record->isUnion ? "union " : "struct ") + v.record->name : TypeName(v.type);
  text += " " + v.name;
  if (v.dim1) text += "[" + std::to_string(v.dim1) + "]";
  if (v.dim2) text += "[" + std::to_string(v.dim2) + "]";
  return text;
}

void Generator::MakeGlobals() {
  const int ram = TotalRam();
  const int count = ram <= 16 ? Between(1, 2) : ram <= 25 ? Between(2, 3) : Between(3, 6);
  for (int g = 0; g < count; ++g) {
    Var* v = NewVar("g", RandomType(true), Storage::Global);
    const int kind = Pick(10);
    if (options_.features.bitArrays && (v->type.width == 1 ? kind < 5 : Chance(8))) {
      v->type = Unsigned(1);
      v->dim1 = Between(2, 12);
    } else if (kind < 3 && v->type.width != 1) {
      v->dim1 = Between(2, ram > 40 ? 6 : 3);
      // Rows of 2 or 4 elements: a variable row index then needs no multiply.
      if (kind == 0 && ram > 40) v->dim2 = Chance(50) ? 2 : 4;
      if (v->type.width == 32 && ram <= 41) v->type.width = 8;
      // An array lies within one bank (16 registers in the upper banks).
      while (v->Bytes() > 16) v->dim1--;
    } else if (kind < (options_.features.recordPointers ? 6 : 5) && !records_.empty()) {
      v->record = &records_[Pick(static_cast<int>(records_.size()))];
      // An array of structures, for a structure pointer to walk.
      if (options_.features.recordPointers && ram > 40 && Chance(50)) v->dim1 = Between(2, 3);
      while (v->dim1 && v->Bytes() > 16) v->dim1 = v->dim1 > 2 ? v->dim1 - 1 : 0;
    }
    const bool canLocate = v->type.width != 1 && v->Bytes() <= 16;
    if (canLocate && Chance(options_.target.banks.size() > 1 ? 50 : 25)) {
      const int bank = LocationBank();
      v->located = LocateInBank(bank, v->Bytes());
      if (v->located < 0) {
        storage_.pop_back();
        continue;
      }
      v->pointable = options_.target.pointers8 || bank == 0;
    } else if (!Take(v->Bytes())) {
      storage_.pop_back();
      continue;
    }
    globals_.push_back(v);
  }
}

// Gives the variable a value: C's zero for globals is not the dialect's.
void Generator::InitVar(const Var& v, Scope& scope) {
  Var* i = CounterFor(scope);
  if (!v.dim1 || v.record || v.type.width == 1 || !i) {
    for (const auto& [element, type] : Elements(v)) Emit(element + " = " + Constant(type) + ";");
    return;
  }
  const std::string value = "((" + TypeName(v.type) + ")(" + i->name + " << " + std::to_string(Pick(4)) + ") ^ " +
                            Constant(v.type) + ")";
  for (int row = 0; row < (v.dim2 ? v.dim1 : 1); ++row) {
    const std::string element = v.name + (v.dim2 ? "[" + std::to_string(row) + "]" : "") + "[" + i->name + "]";
    Emit("for (" + i->name + " = 0; " + i->name + " < " + std::to_string(v.dim2 ? v.dim2 : v.dim1) + "; " + i->name +
         "++) " + element + " = " + value + ";");
  }
}

// A loop counter of the function: an int8 local that statements only read.
Var* Generator::CounterFor(Scope& scope) {
  for (Var* v : scope.vars) {
    if (v->counter && v->storage == Storage::Local && scope.loopDepth == 0) return v;
  }
  return nullptr;
}

// ---------------------------------------------------------------- expressions

Expr Generator::CastTo(Type t, const Expr& e) {
  Expr cast = Leaf("((" + TypeName(t) + ")(" + e.text + "))", t);
  cast.bound = t.Max();
  return cast;
}

// The value as an unsigned number of its own width: exact, and with a
// bound C cannot overflow with.
Expr Generator::AsUnsigned(const Expr& e) { return CastTo(Unsigned(e.type.OperandWidth()), e); }

// e as an operand of an operation `width` bits wide: a narrower exact value
// widens the same way in C and the dialect.
Expr Generator::Widen(int width, Expr e) {
  // A bit computes in one bit (~b is 0 or 1): it takes part in arithmetic
  // as a byte.
  if (e.type.width != 1 && e.type.OperandWidth() >= width) return e;
  return CastTo({width, e.type.isSigned}, e);
}

// The width of the dialect's type for a constant: the narrowest that holds
// its value, signed for a negative one.
int ConstantWidth(int64_t value) {
  const uint64_t magnitude = value < 0 ? uint64_t(-value) : uint64_t(value);
  if (value < 0) return magnitude <= 0x80 ? 8 : magnitude <= 0x8000 ? 16 : 32;
  return magnitude <= 0xFF ? 8 : magnitude <= 0xFFFF ? 16 : 32;
}

// True for a constant, also a cast or negated one: no variable in the text.
bool IsConstant(const Expr& e) {
  static const std::regex kTypes(R"(\b(signed|int1|int8|int16|int32)\b)");
  static const std::regex kName(R"(\b[A-Za-z_]\w*)");
  const std::string withoutTypes = std::regex_replace(e.text, kTypes, "");
  return !std::regex_search(std::regex_replace(withoutTypes, std::regex(R"(\b0[xX][0-9A-Fa-f]+)"), "0"), kName);
}

// Casts the narrower of the two operands (and both, when narrower than
// `width`) to the wider one's width; only the low bits of a value that was
// not exact matter, and those a cast keeps.
void Generator::SameWidth(Expr& a, Expr& b, int width) {
  const int wider = std::max({a.type.OperandWidth(), b.type.OperandWidth(), width});
  for (Expr* e : {&a, &b}) {
    if (e->type.OperandWidth() == wider) continue;
    const bool exact = e->exact;
    *e = CastTo({wider, e->type.isSigned}, *e);
    e->exact = exact;
  }
}

Expr Generator::Any(int width, Scope& scope, int depth) {
  if (depth <= 0 || Chance(25)) return Read(scope, depth, nullptr);
  if (options_.features.selfOperations && Chance(5)) return SelfOperation(width, scope, depth);
  const int form = Pick(100);
  if (form < 45) {
    const bool mulDiv = mulDivRam_ > 0 && (!scope.function || scope.function->level < 2);
    return mulDiv && Chance(15) ? MulDiv(width, scope, depth) : Binary(width, scope, depth);
  }
  if (form < 55) return Shift(width, scope, depth);
  if (form < 62 && options_.features.subtractAcrossWidths && width < 32) return SubtractAcrossWidths(width, scope, depth);
  if (form < 66 && options_.features.negativeConstants) return NegativeConstant();
  if (form < 70) {
    Expr operand = Any(width, scope, depth - 1);
    operand = Widen(width, operand);
    const bool negate = Chance(50);
    // A negation is a subtraction from zero: without the subtractions
    // across widths it negates a plain value of the width it is used in.
    const Type same{width, Chance(40)};
    if (negate && !options_.features.subtractAcrossWidths) operand = Read(scope, 0, &same);
    if (negate && !operand.cUnsigned && operand.bound > kIntMax) operand = AsUnsigned(operand);
    Expr result = operand;
    result.text = std::string(negate ? "(-" : "(~") + operand.text + ")";
    if (!negate && !options_.features.complementOfIndexed) {
      const uint32_t ones = operand.type.OperandWidth() == 32 ? 0xFFFFFFFFu : (1u << operand.type.OperandWidth()) - 1;
      result.text = "(" + operand.text + " ^ " + randprog::Constant(ones) + ")";
    }
    result.exact = false;
    result.bound = operand.bound + 1;
    return result;
  }
  if (form < 78) {
    const Expr c = Condition(scope, depth - 1);
    const Expr a = Widen(width, Any(width, scope, depth - 1)), b = Widen(width, Any(width, scope, depth - 1));
    Expr result = a.type.width >= b.type.width ? a : b;
    result.text = "(" + c.text + " ? " + a.text + " : " + b.text + ")";
    result.exact = false;
    result.cUnsigned = a.cUnsigned || b.cUnsigned;
    result.bound = std::max(a.bound, b.bound);
    return result;
  }
  return Exact(scope, depth);
}

Expr Generator::Binary(int width, Scope& scope, int depth) {
  static const char* const kOps[] = {"+", "-", "&", "|", "^", "+", "-"};
  const std::string op = kOps[Pick(7)];
  Expr a = Any(width, scope, depth - 1), b = Any(width, scope, depth - 1);
  // The operation must be at least `width` bits wide.
  if (std::max(a.type.OperandWidth(), b.type.OperandWidth()) < width && Chance(50)) b = Widen(width, b);
  if (std::max(a.type.OperandWidth(), b.type.OperandWidth()) < width) a = Widen(width, a);
  // C computes in int unless an operand is an unsigned 32-bit value: keep
  // the sum inside int, or make C's arithmetic unsigned.
  auto overflows = [&] { return !a.cUnsigned && !b.cUnsigned && a.bound + b.bound > kIntMax; };
  // Without the subtractions across widths, '-' takes plain values of one
  // width (a cast keeps the low bits that matter).
  if (op == "-" && !options_.features.subtractAcrossWidths) {
    Type t{std::max(width, RandomType(false).width), Chance(40)};
    a = Read(scope, 0, &t);
    t.isSigned = Chance(40);
    b = Read(scope, 0, &t);
  }
  // Without a 32-bit constant beside a narrower operand, the narrower one is
  // widened first.
  const bool wideConstant = (a.type.OperandWidth() == 32 && IsConstant(a)) || (b.type.OperandWidth() == 32 && IsConstant(b));
  if (wideConstant && !options_.features.wideConstantBesideNarrower) SameWidth(a, b, width);
  for (int i = 0; i < 2 && overflows(); ++i) {
    Expr& larger = a.bound >= b.bound ? a : b;
    larger = AsUnsigned(larger);
  }
  Expr result;
  result.text = "(" + a.text + " " + op + " " + b.text + ")";
  result.type = {std::max(a.type.OperandWidth(), b.type.OperandWidth()), a.type.isSigned && b.type.isSigned};
  result.cUnsigned = a.cUnsigned || b.cUnsigned;
  result.bound = a.bound + b.bound;
  return result;
}

// The RAM a multiply or divide routine of that width keeps its operands
// and working bytes in.
int MulDivRam(int width) { return width <= 8 ? 5 : width <= 16 ? 6 : 14; }

// a * b, a / b or a % b of two operands cast to one type. C must not
// overflow an int computing a product, which is right in its low bits
// only; a divisor is made non-zero (d | 1) or, signed, positive and at most
// a quarter of the range ((d & mask) + 1), so that no quotient overflows:
// quotients and remainders of exact operands are exact, the remainder
// taking the dividend's sign in both.
Expr Generator::MulDiv(int width, Scope& scope, int depth) {
  const Type t{std::max(width, RandomType(false).width), Chance(40)};
  if (MulDivRam(t.width) > mulDivRam_) return Binary(width, scope, depth);
  const int op = Pick(3);
  Expr a = CastTo(t, Any(t.width, scope, depth - 1)), b = CastTo(t, Any(t.width, scope, depth - 1));
  Expr result;
  if (op == 0) {
    if (t.isSigned ? a.bound * b.bound > kIntMax : t.width >= 16) {
      a = CastTo(Unsigned(32), a);
      b = CastTo(Unsigned(32), b);
    }
    result.text = "(" + a.text + " * " + b.text + ")";
    result.type = {std::max(a.type.width, b.type.width), a.type.isSigned && b.type.isSigned};
    result.cUnsigned = a.cUnsigned || b.cUnsigned;
    result.bound = a.bound * b.bound;
    return result;
  }
  const std::string mask = std::to_string((1ull << (t.width - 2)) - 1);
  b = CastTo(t, Leaf(t.isSigned ? "((" + b.text + " & " + mask + ") + 1)" : "(" + b.text + " | 1)", t));
  result.text = "(" + a.text + (op == 1 ? " / " : " % ") + b.text + ")";
  result.type = t;
  result.exact = true;
  result.cUnsigned = a.cUnsigned || b.cUnsigned;
  result.bound = op == 1 ? a.bound : b.bound;
  return result;
}

// A negative constant under <<, * or, cast to an unsigned type, >>: the
// dialect folds it to its full value, as C does in int (where it fits), so
// a target of any width takes the same bits.
Expr Generator::NegativeConstant() {
  static const uint32_t kLimits[] = {128, 32768, 0x7FFFFFFF};
  const uint32_t k = 1 + static_cast<uint32_t>(rng_() % kLimits[Pick(3)]);
  int bits = 0;
  while (bits < 32 && (k >> bits) != 0) ++bits;
  const std::string negative = "(-" + randprog::Constant(k) + ")";
  // The dialect folds two constants in the type of the wider one, or of
  // the narrowest type that holds the result when that is wider: signed
  // here, the result being negative.
  Expr e;
  e.type = {ConstantWidth(-int64_t(k)), true};
  switch (Pick(3)) {
    case 0: {
      const int n = Pick(32 - bits);  // k << n stays below 2^31
      e.text = "(" + negative + " << " + std::to_string(n) + ")";
      e.bound = std::ldexp(k, n);
      e.type.width = std::max(e.type.width, ConstantWidth(-(int64_t(k) << n)));
      return e;
    }
    case 1: {
      const uint32_t m = 1 + static_cast<uint32_t>(rng_() % (0x7FFFFFFFu / k));
      e.text = "(" + negative + " * " + randprog::Constant(m) + ")";
      e.bound = double(k) * m;
      e.type.width = std::max({e.type.width, ConstantWidth(m), ConstantWidth(-int64_t(k) * m)});
      return e;
    }
    default: {
      const Type t = Unsigned(Chance(50) ? 16 : 32);
      return Leaf("(((" + TypeName(t) + ")" + negative + ") >> " + std::to_string(Pick(t.width)) + ")", t);
    }
  }
}

// (unsigned)(e) << k within the width; or, exact, (unsigned)(e) >> k.
Expr Generator::Shift(int width, Scope& scope, int depth) {
  const int w = std::max(width, Chance(50) ? 8 : Chance(50) ? 16 : 32);
  Expr operand = CastTo(Unsigned(w), Any(w, scope, depth - 1));
  std::string amount = std::to_string(Pick(w));
  if (options_.features.variableShifts && Chance(20)) {
    const Expr by = Any(8, scope, 0);
    amount = "(" + by.text + " & " + std::to_string(w == 8 ? 7 : w == 16 ? 15 : 31) + ")";
  }
  const bool left = Chance(65);
  Expr result = operand;
  result.text = "(" + operand.text + (left ? " << " : " >> ") + amount + ")";
  result.exact = !left;
  if (left && w < 32) result.bound = std::ldexp(operand.bound, w - 1);
  return result;
}

// The forms where a subtraction meets two widths: a narrower left operand
// minus a computed 32-bit value, and a 32-bit constant minus a narrower
// signed variable.
Expr Generator::SubtractAcrossWidths(int width, Scope& scope, int depth) {
  Expr left, right;
  if (Chance(50)) {
    left = Read(scope, 0, nullptr);
    // Unsigned in C too: a signed int32 or'ed with an int constant stays
    // an int, and subtracting it could overflow.
    const Expr inner = CastTo(Unsigned(32), Read(scope, 0, nullptr));
    right = Leaf("(" + inner.text + (Chance(50) ? " | " : " ^ ") + Constant(Type{32, false}) + ")", Type{32, false});
    right.exact = false;
    right.cUnsigned = true;
  } else {
    const uint32_t value = 0x10000u + static_cast<uint32_t>(rng_() % 0x7FFE0000u);
    left = Leaf(randprog::Constant(value), Type{32, false});
    left.cUnsigned = false;
    left.bound = value;
    right = ExactOfType(Type{Chance(50) ? 8 : 16, true}, scope, depth - 1);
  }
  Expr result;
  result.text = "(" + left.text + " - " + right.text + ")";
  result.type = {32, false};
  result.cUnsigned = left.cUnsigned || right.cUnsigned;
  result.bound = left.bound + right.bound;
  (void)width;
  return result;
}

Expr Generator::Exact(Scope& scope, int depth) {
  if (depth <= 0) return Read(scope, 0, nullptr);
  Expr e;
  if (options_.features.builtinsOnElements && Chance(6) && BuiltinValue(scope, depth, e)) return e;
  if (options_.features.memberSizes && Chance(3) && MemberSize(scope, e)) return e;
  switch (Pick(8)) {
    case 0:
    case 1: return Read(scope, depth, nullptr);
    case 2: {
      const Type t = RandomType(false);
      return CastTo(t, Any(t.width, scope, depth - 1));
    }
    case 3: return Compare(scope, depth);
    case 4: {
      return Bit(scope, depth);
    }
    case 5: {
      const Expr e = Any(8, scope, depth - 1);
      Expr masked = Leaf("(" + e.text + " & " + std::to_string(Between(1, 127)) + ")", Unsigned(8));
      masked.cUnsigned = e.cUnsigned;  // C's type: unsigned beside an unsigned 32-bit e
      return masked;
    }
    case 6: {
      if (!options_.features.conditionalAsTruth) return Read(scope, depth, nullptr);
      const Expr c = Condition(scope, depth - 1);
      const Type t = RandomType(false);
      const Expr a = ExactOfType(t, scope, depth - 1), b = ExactOfType(t, scope, depth - 1);
      return Leaf("(" + c.text + " ? " + a.text + " : " + b.text + ")", t);
    }
    default:
      if (!options_.features.callInExpression) return Read(scope, depth, nullptr);
      return Call(scope, depth, true);
  }
}

Expr Generator::ExactOfType(Type t, Scope& scope, int depth) {
  if (Chance(50)) {
    // A constant comes cast to an unsigned type: C must see type t (the
    // arms of a ?: decide its type there).
    const Expr e = Read(scope, depth, &t);
    return e.type.width == t.width && e.type.isSigned == t.isSigned ? e : CastTo(t, e);
  }
  return CastTo(t, Any(t.width, scope, depth - 1));
}

// A comparison of two exact values that C and the dialect order alike: a
// signed and an unsigned operand only when both are narrower than 32 bits.
Expr Generator::Compare(Scope& scope, int depth) {
  static const char* const kOps[] = {"==", "!=", "<", "<=", ">", ">="};
  if (options_.features.rangeEdgeComparisons && Chance(20)) return RangeEdgeCompare(scope, depth);
  Expr a = Exact(scope, depth - 1), b = Exact(scope, depth - 1);
  // C compares in unsigned int beside an unsigned 32-bit operand, the
  // dialect a signed operand by value: where one may be negative, the
  // unsigned one is compared as a signed 32-bit value in both.
  if ((a.cUnsigned || b.cUnsigned) && (a.type.isSigned || b.type.isSigned)) {
    for (Expr* e : {&a, &b})
      if (e->cUnsigned) *e = CastTo({32, true}, *e);
  }
  const bool wide = a.type.width == 32 || b.type.width == 32;
  if (wide && a.type.isSigned != b.type.isSigned) b = CastTo({32, a.type.isSigned}, b);
  return Leaf("(" + a.text + " " + kOps[Pick(6)] + " " + b.text + ")", Unsigned(8));
}

// A truth value C and the dialect see alike.
Expr Generator::Condition(Scope& scope, int depth) {
  Expr e;
  if (options_.features.wideTruthThroughFsr && Chance(12) && WideTruth(scope, depth, e)) return e;
  if (depth > 0 && Chance(60)) return Compare(scope, depth);
  if (!options_.features.conditionalAsTruth) return Read(scope, depth, nullptr);
  return Exact(scope, depth);
}

// A value of 0 or 1, fit for a bit.
Expr Generator::Bit(Scope& scope, int depth) {
  if (depth <= 0) return LowBit(Any(8, scope, 0));
  switch (Pick(4)) {
    case 0: return Compare(scope, depth);
    case 1: return Leaf("(!" + Condition(scope, depth - 1).text + ")", Unsigned(8));
    case 2: return LowBit(Any(8, scope, depth - 1));
    default: {
      const Expr a = Condition(scope, depth - 1), b = Condition(scope, depth - 1);
      return Leaf("(" + a.text + (Chance(50) ? " && " : " || ") + b.text + ")", Unsigned(8));
    }
  }
}

// A function call; inside an expression only a pure function may be called.
Expr Generator::Call(Scope& scope, int depth, bool inExpression) {
  std::vector<Function*> callees;
  for (Function& f : functions_)
    if (Reachable(scope, f) && f.returns && (f.pure || !inExpression)) callees.push_back(&f);
  if (callees.empty() || depth <= 0) return Read(scope, 0, nullptr);
  const Function& f = *OneOf(callees);
  return Leaf(f.name + "(" + Arguments(f, scope, depth - 1) + ")", f.result);
}

bool Generator::Reachable(const Scope& scope, const Function& f) const {
  return scope.function->level == 0 ? f.level > 0 : f.level > scope.function->level;
}

// Values for the parameters of f (not its pointer), of `depth`.
std::string Generator::Arguments(const Function& f, Scope& scope, int depth) {
  std::string text;
  for (size_t i = 0; i < f.params.size(); ++i) {
    const Type t = f.params[i]->type;
    text += (i ? ", " : "") + (t.width == 1 ? Bit(scope, depth).text : Any(t.width, scope, depth).text);
  }
  return text;
}

std::string Generator::Index(int length, Scope& scope, int depth) {
  std::vector<Var*> counters;
  for (Var* v : scope.vars)
    if (v->counter && v->loopCount > 0 && v->loopCount <= length) counters.push_back(v);
  const int form = Pick(10);
  if (form < 3 && !counters.empty()) return OneOf(counters)->name;
  int mask = 1;
  while (mask * 2 <= length) mask *= 2;
  // An 8-bit index: a wider one would make the element's offset a multiply.
  if (form < 7 && depth > 0 && mask > 1)
    return "(int8)(" + Any(8, scope, depth - 1).text + " & " + std::to_string(mask - 1) + ")";
  return std::to_string(Pick(length));
}

// An element of v (array, record or both), setting its type.
std::string Generator::Element(const Var& v, Scope& scope, int depth, Type& type, const Field** field) {
  std::string text = v.name;
  const bool constantIndex = v.type.width == 1 && !v.record && !options_.features.bitElementsAtRunTime;
  if (v.dim1) text += "[" + (constantIndex ? std::to_string(Pick(v.dim1)) : Index(v.dim1, scope, depth)) + "]";
  if (v.dim2) text += "[" + Index(v.dim2, scope, depth) + "]";
  type = v.type;
  if (v.record) {
    const Field& f = v.record->fields[Pick(static_cast<int>(v.record->fields.size()))];
    text += "." + f.name;
    if (f.length && options_.features.indexedMember) text += "[" + Index(f.length, scope, depth) + "]";
    if (f.length && !options_.features.indexedMember) text += "[" + std::to_string(Pick(f.length)) + "]";
    type = f.type;
    if (field) *field = &f;
  }
  return text;
}

// An element of an array or a member of a structure (reached by a
// run-time index where the generator picks one), of minWidth to maxWidth
// bits and no bit field; writable for `write`, in a register a pointer
// reaches for `address`. False when there is none.
bool Generator::PickElement(Scope& scope, bool write, int minWidth, int maxWidth, bool address, std::string& text,
                            Type& type) {
  std::vector<Var*> candidates;
  for (Var* v : scope.vars)
    if ((v->dim1 || v->record) && (!write || Writable(*v, scope)) && (!address || v->pointable))
      candidates.push_back(v);
  if (candidates.empty()) return false;
  for (int attempt = 0; attempt < 4; ++attempt) {
    const Field* field = nullptr;
    text = Element(*OneOf(candidates), scope, 1, type, &field);
    if (type.width >= minWidth && type.width <= maxWidth && !(field && field->bits)) return true;
  }
  return false;
}

// A byte for make16 or make32: a byte element, a byte of a wider one, or
// a value cast to a byte.
std::string Generator::ByteArgument(Scope& scope, int depth) {
  std::string text;
  Type type;
  if (Chance(70) && PickElement(scope, false, 8, 32, false, text, type))
    return type.width == 8 ? text : "make8(" + text + ", " + std::to_string(Pick(type.Bytes())) + ")";
  return CastTo(Unsigned(8), Any(8, scope, depth - 1)).text;
}

// make8, bit_test, make16 or make32 of elements and members.
bool Generator::BuiltinValue(Scope& scope, int depth, Expr& e) {
  std::string text;
  Type type;
  switch (Pick(4)) {
    case 0:
      if (!PickElement(scope, false, 16, 32, false, text, type)) return false;
      e = Leaf("make8(" + text + ", " + std::to_string(Pick(type.Bytes())) + ")", Unsigned(8));
      return true;
    case 1:
      // The dialect's bit_test is a bit: it widens as a bit does.
      if (!PickElement(scope, false, 8, 32, false, text, type)) return false;
      e = Leaf("bit_test(" + text + ", " + std::to_string(Pick(type.width)) + ")", Unsigned(1));
      return true;
    case 2:
      e = Leaf("make16(" + ByteArgument(scope, depth) + ", " + ByteArgument(scope, depth) + ")", Unsigned(16));
      return true;
    default: {
      std::string bytes;
      for (int i = 0; i < 4; ++i) bytes += (i ? ", " : "") + ByteArgument(scope, depth);
      e = Leaf("make32(" + bytes + ")", Unsigned(32));
      return true;
    }
  }
}

// sizeof of a whole variable, a structure type, an element or row, or a
// member (also a member array), cast to a byte: C's size_t would make the
// arithmetic around it unsigned long.
bool Generator::MemberSize(Scope& scope, Expr& e) {
  std::vector<Var*> candidates;
  for (Var* v : scope.vars)
    if (v->record || (v->dim1 && v->type.width != 1)) candidates.push_back(v);
  if (candidates.empty()) return false;
  const Var& v = *OneOf(candidates);
  std::string text = v.name;
  const int form = Pick(4);
  if (form == 0 && v.record) text = std::string(v.record->isUnion ? "union " : "struct ") + v.record->name;
  if (form >= 1 && v.dim1) text += "[" + Index(v.dim1, scope, 1) + "]";
  if (form >= 2 && v.dim2 && Chance(50)) text += "[" + Index(v.dim2, scope, 1) + "]";
  if (form >= 2 && v.record) {
    std::vector<const Field*> fields;
    for (const Field& f : v.record->fields)
      if (!f.bits) fields.push_back(&f);
    if (fields.empty()) return false;
    const Field& f = *fields[Pick(static_cast<int>(fields.size()))];
    text = (form == 3 && !v.dim1 && Chance(50) ? "(&" + text + ")->" : text + ".") + f.name;
  }
  e = Leaf("((int8)sizeof(" + text + "))", Unsigned(8));
  return true;
}

// A two- or four-byte element (reached by a run-time index where the
// generator picks one) tested as a truth value.
bool Generator::WideTruth(Scope& scope, int depth, Expr& e) {
  std::string text;
  Type type;
  if (!PickElement(scope, false, 16, 32, false, text, type)) return false;
  switch (Pick(4)) {
    case 0: e = Leaf(text, type); break;
    case 1: e = Leaf("(!" + text + ")", Unsigned(8)); break;
    case 2: {
      const std::string other = Condition(scope, depth - 1).text;
      e = Leaf(Chance(50) ? "(" + text + " && " + other + ")" : "(" + other + " || " + text + ")", Unsigned(8));
      break;
    }
    default: e = Leaf("(" + text + " ? 1 : 0)", Unsigned(8));
  }
  return true;
}

// x op x of a variable, an element or a computed value (no side effects,
// so both readings are equal): 0 for - and ^, x for & and |, 2x for +,
// decided comparisons, and the truth of x for && and ||.
Expr Generator::SelfOperation(int width, Scope& scope, int depth) {
  static const char* const kOps[] = {"-", "^", "&", "|", "+", "==", "!=", "<", "<=", ">", ">=", "&&", "||"};
  const std::string op = kOps[Pick(13)];
  const bool truth = op == "&&" || op == "||";
  // C and the dialect agree on a truth value of an exact operand only.
  Expr x = truth || Chance(60) ? Read(scope, depth, nullptr) : Any(width, scope, depth - 1);
  if (op.size() == 2 || op == "<" || op == ">") return Leaf("(" + x.text + " " + op + " " + x.text + ")", Unsigned(8));
  // The dialect adds in the operand's width, C in int: a sum needs all
  // `width` bits of its operand.
  if (op == "+" || x.type.width == 1 || Chance(30)) x = Widen(width, x);
  if (op == "+" && !x.cUnsigned && 2 * x.bound > kIntMax) x = AsUnsigned(x);
  Expr result = x;
  result.text = "(" + x.text + " " + op + " " + x.text + ")";
  if (op == "-" || op == "^") {
    result.exact = true;
    result.bound = 0;
  } else if (op == "+") {
    result.exact = false;
    result.bound = 2 * x.bound;
  }
  return result;
}

// The smallest and the largest value of a type.
void TypeRange(Type t, int64_t& low, int64_t& high) {
  low = t.width == 1 || !t.isSigned ? 0 : -(int64_t(1) << (t.width - 1));
  high = t.width == 1 ? 1 : t.isSigned ? (int64_t(1) << (t.width - 1)) - 1 : (int64_t(1) << t.width) - 1;
}

// `value`, whose values lie in low..high, of type `to` or cast to it, compared
// with a constant at an edge of its range (or one step beyond), written so
// that C and the dialect compare the same numbers; empty when the constant
// drawn cannot be written so.
std::string Generator::EdgeComparison(const std::string& value, Type to, int64_t low, int64_t high) {
  auto cast = [&](int64_t x) {
    if (to.width == 1) return x & 1;
    const int64_t range = int64_t(1) << to.width;
    x = ((x % range) + range) % range;
    return to.isSigned && x >= range / 2 ? x - range : x;
  };
  std::vector<int64_t> edges;
  for (int64_t x : {low, high, int64_t(0), int64_t(-1)}) {
    if (x < low) continue;
    for (int64_t step : {-1, 0, 1}) edges.push_back(cast(x) + step);
  }
  if (to.width != 1) {
    const int64_t toLow = to.isSigned ? -(int64_t(1) << (to.width - 1)) : 0;
    const int64_t toHigh = to.isSigned ? -toLow - 1 : (int64_t(1) << to.width) - 1;
    for (int64_t x : {toLow, toHigh}) edges.push_back(x);
  }
  const int64_t k = OneOf(edges);
  const bool wide = k < -32768 || k > 65535 || to.width == 32;
  std::string constant;
  if (k < 0) {
    // A negative constant beside an unsigned 32-bit value is compared as
    // unsigned in C.
    if (k <= -2147483647 - 1 || (wide && !to.isSigned)) return "";
    constant = "(-" + randprog::Constant(static_cast<uint32_t>(-k)) + ")";
  } else if (wide && to.isSigned) {
    if (k > 2147483647) return "";
    constant = "((signed int32)" + randprog::Constant(static_cast<uint32_t>(k)) + ")";
  } else {
    if (k > 0xFFFFFFFFll) return "";
    constant = randprog::Constant(static_cast<uint32_t>(k));
  }
  static const char* const kOps[] = {"==", "!=", "<", "<=", ">", ">="};
  const std::string op = kOps[Pick(6)];
  return Chance(30) ? "(" + constant + " " + op + " " + value + ")" : "(" + value + " " + op + " " + constant + ")";
}

// A value of 1, 8, 16 or 32 bits (an unsigned one maybe masked, shifted
// right or or'ed with a constant first), widened or cut by a cast (or not),
// compared with a constant at an edge of its range.
Expr Generator::RangeEdgeCompare(Scope& scope, int depth) {
  static const int kWidths[] = {1, 8, 16, 32};
  Type from{kWidths[Pick(4)], Chance(40)};
  if (from.width == 1) from.isSigned = false;
  std::string value = (from.width == 1 ? Read(scope, depth, &from) : ExactOfType(from, scope, depth - 1)).text;
  int64_t low, high;
  TypeRange(from, low, high);
  if (from.width != 1 && !from.isSigned && Chance(35)) {
    const uint32_t k = RandomValue(from);
    switch (Pick(3)) {
      case 0:
        value = "(" + value + " & " + randprog::Constant(k) + ")";
        high = k;
        break;
      case 1: {
        const int n = Pick(from.width);
        value = "(" + value + " >> " + std::to_string(n) + ")";
        high >>= n;
        break;
      }
      default:
        value = "(" + value + " | " + randprog::Constant(k) + ")";
        low = k;
    }
  }
  Type to = from;
  if (Chance(70)) to = {kWidths[1 + Pick(3)], Chance(40)};
  if (to.width != from.width || to.isSigned != from.isSigned) value = "((" + TypeName(to) + ")(" + value + "))";
  for (int attempt = 0; attempt < 4; ++attempt) {
    const std::string comparison = EdgeComparison(value, to, low, high);
    if (!comparison.empty()) return Leaf(comparison, Unsigned(8));
  }
  return Leaf("(" + value + " != 0)", Unsigned(8));
}

// A variable, an element or a constant (of type *want when given).
Expr Generator::Read(Scope& scope, int depth, const Type* want) {
  std::vector<Var*> candidates;
  for (Var* v : scope.vars) {
    if (want && !(v->type.width == want->width && v->type.isSigned == want->isSigned && !v->record)) continue;
    candidates.push_back(v);
  }
  if (candidates.empty() || Chance(20)) {
    // The dialect types a constant by its value (a byte up to 255, a word
    // up to 65535): one of a wider type is cast to it.
    const Type t = want ? *want : RandomType(false);
    const std::string text = Constant(t);
    const uint32_t value = static_cast<uint32_t>(std::stoul(text, nullptr, 0));
    const int own = value <= 0xFF ? 8 : value <= 0xFFFF ? 16 : 32;
    Expr e = Leaf(text, Unsigned(own));
    if (own < t.OperandWidth()) e = CastTo(Unsigned(t.OperandWidth()), e);
    e.bound = t.width == 32 ? kIntMax : t.Max();
    // C's type: a constant cast to int32 is unsigned, one written in
    // 32 bits an int up to 0x7FFFFFFF.
    if (own == 32) e.cUnsigned = value > 0x7FFFFFFFu;
    return e;
  }
  const Var& v = *OneOf(candidates);
  Type type;
  const std::string text = Element(v, scope, depth, type);
  return Leaf(text, type);
}

// ---------------------------------------------------------------- statements

bool Generator::Writable(const Var& v, const Scope& scope) const {
  if (v.counter || v.frozen) return false;
  if (!scope.function->pure) return true;
  return v.storage == Storage::Local || v.storage == Storage::Param;
}

bool Generator::LValue(Scope& scope, int depth, std::string& text, Type& type, bool scalarOnly, const Field** field) {
  std::vector<Var*> candidates;
  for (Var* v : scope.vars)
    if (Writable(*v, scope) && (!scalarOnly || v->IsScalar())) candidates.push_back(v);
  if (candidates.empty()) return false;
  text = Element(*OneOf(candidates), scope, depth, type, field);
  return true;
}

void Generator::Assign(Scope& scope) {
  std::string target;
  Type type;
  if (!LValue(scope, 1, target, type)) return;
  const Expr value = type.width == 1 ? Bit(scope, 2) : Any(type.width, scope, Between(1, 3));
  Emit(target + " = " + value.text + ";", true);
}

void Generator::Compound(Scope& scope) {
  std::string target;
  Type type;
  const Field* field = nullptr;
  if (!LValue(scope, 1, target, type, false, &field) || type.width == 1) return;
  if (field && field->bits && !options_.features.compoundOnBitFields) return;
  static const char* const kOps[] = {"+=", "-=", "&=", "|=", "^=", "<<=", ">>="};
  std::string op = kOps[Pick(7)];
  const bool shift = op == "<<=" || op == ">>=";
  if (shift && type.isSigned) op = "^=";
  if (shift && op != "^=") {
    Emit(target + " " + op + " " + std::to_string(Pick(type.width)) + ";", true);
    return;
  }
  Expr value = Any(type.width, scope, Between(0, 2));
  if (!options_.features.compoundWiderValue && value.type.OperandWidth() > type.width)
    value = CastTo(Unsigned(type.width), value);
  // C adds in int: a 32-bit signed target, or a large operand, goes
  // through unsigned arithmetic.
  const bool additive = op == "+=" || op == "-=";
  if (additive && !value.cUnsigned && (type.width == 32 || value.bound + type.Max() > kIntMax))
    value = type.width == 32 ? CastTo(Unsigned(32), value) : AsUnsigned(value);
  Emit(target + " " + op + " " + value.text + ";", true);
}

void Generator::IncDec(Scope& scope) {
  std::string target;
  Type type;
  if (!LValue(scope, 1, target, type) || type.width == 1 || (type.width == 32 && type.isSigned)) return;
  static const char* const kForms[] = {"%s++;", "%s--;", "++%s;", "--%s;"};
  char text[256];
  std::snprintf(text, sizeof text, kForms[Pick(4)], target.c_str());
  Emit(text, true);
}

void Generator::Body(Scope& scope, int count) {
  ++scope.nesting;
  Statements(scope, count);
  --scope.nesting;
}

void Generator::If(Scope& scope) {
  const int first = Open("if (" + Condition(scope, 2).text + ") {");
  Body(scope, Between(1, 2));
  if (Chance(40)) {
    --indent_;
    Emit("} else {");
    ++indent_;
    Body(scope, Between(1, 2));
  }
  Close(first);
}

// A counted loop (for, while or do-while) whose counter the body only
// reads, with a conditional break or continue now and then.
void Generator::Loop(Scope& scope) {
  Var* counter = nullptr;
  for (Var* v : scope.vars)
    if (v->counter && v->storage == Storage::Local && v->loopCount == 0) counter = v;
  if (!counter || scope.loopDepth >= 2) return;
  const int count = Between(1, 4);
  const std::string& c = counter->name;
  counter->loopCount = count;  // readable as an index below `count` inside the loop
  ++scope.loopDepth;
  const std::string n = std::to_string(count);
  int first;
  const int form = Pick(3);
  if (form == 0) {
    first = Open("for (" + c + " = 0; " + c + " < " + n + "; " + c + "++) {");
  } else if (form == 1) {
    first = Open(c + " = 0; while (" + c + " < " + n + ") {");
    Emit(c + "++;");
    counter->loopCount = count + 1;
  } else {
    first = Open(c + " = 0; do {");
  }
  if (Chance(40)) Emit(std::string("if (") + Condition(scope, 1).text + ") " + (Chance(50) ? "break;" : "continue;"), true);
  Body(scope, Between(1, 2));
  Close(first, form == 2 ? "} while (++" + c + " < " + n + ");" : "}");
  --scope.loopDepth;
  counter->loopCount = 0;
}

void Generator::Switch(Scope& scope) {
  const int first = Open("switch (" + Exact(scope, 1).text + " & 3) {");
  const int cases = Between(1, 3);
  std::vector<int> labels = {0, 1, 2, 3};
  std::shuffle(labels.begin(), labels.end(), rng_);
  for (int k = 0; k < cases; ++k) {
    Emit("case " + std::to_string(labels[k]) + ":");
    Body(scope, 1);
    if (Chance(75)) Emit("break;");
  }
  if (Chance(60)) {
    Emit("default:");
    Body(scope, 1);
  }
  Close(first);
}

// A call statement; with `valueArgument`, to a function that takes its
// value as an argument, with `addressArgument`, to one handed its address.
// False when no function fits.
bool Generator::CallStatement(Scope& scope, const Var* valueArgument, const Var* addressArgument) {
  auto takes = [&](const Function& f) {
    for (const Var* p : f.params)
      if (p->type.width == valueArgument->type.width) return true;
    return false;
  };
  auto sameType = [](Type a, Type b) { return a.width == b.width && a.isSigned == b.isSigned; };
  std::vector<Function*> callees;
  for (Function& f : functions_) {
    const bool reachable = Reachable(scope, f);
    const bool addressable = addressArgument ? !f.pointer.empty() && sameType(f.pointee, addressArgument->type)
                                             : f.pointer.empty() || !AddressesFor(scope, f.pointee).empty();
    if (reachable && (!scope.function->pure || f.pure) && addressable && (!valueArgument || takes(f)))
      callees.push_back(&f);
  }
  if (callees.empty()) return false;
  EmitCall(scope, *OneOf(callees), valueArgument, addressArgument);
  return true;
}

// A call of f as a statement, its result (if any) stored in a plain
// variable.
void Generator::EmitCall(Scope& scope, Function& f, const Var* valueArgument, const Var* addressArgument) {
  std::string args, pointed;
  if (!f.pointer.empty()) {
    std::vector<Var*> addresses = AddressesFor(scope, f.pointee);
    pointed = addressArgument ? addressArgument->name : OneOf(addresses)->name;
    args = "&" + pointed;
  }
  bool passed = false;
  for (size_t i = 0; i < f.params.size(); ++i) {
    const Type t = f.params[i]->type;
    std::string arg;
    if (valueArgument && !passed && t.width == valueArgument->type.width) {
      arg = valueArgument->name;
      passed = true;
    } else {
      arg = t.width == 1 ? Bit(scope, 1).text : Any(t.width, scope, 2).text;
    }
    args += (i || !pointed.empty() ? ", " : "") + arg;
  }
  std::string target;
  Type type;
  // The result goes to a plain variable: nothing the call changes is read
  // on the left of the assignment.
  if (f.returns && LValue(scope, 0, target, type, true) && type.width != 1 && target != pointed)
    Emit(target + " = " + f.name + "(" + args + ");", true);
  else
    Emit(f.name + "(" + args + ");", true);
}

// && and || whose right side runs only when the left allows: each side
// steps its own variable.
void Generator::SideEffectLogic(Scope& scope) {
  std::vector<Var*> steppable;
  for (Var* v : scope.vars)
    if (Writable(*v, scope) && v->IsScalar() && v->type.width != 1 && !(v->type.width == 32 && v->type.isSigned))
      steppable.push_back(v);
  std::string target;
  Type type;
  if (steppable.size() < 3) return;
  std::shuffle(steppable.begin(), steppable.end(), rng_);
  const Var* a = steppable[0];
  const Var* b = steppable[1];
  const Var* t = steppable[2];
  const std::string step = Chance(50) ? "++" : "--";
  // A comparison whose outcome the type decides (u < 0, b > 0xFF) must
  // still step its variable; off, the constants lie inside the range.
  auto bound = [&](Type t) {
    std::string k = Constant(t);
    if (!options_.features.stepInDecidedComparison) k = std::to_string(Between(1, t.isSigned ? 100 : 200));
    return k;
  };
  const std::string left = "(" + (options_.features.postStepValue ? a->name + step : step + a->name) + " " + (Chance(50) ? ">" : "!=") + " " + bound(a->type) + ")";
  const std::string right = std::string("(") + (Chance(50) ? "++" : "--") + b->name + " " + (Chance(50) ? "<" : "==") + " " + bound(b->type) + ")";
  const std::string logic = "(" + left + (Chance(50) ? " && " : " || ") + right + ")";
  if (Chance(50) && t->type.width != 1) Emit(t->name + " = " + logic + ";", true);
  else {
    const int first = Open("if " + logic + " {");
    Body(scope, 1);
    Close(first);
  }
}

// A pointer set to an element of an array, then read and written through
// with *p++, *--p, p[i] and *p, always inside the array.
void Generator::PointerWalk(Scope& scope) {
  std::vector<Var*> arrays;
  for (Var* v : scope.vars)
    if (v->dim1 >= 2 && !v->dim2 && !v->record && v->pointable && v->type.width != 1 &&
        (!scope.function->pure || v->storage == Storage::Local))
      arrays.push_back(v);
  std::vector<Var*> targets;
  for (Var* v : scope.vars)
    if (Writable(*v, scope) && v->IsScalar() && v->type.width != 1) targets.push_back(v);
  if (arrays.empty() || targets.empty() || !Take(1)) return;
  const Var& array = *OneOf(arrays);
  Var* p = NewVar("p", array.type, Storage::Local);
  const int length = array.dim1;
  int position = Pick(length);
  const std::string& name = p->name;
  Declare(TypeName(array.type) + " *" + name + ";");
  Emit(name + " = " + (position == 0 && Chance(50) ? array.name : "&" + array.name + "[" + std::to_string(position) + "]") + ";");
  const int steps = Between(2, 5);
  for (int s = 0; s < steps; ++s) {
    const Var& to = *OneOf(targets);
    const std::string sink = to.name + (Chance(50) ? " = " : " ^= ");
    if (options_.features.wideTruthThroughFsr && array.type.width >= 16 && position < length && Chance(20)) {
      Emit("if (" + std::string(Chance(50) ? "!*" : "*") + name + ") " + to.name + " ^= " + Constant(to.type) + ";",
           true);
      continue;
    }
    const int form = Pick(7);
    if (form == 0 && position < length && options_.features.postStepValue) {
      Emit(sink + "*" + name + "++;", true);
      ++position;
    } else if (form == 1 && position > 0) {
      Emit(sink + "*--" + name + ";", true);
      --position;
    } else if (form == 2 && position < length && options_.features.postStepValue) {
      Emit("*" + name + "++ = " + Any(array.type.width, scope, 1).text + ";", true);
      ++position;
    } else if (form == 3 && position < length) {
      Emit(sink + "*" + name + ";", true);
    } else if (form == 4 && length > 0) {
      const int offset = Pick(length) - position;
      Emit(sink + name + "[" + std::to_string(offset) + "];", true);
      (void)offset;
    } else if (form == 5 && position < length) {
      const int offset = Pick(length - position);
      Emit(name + "[" + std::to_string(offset) + "] = " + Any(array.type.width, scope, 1).text + ";", true);
    } else if (form == 6 && position < length) {
      Var* counter = nullptr;
      for (Var* v : scope.vars)
        if (v->counter && v->storage == Storage::Local && v->loopCount == 0) counter = v;
      if (!counter) continue;
      const int count = Between(1, length - position);
      const std::string& c = counter->name;
      const std::string step = options_.features.postStepValue ? "*" + name + "++;" : "*" + name + "; " + name + "++; }";
      Emit("for (" + c + " = 0; " + c + " < " + std::to_string(count) + "; " + c + "++) " +
               (options_.features.postStepValue ? "" : "{ ") + to.name + " ^= " + step,
           true);
      position += count;
    }
  }
}

// A pointer to a structure of an array (or to a lone structure): members
// read and written through (*q).m, q->m, (q + k)->m and (*(q - k)).m, and
// the pointer stepped, always inside the array.
void Generator::RecordPointerWalk(Scope& scope) {
  if (scope.function->pure) return;
  std::vector<Var*> records;
  for (Var* v : scope.vars)
    if (v->record && !v->dim2 && v->pointable) records.push_back(v);
  std::vector<Var*> targets;
  for (Var* v : scope.vars)
    if (Writable(*v, scope) && v->IsScalar() && v->type.width != 1) targets.push_back(v);
  if (records.empty() || targets.empty()) return;
  const Var& array = *OneOf(records);
  const Record& record = *array.record;
  // A pointer of the function to this kind of record serves again.
  std::string name;
  for (const auto& [pointed, pointer] : recordPointers_)
    if (pointed == &record) name = pointer;
  if (name.empty()) {
    if (!recordPointerRam_ && !Take(1)) return;
    recordPointerRam_ = false;
    name = NewVar("q", Unsigned(8), Storage::Local)->name;
    recordPointers_.push_back({&record, name});
    Declare(std::string(record.isUnion ? "union " : "struct ") + record.name + " *" + name + ";");
  }
  const int length = std::max(array.dim1, 1);
  int position = Pick(length);
  const std::string element = "&" + array.name + (array.dim1 ? "[" + std::to_string(position) + "]" : "");
  Emit(name + " = " + (array.dim1 && position == 0 && Chance(50) ? array.name : element) + ";");
  for (int s = 0, steps = Between(2, 5); s < steps; ++s) {
    const int form = Pick(5);
    if (form == 4 && length > 1) {
      const bool up = position == 0 || (position + 1 < length && Chance(50));
      Emit(up ? name + "++;" : "--" + name + ";");
      position += up ? 1 : -1;
      continue;
    }
    const int offset = Pick(length) - position;
    const std::string moved = "(" + name + (offset > 0 ? " + " : " - ") + std::to_string(std::abs(offset)) + ")";
    std::string access = offset == 0 ? (Chance(50) ? "(*" + name + ")." : name + "->")
                                     : (Chance(70) ? moved + "->" : "(*" + moved + ").");
    const Field& f = record.fields[Pick(static_cast<int>(record.fields.size()))];
    access += f.name;
    if (f.length)
      access +=
          "[" + (options_.features.indexedMember ? Index(f.length, scope, 1) : std::to_string(Pick(f.length))) + "]";
    if (options_.features.wideTruthThroughFsr && f.type.width >= 16 && !f.length && Chance(30)) {
      const Var& to = *OneOf(targets);
      Emit("if (" + std::string(Chance(50) ? "!" : "") + access + ") " + to.name + " ^= " + Constant(to.type) + ";",
           true);
    } else if (form <= 1) {
      Emit(OneOf(targets)->name + (Chance(50) ? " = " : " ^= ") + access + ";", true);
    } else {
      const bool assignOnly = form == 2 || (f.bits && !options_.features.compoundOnBitFields);
      const std::string op = assignOnly ? " = " : Chance(50) ? " ^= " : " |= ";
      Emit(access + op + (f.type.width == 1 ? Bit(scope, 1) : Any(f.type.width, scope, 1)).text + ";", true);
    }
  }
}

// A pointer p to a variable, to an element of an array or to a structure,
// and a pointer pp to p: the value read, stored and updated through **pp,
// (*pp)[i] and (*pp)->m, and p moved through *pp, always inside the array.
void Generator::PointerToPointer(Scope& scope) {
  std::vector<Var*> pointed;
  for (Var* v : scope.vars)
    if (v->pointable && v->type.width != 1 && !v->dim2 && Writable(*v, scope) && (v->record || v->dim1 != 1))
      pointed.push_back(v);
  std::vector<Var*> targets;
  for (Var* v : scope.vars)
    if (Writable(*v, scope) && v->IsScalar() && v->type.width != 1) targets.push_back(v);
  if (pointed.empty() || targets.empty() || (!pointerPairRam_ && !Take(2))) return;
  pointerPairRam_ = false;
  const Var& v = *OneOf(pointed);
  const std::string type =
      v.record ? std::string(v.record->isUnion ? "union " : "struct ") + v.record->name : TypeName(v.type);
  const std::string p = NewVar("p", Unsigned(8), Storage::Local)->name;
  const std::string pp = NewVar("pp", Unsigned(8), Storage::Local)->name;
  Declare(type + " *" + p + ";");
  Declare(type + " **" + pp + ";");
  const int length = std::max(v.dim1, 1);
  int position = Pick(length);
  const std::string element = "&" + v.name + (v.dim1 ? "[" + std::to_string(position) + "]" : "");
  Emit(p + " = " + (v.dim1 && position == 0 && Chance(50) ? v.name : element) + ";");
  Emit(pp + " = &" + p + ";");
  for (int s = 0, steps = Between(2, 5); s < steps; ++s) {
    if (length > 1 && Chance(20)) {
      // p moved through pp.
      const int to = Pick(length);
      Emit(to == position + 1 && Chance(50) ? "(*" + pp + ")++;" : "*" + pp + " = &" + v.name + "[" + std::to_string(to) + "];");
      position = to;
      continue;
    }
    const std::string access = ThroughPointerToPointer(scope, v, pp, position);
    if (access.empty()) continue;
    if (Chance(40)) Observe(scope, access, &v);
    else Emit(OneOf(targets)->name + (Chance(50) ? " = " : " ^= ") + access + ";", true);
  }
}

// A read or update of what pp points at (position: the element p points
// at); returns the value to read afterwards, or "" when the statement
// wrote it.
std::string Generator::ThroughPointerToPointer(Scope& scope, const Var& v, const std::string& pp, int position) {
  std::string access;
  Type type = v.type;
  bool bits = false;
  if (v.record) {
    const Field& f = v.record->fields[Pick(static_cast<int>(v.record->fields.size()))];
    access = (Chance(70) ? "(*" + pp + ")->" : "(**" + pp + ").") + f.name;
    if (f.length) access += "[" + std::to_string(Pick(f.length)) + "]";
    type = f.type;
    bits = f.bits != 0;
  } else if (v.dim1 && Chance(50)) {
    access = "(*" + pp + ")[" + std::to_string(Pick(v.dim1 - position)) + "]";
  } else {
    access = "**" + pp;
  }
  if (Chance(50)) return access;
  const bool assignOnly = (bits && !options_.features.compoundOnBitFields) || Chance(30);
  std::string value = type.width == 1 ? Bit(scope, 1).text : Any(type.width, scope, 1).text;
  if (!assignOnly && !options_.features.compoundWiderValue) value = "(" + TypeName(type) + ")(" + value + ")";
  if (assignOnly) {
    Emit(access + " = " + value + ";", true);
  } else if (type.width == 1 || bits || (type.isSigned && type.width == 32)) {
    Emit(access + (Chance(50) ? " ^= " : " |= ") + value + ";", true);
  } else {
    static const char* const kOps[] = {" += ", " -= ", " ^= ", " |= ", " &= "};
    const int op = Pick(6);
    Emit(op == 5 ? "++" + access + ";" : access + kOps[op] + (op < 2 ? Constant(type) : value) + ";", true);
  }
  return "";
}

// bit_set, bit_clear, swap, rotate_left or rotate_right of an element or
// a member.
void Generator::BuiltinStatement(Scope& scope) {
  std::string text;
  Type type;
  const int form = Pick(3);
  if (form == 0 && PickElement(scope, true, 8, 32, false, text, type))
    Emit(std::string(Chance(50) ? "bit_set(" : "bit_clear(") + text + ", " + std::to_string(Pick(type.width)) + ");",
         true);
  else if (form == 1 && PickElement(scope, true, 8, 8, false, text, type))
    Emit("swap(" + text + ");", true);
  else if (form == 2 && PickElement(scope, true, 8, 32, true, text, type))
    Emit(std::string(Chance(50) ? "rotate_left(&" : "rotate_right(&") + text + ", " + std::to_string(type.Bytes()) +
             ");",
         true);
}

// A variable given a constant (or, in an if/else join, a constant on one
// side), maybe a statement between, then read: the values a constant pass
// carries, and the places where it must stop.
void Generator::KnownValue(Scope& scope) {
  const Features& features = options_.features;
  std::vector<void (Generator::*)(Scope&)> later;
  if (features.knownAcrossCalls) later.push_back(&Generator::KnownAcrossCall);
  if (features.knownSwitches) later.push_back(&Generator::KnownSwitch);
  if (features.loopsFromKnownStarts) later.push_back(&Generator::LoopFromKnownStart);
  if (features.joinsInExpressions || features.assignmentInConditionalArm)
    later.push_back(&Generator::JoinInExpression);
  if (features.forwardGotos) later.push_back(&Generator::ForwardGoto);
  if (!later.empty() && Chance(60)) return (this->*OneOf(later))(scope);
  std::vector<Var*> scalars, globals, bits;
  for (Var* v : scope.vars) {
    if (!Writable(*v, scope) || !v->IsScalar()) continue;
    scalars.push_back(v);
    if (v->storage == Storage::Global) globals.push_back(v);
    if (v->type.width == 1) bits.push_back(v);
  }
  if (scalars.empty()) return;
  if (features.knownBits && !bits.empty() && Chance(30)) scalars = bits;
  else if (!globals.empty() && Chance(70)) scalars = globals;
  const Var& v = *OneOf(scalars);
  const std::string set = v.name + " = " + Constant(v.type) + ";";
  const int form = Pick(4);
  if (form == 0) {
    // A condition of constants: one branch is dead.
    static const char* const kOps[] = {"==", "!=", "<", "<=", ">", ">="};
    const Type t = RandomType(false);
    const int first = Open("if (" + Constant(t) + " " + kOps[Pick(6)] + " " + Constant(t) + ") {");
    Emit(set, true);
    --indent_;
    Emit("} else {");
    ++indent_;
    Body(scope, 1);
    Close(first);
  } else if (form == 1) {
    const int first = Open("if (" + Condition(scope, 1).text + ") {");
    Emit(set, true);
    if (Chance(70)) {
      --indent_;
      Emit("} else {");
      ++indent_;
      if (Chance(50)) Emit(v.name + " = " + Constant(v.type) + ";", true);
      else Body(scope, 1);
    }
    Close(first);
  } else {
    Emit(set, true);
    if (form == 2 && v.type.width != 1 && !features.knownArithmetic) {
      static const char* const kOps[] = {"^=", "|=", "&="};
      Emit(v.name + " " + kOps[Pick(3)] + " " + Constant(v.type) + ";", true);
    }
    // Arithmetic C computes alike: no signed overflow (a signed 32-bit
    // value takes bitwise operations only), shifts of unsigned values.
    const int steps = form == 2 && v.type.width != 1 && features.knownArithmetic ? Between(1, 2) : 0;
    for (int i = 0; i < steps; ++i) {
      static const char* const kOps[] = {"^=", "|=", "&=", "+=", "-=", "<<=", ">>=", "++", "--", "bit_set", "bit_clear"};
      std::string op = kOps[Pick(features.builtinsOnElements ? 11 : 9)];
      if (op[0] == 'b') {
        Emit(op + "(" + v.name + ", " + std::to_string(Pick(v.type.width)) + ");", true);
        continue;
      }
      if (v.type.isSigned && (op[0] == '<' || op[0] == '>' || v.type.width == 32)) op = "^=";
      const std::string operand = op[0] == '<' || op[0] == '>' ? std::to_string(Pick(v.type.width))
                                  : op.size() == 2 && op[0] == op[1] ? ""
                                                                     : Constant(v.type);
      Emit(operand.empty() ? op + v.name + ";" : v.name + " " + op + " " + operand + ";", true);
    }
  }
  if (Chance(40)) Statements(scope, 1);
  UseKnownValue(scope, v);
}

// Reads v after KnownValue: tested against a constant or as a truth value,
// or, negated, complemented or cast, an operand of a value stored.
void Generator::UseKnownValue(Scope& scope, const Var& v) {
  if (options_.features.knownBits && v.type.width == 1 && Chance(60)) {
    const std::string test = UseOfKnownBit(scope, v);
    if (test.empty()) return;
    const int first = Open("if " + test + " {");
    Body(scope, 1);
    Close(first);
    return;
  }
  std::string target;
  Type type;
  const int form = Pick(3);
  if (form == 2 && LValue(scope, 1, target, type) && type.width != 1) {
    Expr use = Leaf(v.name, v.type);
    switch (Pick(5)) {
      case 0: use = Leaf("(!" + v.name + ")", Unsigned(8)); break;
      case 1: use = CastTo(RandomType(false), use); break;
      case 2:
      case 3: {
        use = Widen(type.width, use);
        const bool negate = Pick(2) == 0;
        if (negate && !use.cUnsigned && use.bound > kIntMax) use = AsUnsigned(use);
        use.text = std::string(negate ? "(-" : "(~") + use.text + ")";
        use.exact = false;
        use.bound += 1;
        break;
      }
      default: break;
    }
    Expr other = Any(type.width, scope, 1);
    static const char* const kOps[] = {"^", "|", "&", "+"};
    const std::string op = kOps[Pick(4)];
    if (op == "+" && !use.cUnsigned && !other.cUnsigned && use.bound + other.bound > kIntMax) {
      Expr& larger = use.bound >= other.bound ? use : other;
      larger = AsUnsigned(larger);
    }
    if (std::max(use.type.OperandWidth(), other.type.OperandWidth()) < type.width) use = Widen(type.width, use);
    Emit(target + " = (" + use.text + " " + op + " " + other.text + ");", true);
    return;
  }
  std::string test = v.name;
  if (form == 0 && v.type.width != 1) {
    static const char* const kOps[] = {"==", "!=", "<", "<=", ">", ">="};
    test += std::string(" ") + kOps[Pick(6)] + " " + CastTo(v.type, Leaf(Constant(v.type), v.type)).text;
  } else if (Chance(50)) {
    test = "!" + test;
  }
  const int first = Open("if (" + test + ") {");
  Body(scope, 1);
  if (Chance(50)) {
    --indent_;
    Emit("} else {");
    ++indent_;
    Body(scope, 1);
  }
  Close(first);
}

// A bit known from earlier statements in a condition with && or ||, or
// the test of a ?: whose value is stored; the condition to test, or empty
// when the value was stored.
std::string Generator::UseOfKnownBit(Scope& scope, const Var& v) {
  const std::string other = Condition(scope, 1).text;
  switch (Pick(4)) {
    case 0: return "(" + v.name + " && " + other + ")";
    case 1: return "(!" + v.name + " || " + other + ")";
    case 2: return "(" + other + " && !" + v.name + ")";
    default: break;
  }
  std::string target;
  Type type;
  if (!LValue(scope, 1, target, type) || type.width == 1) return "(" + other + " || " + v.name + ")";
  const Expr a = ExactOfType(type, scope, 1), b = ExactOfType(type, scope, 1);
  Emit(target + " = (" + v.name + " ? " + a.text + " : " + b.text + ");", true);
  return "";
}

// Writable whole variables for a value known from earlier statements: the
// function's own locals (and parameters) for `localsOnly`, else any.
std::vector<Var*> Generator::KnownCandidates(const Scope& scope, bool localsOnly) const {
  std::vector<Var*> candidates;
  for (Var* v : scope.vars)
    if (Writable(*v, scope) && v->IsScalar() &&
        (!localsOnly || v->storage == Storage::Local || v->storage == Storage::Param))
      candidates.push_back(v);
  return candidates;
}

// Variables of the given type whose address a call may take: the caller's
// own locals where it has some, else globals.
std::vector<Var*> Generator::AddressesFor(const Scope& scope, Type type) const {
  std::vector<Var*> locals, globals;
  for (Var* v : scope.vars) {
    if (!Writable(*v, scope) || !v->IsScalar() || !v->pointable || v->type.width != type.width ||
        v->type.isSigned != type.isSigned)
      continue;
    if (v->storage == Storage::Local) locals.push_back(v);
    if (v->storage == Storage::Global) globals.push_back(v);
  }
  return locals.empty() ? globals : locals;
}

// A variable given a constant (mostly a local of the function), one or two
// calls (which may write globals or, through a pointer, a local of this
// function), then the variable read.
void Generator::KnownAcrossCall(Scope& scope) {
  std::vector<Var*> candidates = KnownCandidates(scope, Chance(60));
  if (candidates.empty()) return;
  const Var& v = *OneOf(candidates);
  Emit(v.name + " = " + Constant(v.type) + ";", true);
  for (int i = 0, calls = Between(1, 2); i < calls; ++i) CallStatement(scope);
  UseKnownValue(scope, v);
}

// A variable given a constant, then a switch on a constant, on a variable
// given a constant (maybe the same) or on a run-time value, whose cases
// set the variable or fall through, default last or among the cases; the
// variable read after the switch.
void Generator::KnownSwitch(Scope& scope) {
  std::vector<Var*> candidates = KnownCandidates(scope, false);
  if (candidates.empty()) return;
  const Var& v = *OneOf(candidates);
  Emit(v.name + " = " + Constant(v.type) + ";", true);
  std::string selector;
  const int form = Pick(3);
  if (form == 0) {
    selector = std::to_string(Pick(5));
  } else if (form == 1) {
    const Var& s = *OneOf(candidates);
    if (s.type.width == 1) {
      selector = std::to_string(Pick(5));
    } else {
      const std::string value = std::to_string(Pick(5));
      Emit(s.name + " = " + value + ";", true);
      selector = !s.type.isSigned && s.type.width <= 16 ? s.name : "(" + s.name + " & 7)";
    }
  } else {
    selector = "(" + Exact(scope, 1).text + " & 3)";
  }
  const int first = Open("switch (" + selector + ") {");
  std::vector<int> labels = {0, 1, 2, 3, 4};
  std::shuffle(labels.begin(), labels.end(), rng_);
  const int cases = Between(2, 4);
  const int defaultAt = !Chance(70) ? -1 : options_.features.defaultAmongCases ? Pick(cases + 1) : cases;
  for (int k = 0; k <= cases; ++k) {
    if (k == defaultAt) Emit("default:");
    else if (k < cases) Emit("case " + std::to_string(labels[k]) + ":");
    else break;
    ++indent_;
    if (Chance(60))
      Emit(v.name + (v.type.width == 1 || Chance(50) ? " = " : " ^= ") + Constant(v.type) + ";", true);
    else
      Body(scope, 1);
    // The last label ends with a statement.
    if (Chance(65) || k == (defaultAt == cases ? cases : cases - 1)) Emit("break;");
    --indent_;
  }
  Close(first);
  UseKnownValue(scope, v);
}

// A loop whose variable (a local, which no call reaches) starts from a
// constant, steps once at the top of every pass and maybe once more, and
// stays within a few passes; the body only reads it. One in five loops is
// never entered.
void Generator::LoopFromKnownStart(Scope& scope) {
  std::vector<Var*> candidates;
  for (Var* v : KnownCandidates(scope, true))
    if (v->type.width != 1) candidates.push_back(v);
  if (candidates.empty() || scope.loopDepth >= 2) return;
  Var& v = *OneOf(candidates);
  const bool up = Chance(60);
  const int passes = Between(1, 4);
  const int start = up ? Between(0, 20) : Between(6, 20);
  int limit = up ? start + passes : start - passes;
  if (Chance(20)) limit = up ? std::max(0, start - Between(0, 2)) : start + Between(0, 2);
  const std::string name = v.name, test = name + (up ? " < " : " > ") + std::to_string(limit);
  const std::string step = up ? name + "++" : name + "--";
  const int form = Pick(3);
  int first;
  if (form == 0) {
    first = Open("for (" + name + " = " + std::to_string(start) + "; " + test + "; " + step + ") {");
  } else {
    first = Open(name + " = " + std::to_string(start) + "; " + (form == 1 ? "while (" + test + ") {" : "do {"));
    Emit(step + ";");
  }
  if (Chance(40)) Emit("if (" + Condition(scope, 1).text + ") " + step + ";", true);
  v.frozen = true;
  ++scope.loopDepth;
  if (Chance(30)) Emit("if (" + Condition(scope, 1).text + ") " + (Chance(50) ? "break;" : "continue;"), true);
  Body(scope, Between(1, 2));
  --scope.loopDepth;
  v.frozen = false;
  Close(first, form == 2 ? "} while (" + test + ");" : "}");
  UseKnownValue(scope, v);
}

// A variable given a constant, then assigned inside one arm of ?: (the
// other arm reads it) or on the right of && or ||, then read: after the
// expression it holds one of two values.
void Generator::JoinInExpression(Scope& scope) {
  std::vector<Var*> candidates = KnownCandidates(scope, false);
  if (candidates.size() < 2) return;
  std::shuffle(candidates.begin(), candidates.end(), rng_);
  const Var& v = *candidates[0];
  const Var& t = *candidates[1];
  Emit(v.name + " = " + Constant(v.type) + ";", true);
  const std::string c = Condition(scope, 1).text, k = Constant(v.type), vt = TypeName(v.type);
  const std::string assign = "(" + v.name + " = " + k + ")";
  const Features& features = options_.features;
  if (features.assignmentInConditionalArm && v.type.width != 1 && t.type.width != 1 &&
      (!features.joinsInExpressions || Chance(50))) {
    const std::string other = "(" + vt + ")(" + v.name + " ^ " + Constant(v.type) + ")";
    const std::string arms = Chance(50) ? assign + " : " + other : other + " : " + assign;
    Emit(t.name + " = ((" + vt + ")(" + c + " ? " + arms + "));", true);
  } else {
    const std::string logic = Chance(50) ? " && " : " || ";
    const std::string value = "(" + c + logic + assign + ")";
    if (t.type.width == 1 || Chance(50)) {
      const int first = Open("if " + value + " {");
      Body(scope, 1);
      Close(first);
    } else {
      Emit(t.name + " = " + value + ";", true);
    }
  }
  UseKnownValue(scope, v);
}

// A variable given a constant, then a conditional goto forward: over a
// statement and a new value, or into a branch whose condition is false
// (the variable compared with the value it holds on the way that falls
// through, or a literal 0); the variable read after the label.
void Generator::ForwardGoto(Scope& scope) {
  std::vector<Var*> candidates = KnownCandidates(scope, false);
  if (candidates.empty()) return;
  const Var& v = *OneOf(candidates);
  const std::string k = Constant(v.type), label = "L" + std::to_string(names_++);
  Emit(v.name + " = " + k + ";", true);
  Emit("if (" + Condition(scope, 1).text + ") goto " + label + ";", true);
  const std::string change = v.name + (v.type.width == 1 || Chance(50) ? " = " : " ^= ") + Constant(v.type) + ";";
  if (Chance(50)) {
    Statements(scope, 1);
    Emit(change, true);
    Emit(label + ": ;");
  } else {
    const bool literal = options_.features.gotoIntoLeftOutBranch && Chance(50);
    const int first = Open("if (" + (literal ? "0" : v.name + " != " + k) + ") {");
    Emit(label + ":");
    Emit(change);
    Close(first);
  }
  UseKnownValue(scope, v);
}

// One of the statements that store where a later read may or may not
// come, or carry values through loops and decided arms, where their forms
// are on; false when none was written.
bool Generator::LaterStatement(Scope& scope) {
  const Features& features = options_.features;
  std::vector<void (Generator::*)(Scope&)> forms;
  if (features.storesOnSomePaths) forms.push_back(&Generator::StoreOnSomePaths);
  if (features.localAddresses) forms.push_back(&Generator::LocalAddress);
  if (features.overwrittenStores) forms.push_back(&Generator::OverwrittenStore);
  if (features.valuesThroughLoops) forms.push_back(&Generator::LoopCarried);
  if (features.rangeEdgeComparisons) forms.push_back(&Generator::DecidedInArm);
  if (features.selectorInArms) forms.push_back(&Generator::SwitchOnVariable);
  if (features.globalsWrittenByCalls) forms.push_back(&Generator::GlobalWrittenByCall);
  if (features.indexedStoresBesideValues) forms.push_back(&Generator::IndexedStoreBeside);
  if (features.globalsWrittenTwice) forms.push_back(&Generator::GlobalWrittenTwice);
  if (features.compoundThroughFsr) forms.push_back(&Generator::CompoundThroughFsr);
  if (features.slicesOfSteppedValues && features.postStepValue) forms.push_back(&Generator::SliceOfSteppedValue);
  if (forms.empty() || !Chance(10)) return false;
  (this->*OneOf(forms))(scope);
  return true;
}

// A value for v: a constant or a computed value of its type.
std::string Generator::ValueFor(Scope& scope, const Var& v) {
  if (v.type.width == 1) return Bit(scope, 1).text;
  return Chance(30) ? Constant(v.type) : Any(v.type.width, scope, Between(1, 2)).text;
}

// A statement that gives v a new value, from its old one or not (no
// signed overflow in C).
std::string Generator::StepOf(Scope& scope, const Var& v) {
  if (v.type.width == 1) return v.name + " = " + (Chance(50) ? "!" + v.name : Bit(scope, 1).text) + ";";
  // Built-ins that change some bits and keep the others.
  if (options_.features.builtinsOnElements && Chance(25)) {
    const std::string bit = std::to_string(Pick(v.type.width));
    switch (Pick(v.type.width == 8 ? 3 : 2)) {
      case 0: return "bit_set(" + v.name + ", " + bit + ");";
      case 1: return "bit_clear(" + v.name + ", " + bit + ");";
      default: return "swap(" + v.name + ");";
    }
  }
  const bool signed32 = v.type.isSigned && v.type.width == 32;
  switch (Pick(3)) {
    case 0: return v.name + " = " + ValueFor(scope, v) + ";";
    case 1: {
      static const char* const kOps[] = {"^=", "|=", "+=", "-="};
      const std::string op = kOps[Pick(signed32 ? 2 : 4)];
      return v.name + " " + op + " " + Constant(v.type) + ";";
    }
    default: return signed32 ? v.name + " ^= 1;" : Chance(50) ? v.name + "++;" : "--" + v.name + ";";
  }
}

// v as a value, or, with the built-ins, a byte or a bit of it.
std::string Generator::ReadOf(const Var& v) {
  if (!options_.features.builtinsOnElements || v.type.width == 1 || !Chance(25)) return v.name;
  if (v.type.width > 8 && Chance(50)) return "make8(" + v.name + ", " + std::to_string(Pick(v.type.Bytes())) + ")";
  return "bit_test(" + v.name + ", " + std::to_string(Pick(v.type.width)) + ")";
}

// Folds `value` into a variable the results see: a global where the
// function may write one, else another variable of the function.
void Generator::Observe(Scope& scope, const std::string& value, const Var* except) {
  std::vector<Var*> globals, others;
  for (Var* g : scope.vars) {
    if (g == except || !Writable(*g, scope)) continue;
    (g->storage == Storage::Global ? globals : others).push_back(g);
  }
  std::vector<Var*>& sinks = globals.empty() ? others : globals;
  for (int attempt = 0; attempt < 3 && !sinks.empty(); ++attempt) {
    Type type;
    const Field* field = nullptr;
    const std::string target = Element(*OneOf(sinks), scope, 1, type, &field);
    if (type.width == 1 || (field && field->bits && !options_.features.compoundOnBitFields)) continue;
    Emit(target + " ^= " + value + ";", true);
    return;
  }
}

// A local of the function given a value that is read again on some paths
// only: in one arm of an if (and written again after it), written again in
// one arm, past a conditional goto over a new value, or as the argument of
// a call; then read.
void Generator::StoreOnSomePaths(Scope& scope) {
  std::vector<Var*> locals = KnownCandidates(scope, true);
  if (locals.empty()) return;
  const Var& v = *OneOf(locals);
  Emit(v.name + " = " + ValueFor(scope, v) + ";", true);
  const std::string condition = Condition(scope, 1).text;
  switch (Pick(4)) {
    case 0: {
      const int first = Open("if (" + condition + ") {");
      Observe(scope, v.name, &v);
      if (Chance(40)) {
        --indent_;
        Emit("} else {");
        ++indent_;
        Body(scope, 1);
      }
      Close(first);
      if (Chance(70)) Emit(v.name + " = " + ValueFor(scope, v) + ";", true);
      break;
    }
    case 1: {
      const int first = Open("if (" + condition + ") {");
      Emit(v.name + " = " + ValueFor(scope, v) + ";", true);
      if (Chance(60)) {
        --indent_;
        Emit("} else {");
        ++indent_;
        if (Chance(50)) Emit(v.name + " = " + ValueFor(scope, v) + ";", true);
        else Body(scope, 1);
      }
      Close(first);
      break;
    }
    case 2: {
      const std::string label = "L" + std::to_string(names_++);
      Emit("if (" + condition + ") goto " + label + ";", true);
      if (Chance(50)) Observe(scope, v.name, &v);
      Emit(v.name + " = " + ValueFor(scope, v) + ";", true);
      if (Chance(40)) Statements(scope, 1);
      Emit(label + ": ;");
      break;
    }
    default:
      if (!CallStatement(scope, &v)) Observe(scope, v.name, &v);
      if (Chance(60)) Emit(v.name + " = " + ValueFor(scope, v) + ";", true);
  }
  Observe(scope, ReadOf(v), &v);
}

// A local whose address a pointer of the function takes (written and
// read through the pointer and directly, in any order), or whose address
// a call takes; then read.
void Generator::LocalAddress(Scope& scope) {
  std::vector<Var*> locals;
  for (Var* v : scope.vars)
    if (v->storage == Storage::Local && v->IsScalar() && v->type.width != 1 && Writable(*v, scope)) locals.push_back(v);
  if (locals.empty()) return;
  const Var& v = *OneOf(locals);
  Emit(v.name + " = " + ValueFor(scope, v) + ";", true);
  if (Chance(40) && CallStatement(scope, nullptr, &v)) {
    if (Chance(50)) Emit(v.name + " = " + ValueFor(scope, v) + ";", true);
  } else if (Take(1)) {
    const std::string p = NewVar("p", v.type, Storage::Local)->name;
    Declare(TypeName(v.type) + " *" + p + ";");
    Emit(p + " = &" + v.name + ";");
    for (int s = 0, steps = Between(2, 4); s < steps; ++s) {
      switch (Pick(4)) {
        case 0: Emit(v.name + " = " + ValueFor(scope, v) + ";", true); break;
        case 1: Emit("*" + p + " = " + ValueFor(scope, v) + ";", true); break;
        case 2: Observe(scope, "*" + p, &v); break;
        default: Emit("*" + p + (v.type.isSigned && v.type.width == 32 ? " ^= " : " += ") + Constant(v.type) + ";", true);
      }
    }
  }
  Observe(scope, ReadOf(v), &v);
}

// A local (or an element of a local array) written again before it is
// read: the first value maybe from a step of another variable,
// maybe a statement between, the second maybe from the first; then read.
void Generator::OverwrittenStore(Scope& scope) {
  std::vector<Var*> locals = KnownCandidates(scope, true);
  for (Var* v : scope.vars)
    if (v->storage == Storage::Local && v->dim1 && !v->dim2 && !v->record && v->type.width != 1 && Writable(*v, scope))
      locals.push_back(v);
  if (locals.empty()) return;
  const Var& v = *OneOf(locals);
  if (v.dim1) {
    const std::string first = v.name + "[" + Index(v.dim1, scope, 1) + "]";
    const std::string second = v.name + "[" + Index(v.dim1, scope, 1) + "]";
    Emit(first + " = " + Any(v.type.width, scope, 1).text + ";", true);
    Emit(second + " = " + Any(v.type.width, scope, 1).text + ";", true);
    Observe(scope, first, &v);
    return;
  }
  std::vector<Var*> steppable;
  for (Var* g : scope.vars)
    if (g != &v && Writable(*g, scope) && g->IsScalar() && g->type.width != 1 && !(g->type.isSigned && g->type.width == 32))
      steppable.push_back(g);
  if (v.type.width != 1 && !steppable.empty() && Chance(30))
    Emit(v.name + " = " + (Chance(50) ? "++" : "--") + OneOf(steppable)->name + ";", true);
  else
    Emit(v.name + " = " + ValueFor(scope, v) + ";", true);
  if (Chance(30)) Statements(scope, 1);
  Emit(Chance(70) ? v.name + " = " + ValueFor(scope, v) + ";" : StepOf(scope, v), true);
  Observe(scope, ReadOf(v), &v);
}

// A variable given a value, then one or two counted loops (for, while or
// do-while, one inside the other) whose innermost body may read it first
// and writes it only in its last statement or on the path that breaks out,
// some passes skipping that by continue; then read.
void Generator::LoopCarried(Scope& scope) {
  std::vector<Var*> counters;
  for (Var* c : scope.vars)
    if (c->counter && c->storage == Storage::Local && c->loopCount == 0) counters.push_back(c);
  std::vector<Var*> candidates = KnownCandidates(scope, Chance(60));
  if (counters.empty() || candidates.empty() || scope.loopDepth >= 2) return;
  const Var& v = *OneOf(candidates);
  const int levels = counters.size() >= 2 && scope.loopDepth == 0 && Chance(40) ? 2 : 1;
  Emit(v.name + " = " + (Chance(60) ? Constant(v.type) : ValueFor(scope, v)) + ";", true);
  std::vector<std::pair<int, std::string>> loops;
  for (int level = 0; level < levels; ++level) {
    Var& counter = *counters[level];
    const std::string& c = counter.name;
    const int count = Between(1, 3);
    const std::string n = std::to_string(count);
    counter.loopCount = count;
    const int form = Pick(3);
    if (form == 0) {
      loops.push_back({Open("for (" + c + " = 0; " + c + " < " + n + "; " + c + "++) {"), "}"});
    } else if (form == 1) {
      loops.push_back({Open(c + " = 0; while (" + c + " < " + n + ") {"), "}"});
      Emit(c + "++;");
      counter.loopCount = count + 1;
    } else {
      loops.push_back({Open(c + " = 0; do {"), "} while (++" + c + " < " + n + ");"});
    }
    ++scope.loopDepth;
    if (level + 1 < levels && Chance(40)) Body(scope, 1);
  }
  if (Chance(60)) Observe(scope, v.name, &v);
  if (Chance(25)) Emit("if (" + Condition(scope, 1).text + ") continue;", true);
  Body(scope, Between(0, 1));
  if (Chance(35)) {
    const int first = Open("if (" + Condition(scope, 1).text + ") {");
    Emit(v.name + " = " + ValueFor(scope, v) + ";", true);
    Emit("break;");
    Close(first);
  } else {
    Emit(StepOf(scope, v), true);
  }
  for (int level = levels - 1; level >= 0; --level) {
    Close(loops[level].first, loops[level].second);
    --scope.loopDepth;
    counters[level]->loopCount = 0;
    if (level > 0 && Chance(40)) Observe(scope, v.name, &v);
  }
  Observe(scope, ReadOf(v), &v);
}

// An if on a variable compared with a constant at an edge of its range
// (or with any constant of its type), whose arm reads the variable, tests
// it again or changes it first.
void Generator::DecidedInArm(Scope& scope) {
  std::vector<Var*> scalars;
  for (Var* v : scope.vars)
    if (v->IsScalar()) scalars.push_back(v);
  if (scalars.empty()) return;
  const Var& v = *OneOf(scalars);
  auto test = [&]() {
    std::string comparison;
    if (v.type.width != 1 && Chance(30))
      comparison = "(" + v.name + (Chance(50) ? " == " : " != ") + CastTo(v.type, Leaf(Constant(v.type), v.type)).text + ")";
    int64_t low, high;
    TypeRange(v.type, low, high);
    for (int attempt = 0; attempt < 4 && comparison.empty(); ++attempt) comparison = EdgeComparison(v.name, v.type, low, high);
    return comparison.empty() ? "(" + v.name + ")" : comparison;
  };
  const int first = Open("if " + test() + " {");
  if (Writable(v, scope) && Chance(30)) Emit(StepOf(scope, v), true);
  if (Chance(50)) {
    const int inner = Open("if " + test() + " {");
    Observe(scope, v.name, &v);
    Close(inner);
  } else {
    Observe(scope, v.name, &v);
  }
  if (Chance(40)) {
    --indent_;
    Emit("} else {");
    ++indent_;
    Observe(scope, v.name, &v);
  }
  Close(first);
}

// A switch on a variable (often given a small value first) whose cases
// read it and may change it before falling into the next case, default
// anywhere among them; the variable read after the switch.
void Generator::SwitchOnVariable(Scope& scope) {
  std::vector<Var*> scalars;
  for (Var* v : scope.vars)
    if (v->IsScalar() && v->type.width != 1) scalars.push_back(v);
  if (scalars.empty()) return;
  const Var& v = *OneOf(scalars);
  const bool writable = Writable(v, scope);
  if (writable && Chance(60)) Emit(v.name + " = (" + Exact(scope, 1).text + " & 7);", true);
  const bool plain = !v.type.isSigned && v.type.width <= 16;
  const int first = Open("switch (" + (plain ? v.name : "(" + v.name + " & 7)") + ") {");
  std::vector<int> labels = {0, 1, 2, 3, 4, 5, 6, 7};
  std::shuffle(labels.begin(), labels.end(), rng_);
  const int cases = Between(2, 4);
  const int defaultAt = Chance(50) ? Pick(cases + 1) : -1;
  for (int k = 0; k <= cases; ++k) {
    if (k == defaultAt) Emit("default:");
    else if (k < cases) Emit("case " + std::to_string(labels[k]) + ":");
    else break;
    ++indent_;
    if (writable && Chance(30)) Emit(StepOf(scope, v), true);
    Observe(scope, ReadOf(v), &v);
    // The last label ends with a statement.
    if (Chance(60) || k == (defaultAt == cases ? cases : cases - 1)) Emit("break;");
    --indent_;
  }
  Close(first);
  Observe(scope, ReadOf(v), &v);
}

void Generator::Statement(Scope& scope) {
  const bool nested = scope.nesting < 2;
  if (options_.features.knownValues && nested && Chance(7)) return KnownValue(scope);
  if (nested && LaterStatement(scope)) return;
  if (options_.features.builtinsOnElements && Chance(5)) return BuiltinStatement(scope);
  if (options_.features.pointersToPointers && scope.nesting == 0 && Chance(15)) return PointerToPointer(scope);
  const int form = Pick(100);
  if (form < 30) Assign(scope);
  else if (form < 45) Compound(scope);
  else if (form < 50) IncDec(scope);
  else if (form < 60 && nested) If(scope);
  else if (form < 68 && nested) Loop(scope);
  else if (form < 73 && nested) Switch(scope);
  else if (form < 83) CallStatement(scope);
  else if (form < 88) SideEffectLogic(scope);
  else if (form < 92 && scope.nesting == 0) PointerWalk(scope);
  else if (form < 98 && scope.nesting == 0 && options_.features.recordPointers) RecordPointerWalk(scope);
  else Assign(scope);
}

void Generator::Statements(Scope& scope, int count) {
  for (int i = 0; i < count && statementsLeft_ > 0; ++i) {
    --statementsLeft_;
    Statement(scope);
  }
}

// An element of a global the scope may write, named without a run-time
// index (no bit, no bit field); nullptr when there is none.
Var* Generator::GlobalElement(Scope& scope, std::string& text, Type& type) {
  std::vector<Var*> globals;
  for (Var* g : globals_)
    if (g->type.width != 1 && Writable(*g, scope)) globals.push_back(g);
  if (globals.empty()) return nullptr;
  Var* v = OneOf(globals);
  const Field* field = nullptr;
  text = Element(*v, scope, 0, type, &field);
  return type.width == 1 || (field && field->bits) ? nullptr : v;
}

// Whether a pointer of the element's type may hold the address of an
// element of v: the host packs structures, so a member of more than a
// byte may lie where its type's pointer cannot.
bool Pointable(const Var& v) { return v.pointable && !v.record; }

// Statements at the top of f that read and write globals on every call:
// directly, through a pointer, or by calling a function that does.
void Generator::TouchGlobals(Scope& scope, Function& f) {
  for (int touches = Between(1, 2); touches > 0; --touches) {
    const int form = Pick(4);
    if (form == 3) {
      std::vector<Function*> writers = Touching(scope, false);
      if (writers.empty()) continue;
      Function& callee = *OneOf(writers);
      EmitCall(scope, callee);
      f.writes.insert(f.writes.end(), callee.writes.begin(), callee.writes.end());
      f.reads.insert(f.reads.end(), callee.reads.begin(), callee.reads.end());
      continue;
    }
    std::string target;
    Type type;
    const Var* v = GlobalElement(scope, target, type);
    if (!v) continue;
    if (Chance(40)) {
      Observe(scope, target, nullptr);
      f.reads.push_back({target, type});
    }
    if (form == 2 && Pointable(*v) && Take(1)) {
      const std::string p = NewVar("p", type, Storage::Local)->name;
      Declare(TypeName(type) + " *" + p + ";");
      Emit(p + " = &" + target + ";");
      Emit("*" + p + " = " + Any(type.width, scope, 1).text + ";", true);
    } else if (form == 1) {
      Emit(target + (type.isSigned && type.width == 32 ? " ^= " : " += ") + Constant(type) + ";", true);
    } else {
      Emit(target + " = " + Any(type.width, scope, 1).text + ";", true);
    }
    f.writes.push_back({target, type});
  }
}

// The functions the scope may call that write (or read) globals on every
// call.
std::vector<Function*> Generator::Touching(const Scope& scope, bool reading) {
  std::vector<Function*> found;
  if (scope.function->pure) return found;
  for (Function& f : functions_)
    if (Reachable(scope, f) && !(reading ? f.reads : f.writes).empty() &&
        (f.pointer.empty() || !AddressesFor(scope, f.pointee).empty()))
      found.push_back(&f);
  return found;
}

// A read of target just stored: folded into the results or tested.
void Generator::ReadAfterStore(Scope& scope, const std::string& target, Type type) {
  if (Chance(50)) return Observe(scope, target, nullptr);
  static const char* const kOps[] = {"==", "!=", "<", ">="};
  const std::string constant = CastTo(type, Leaf(Constant(type), type)).text;
  const int first = Open("if (" + target + " " + kOps[Pick(4)] + " " + constant + ") {");
  Body(scope, 1);
  Close(first);
}

void Generator::GlobalWrittenByCall(Scope& scope) {
  std::vector<Function*> writers = Touching(scope, false);
  if (writers.empty()) return;
  Function& f = *OneOf(writers);
  const auto [target, type] = OneOf(f.writes);
  Emit(target + " = " + Constant(type) + ";", true);
  EmitCall(scope, f);
  ReadAfterStore(scope, target, type);
}

void Generator::IndexedStoreBeside(Scope& scope) {
  std::vector<Var*> arrays;
  for (Var* v : scope.vars)
    if (v->dim1 && !v->dim2 && !v->record && v->type.width != 1 && Writable(*v, scope)) arrays.push_back(v);
  std::vector<Var*> known = KnownCandidates(scope, Chance(70));
  if (arrays.empty() || known.empty()) return;
  const Var& a = *OneOf(arrays);
  // An element of the array given a constant too, read after the store.
  const std::string given = a.name + "[" + std::to_string(Pick(a.dim1)) + "]";
  if (Chance(60)) Emit(given + " = " + Constant(a.type) + ";", true);
  std::vector<const Var*> set;
  for (int i = 0, count = Between(1, 3); i < count; ++i) {
    const Var* v = OneOf(known);
    Emit(v->name + " = " + Constant(v->type) + ";", true);
    set.push_back(v);
  }
  int mask = 1;
  while (mask * 2 <= a.dim1) mask *= 2;
  const std::string other = a.name + "[" + Index(a.dim1, scope, 1) + "]";
  std::vector<Var*> steps;
  for (Var* v : scope.vars)
    if (v->storage == Storage::Local && v->IsScalar() && v->type.width == 8 && !v->type.isSigned && Writable(*v, scope))
      steps.push_back(v);
  const int form = Pick(4);
  if (form == 0 && steps.empty() && Take(1)) {
    steps.push_back(NewVar("i", Unsigned(8), Storage::Local));
    Declare("int8 " + steps.back()->name + ";");
  }
  if (form == 0 && !steps.empty()) {
    // a[i++] = value, where the value does not read i: another element or
    // a call of a function that writes nothing, with constant arguments.
    const Var* i = OneOf(steps);
    std::string value = a.name + "[" + std::to_string(Pick(a.dim1)) + "] ^ " + Constant(a.type);
    std::vector<const Function*> pure;
    for (const Function& f : functions_)
      if (Reachable(scope, f) && f.pure && f.returns && f.result.width != 1) pure.push_back(&f);
    if (!pure.empty() && Chance(50)) {
      const Function& f = *pure[Pick(static_cast<int>(pure.size()))];
      value = f.name + "(";
      for (size_t p = 0; p < f.params.size(); ++p)
        value += (p ? ", " : "") + (f.params[p]->type.width == 1 ? std::string("1") : Constant(f.params[p]->type));
      value += ")";
    }
    Emit(i->name + " = " + std::to_string(Pick(a.dim1 - 1)) + "; " + a.name + "[" + i->name + "++] = " + value + ";",
         true);
    set.push_back(i);
  } else if (form == 1) {
    // a[a[j]] = value
    Emit(a.name + "[(int8)(" + other + " & " + std::to_string(mask - 1) + ")] = " + Any(a.type.width, scope, 1).text +
             ";",
         true);
  } else {
    // a[i] = a[j] op value, a[i] op= a[j]
    const std::string element = a.name + "[" + Index(a.dim1, scope, 2) + "]";
    const std::string op = Chance(50) ? "^" : "|";
    if (form == 2)
      Emit(element + " = " + other + " " + op + " " + Any(a.type.width, scope, 1).text + ";", true);
    else
      Emit(element + " " + op + "= " + other + ";", true);
  }
  for (const Var* v : set) ReadAfterStore(scope, ReadOf(*v), v->type);
  Observe(scope, given, &a);
}

void Generator::GlobalWrittenTwice(Scope& scope) {
  std::string target;
  Type type;
  std::vector<Function*> readers = Touching(scope, true);
  auto value = [&] { return Chance(50) ? Constant(type) : Any(type.width, scope, 1).text; };
  const int form = Pick(3);
  if (form == 0 && !readers.empty()) {
    // Read between by a called function (or one it calls).
    Function& f = *OneOf(readers);
    std::tie(target, type) = OneOf(f.reads);
    Emit(target + " = " + value() + ";", true);
    EmitCall(scope, f);
  } else {
    const Var* v = GlobalElement(scope, target, type);
    if (!v) return;
    if (form == 1 && Pointable(*v) && Take(1)) {
      // Read between through a pointer taken before or after the store.
      const std::string p = NewVar("p", type, Storage::Local)->name;
      Declare(TypeName(type) + " *" + p + ";");
      const bool before = Chance(50);
      if (before) Emit(p + " = &" + target + ";");
      Emit(target + " = " + value() + ";", true);
      if (!before) Emit(p + " = &" + target + ";");
      Observe(scope, "*" + p, nullptr);
    } else {
      Emit(target + " = " + value() + ";", true);
      if (Chance(50)) Statements(scope, 1);
    }
  }
  Emit(target + " = " + value() + ";", true);
  ReadAfterStore(scope, target, type);
}

// A constant of t's width whose bytes are 0x00, 0xFF or any value.
std::string Generator::ByteMaskConstant(Type t) {
  uint32_t value = 0;
  for (int b = 0; b < t.Bytes(); ++b) {
    const int kind = Pick(3);
    const uint32_t byte = kind == 0 ? 0x00 : kind == 1 ? 0xFF : static_cast<uint32_t>(Between(1, 254));
    value |= byte << (8 * b);
  }
  return randprog::Constant(value);
}

// element op= value, the element reached through FSR: by a run-time index
// or through a pointer to it, the value a constant, a narrower value or an
// element of the same width; then read.
void Generator::CompoundThroughFsr(Scope& scope) {
  std::string target;
  Type type;
  const bool viaPointer = Chance(40);
  if (!PickElement(scope, true, 16, 32, viaPointer, target, type)) return;
  if (viaPointer) {
    // A member of a structure may lie unaligned on the host (the structures are packed).
    if (target.find('.') != std::string::npos || !Take(1)) return;
    const std::string p = NewVar("p", type, Storage::Local)->name;
    Declare(TypeName(type) + " *" + p + ";");
    Emit(p + " = &" + target + ";");
    target = "*" + p;
  }
  static const char* const kOps[] = {"|=", "&=", "^=", "+=", "-="};
  const std::string op = kOps[Pick(5)];
  std::string value;
  Type otherType;
  if (Chance(40)) {
    value = ByteMaskConstant(type);
  } else if (Chance(35) && PickElement(scope, false, type.width, type.width, false, value, otherType)) {
    // Another element through FSR (or the same one): FSR moves between.
  } else {
    const Type narrower{type.width == 32 && Chance(50) ? 16 : 8, Chance(50)};
    value = Read(scope, 0, &narrower).text;
  }
  // C adds a 32-bit value in unsigned arithmetic here: no signed overflow.
  if (type.width == 32 && (op == "+=" || op == "-=")) value = "((int32)(" + value + "))";
  // Now and then the assignment's value is stored again into a variable as
  // wide as the target.
  std::vector<Var*> copies;
  for (Var* v : scope.vars)
    if (Writable(*v, scope) && v->IsScalar() && v->type.width == type.width) copies.push_back(v);
  if (!copies.empty() && Chance(50)) {
    const Var* copy = OneOf(copies);
    Emit(copy->name + " = (" + target + " " + op + " " + value + ");", true);
    Observe(scope, copy->name, copy);
  } else {
    Emit(target + " " + op + " " + value + ";", true);
  }
  Observe(scope, target, nullptr);
}

// A variable given a value next to a byte's carry, then an upper byte (or
// two) of it taken in the expression that steps it: the slice must see the
// value before a post-step and after an update.
void Generator::SliceOfSteppedValue(Scope& scope) {
  std::vector<Var*> wide;
  for (Var* v : scope.vars)
    if (Writable(*v, scope) && v->IsScalar() && v->type.width >= 16 && !(v->type.isSigned && v->type.width == 32))
      wide.push_back(v);
  std::string target;
  Type type;
  // A whole variable other than v: an index beside v's step would be unsequenced in C.
  if (wide.empty() || !LValue(scope, 1, target, type, true) || type.width == 1) return;
  const Var& v = *OneOf(wide);
  if (target == v.name) return;
  const uint32_t ones = v.type.width == 32 ? 0xFFFFFFFFu : 0xFFFFu;
  static const uint32_t kStarts[] = {0x00FFFFFFu, 0xFFFFFFFFu, 0x0000FFFFu, 0x000000FFu, 0x01000000u, 0x00010000u,
                                     0x00000100u, 0u};
  uint32_t start = kStarts[Pick(8)] & ones;
  if (v.type.isSigned) start &= ones >> 1;
  Emit(v.name + " = " + randprog::Constant(start) + ";", true);
  const Type unsignedType = Unsigned(v.type.width);
  std::string stepped;
  switch (Pick(5)) {
    case 0: stepped = v.name + "++"; break;
    case 1: stepped = v.name + "--"; break;
    case 2: stepped = "++" + v.name; break;
    case 3: stepped = v.name + " += " + randprog::Constant(1u << (8 * Pick(v.type.Bytes()))); break;
    default: stepped = v.name + " -= " + randprog::Constant(1u << (8 * Pick(v.type.Bytes()))); break;
  }
  const int shift = 8 * Between(1, v.type.Bytes() - 1);
  const Type slice = Unsigned(v.type.width - shift >= 16 && Chance(50) ? 16 : 8);
  Emit(target + " = ((" + TypeName(slice) + ")((" + TypeName(unsignedType) + ")(" + stepped + ") >> " +
           std::to_string(shift) + "));",
       true);
  Observe(scope, target, nullptr);
  Observe(scope, v.name, &v);
}

// Moves f's definition behind main and leaves a prototype in its place:
// its callers call it before its body.
void Generator::BodyAfterMain(const Function& f) {
  std::vector<Line>& lines = program_.lines;
  const int moved = f.endLine - f.firstLine;
  std::vector<Line> body(lines.begin() + f.firstLine, lines.begin() + f.endLine);
  lines.erase(lines.begin() + f.firstLine, lines.begin() + f.endLine);
  lines.insert(lines.begin() + f.firstLine, {f.header + ";", -1});
  for (Line& line : lines)
    if (line.removableTo >= f.endLine) line.removableTo -= moved - 1;
  const int shift = static_cast<int>(lines.size()) - f.firstLine;
  for (Line& line : body) {
    if (line.removableTo >= 0) line.removableTo += shift;
    lines.push_back(line);
  }
}

// ----------------------------------------------------- functions and program

// The declarations of a function's loop counters and locals, and their
// first values; the locals become readable.
void Generator::Locals(Scope& scope, const std::vector<Var*>& locals, int counters) {
  for (int i = 0; i < counters && Take(1); ++i) {
    Var* counter = NewVar("c", Unsigned(8), Storage::Local);
    counter->counter = true;
    Emit("int8 " + counter->name + ";");
    scope.vars.push_back(counter);
  }
  for (Var* v : locals) {
    if (v->storage == Storage::Static) Emit("static " + Declaration(*v) + " = " + Constant(v->type) + ";");
    else Emit(Declaration(*v) + ";");
  }
  declarationsEnd_ = static_cast<int>(program_.lines.size());
  for (Var* v : scope.vars)
    if (v->counter) Emit(v->name + " = 0;");
  if (scope.function->level == 0) {
    InitVar(*results_, scope);
    for (Var* g : globals_) InitVar(*g, scope);
  }
  for (Var* v : locals)
    if (v->storage == Storage::Local) InitVar(*v, scope);
  for (Var* v : locals) scope.vars.push_back(v);
}

void Generator::MakeFunction(int level) {
  recordPointers_.clear();
  functions_.push_back({});
  Function& f = functions_.back();
  f.name = "f" + std::to_string(functions_.size());
  f.level = level;
  f.pure = Chance(40);
  f.returns = Chance(75);
  if (f.returns) f.result = RandomType(Chance(10));
  Scope scope;
  scope.function = &f;
  // A function handed the address of a variable of its caller.
  if (options_.features.knownAcrossCalls && !f.pure && Chance(35) && Take(1)) {
    // Mostly the type of a global, which every caller can hand over.
    std::vector<Type> types;
    for (const Var* g : globals_)
      if (g->IsScalar() && g->type.width != 1 && g->pointable) types.push_back(g->type);
    f.pointee = !types.empty() && Chance(60) ? OneOf(types) : RandomType(false);
    f.pointer = NewVar("ap", f.pointee, Storage::Param)->name;
  }
  const int params = Between(0, TotalRam() > 25 ? 4 : 2);
  for (int i = 0; i < params; ++i) {
    Var* p = NewVar("a", RandomType(Chance(10)), Storage::Param);
    if (!Take(p->type.Bytes())) break;
    f.params.push_back(p);
    scope.vars.push_back(p);
  }
  for (Var* g : globals_) scope.vars.push_back(g);
  std::string header = (f.returns ? TypeName(f.result) : std::string("void")) + " " + f.name + "(";
  if (!f.pointer.empty()) header += TypeName(f.pointee) + " *" + f.pointer;
  for (size_t i = 0; i < f.params.size(); ++i)
    header += (i || !f.pointer.empty() ? ", " : "") + TypeName(f.params[i]->type) + " " + f.params[i]->name;
  f.header = header + (f.params.empty() && f.pointer.empty() ? "void" : "") + ")";
  f.firstLine = static_cast<int>(program_.lines.size());
  Emit(f.header + " {");
  ++indent_;
  std::vector<Var*> locals;
  for (int i = 0, count = Between(0, 2); i < count; ++i) {
    const bool isStatic = !f.pure && Chance(30);
    Var* v = NewVar(isStatic ? "st" : "l", RandomType(true), isStatic ? Storage::Static : Storage::Local);
    if (!Take(v->Bytes())) break;
    locals.push_back(v);
  }
  if (options_.features.knownBits && Chance(40) && Take(1)) locals.push_back(NewVar("l", Unsigned(1), Storage::Local));
  Locals(scope, locals, TotalRam() > 25 ? 2 : 1);
  // A static local's value from the call before, and the last value of
  // this call, which only the next call reads.
  if (options_.features.storesOnSomePaths)
    for (Var* v : locals)
      if (v->storage == Storage::Static) Observe(scope, v->name, v);
  if (!f.pointer.empty()) Emit("*" + f.pointer + " ^= " + Any(f.pointee.width, scope, 1).text + ";", true);
  if (options_.features.globalsWrittenByCalls && !f.pure && Chance(60)) TouchGlobals(scope, f);
  Statements(scope, Between(1, 4));
  if (!f.pointer.empty() && Chance(50)) Emit("*" + f.pointer + " = " + Constant(f.pointee) + ";", true);
  if (options_.features.storesOnSomePaths)
    for (Var* v : locals)
      if (v->storage == Storage::Static && Chance(50)) Emit(v->name + " = " + ValueFor(scope, *v) + ";", true);
  if (f.returns) {
    const Expr value = f.result.width == 1 ? Bit(scope, 2) : Any(f.result.width, scope, Between(1, 3));
    Emit("return " + value.text + ";");
  }
  --indent_;
  Emit("}");
  f.endLine = static_cast<int>(program_.lines.size());
}

// Folds the value of v into the result array, whose slots are compared.
void Generator::FoldIntoResults(const Var& v) {
  const Type resultType = results_->type;
  for (const auto& [element, type] : Elements(v)) {
    const std::string slot = results_->name + "[" + std::to_string(nextResult_++ % results_->dim1) + "]";
    Emit(slot + " ^= " + element + ";");
    if (type.width > resultType.width)
      Emit(slot + " += (" + TypeName(resultType) + ")((int32)(" + element + ") >> " + std::to_string(resultType.width) + ");");
  }
}

void Generator::MakeMain() {
  recordPointers_.clear();
  functions_.push_back({});
  Function& f = functions_.back();
  f.name = "main";
  Scope scope;
  scope.function = &f;
  for (Var* g : globals_) scope.vars.push_back(g);
  Emit("void main(void) {");
  ++indent_;
  std::vector<Var*> locals;
  for (int i = 0, count = Between(1, 3); i < count; ++i) {
    Var* v = NewVar("m", RandomType(true), Storage::Local);
    if (Chance(20) && v->type.width != 1) v->dim1 = Between(2, 4);
    if (!Take(v->Bytes())) break;
    locals.push_back(v);
  }
  if (options_.features.knownBits && Chance(50) && Take(1)) locals.push_back(NewVar("m", Unsigned(1), Storage::Local));
  Locals(scope, locals, TotalRam() > 25 ? 2 : 1);
  Statements(scope, statementsLeft_);
  for (Var* g : globals_)
    if (g->located < 0) FoldIntoResults(*g);
  for (Var* v : locals) FoldIntoResults(*v);
  --indent_;
  Emit("}");
}

// The built-in functions on the host: each byte argument taken as a byte,
// a block rotated as one little-endian number.
void Generator::EmitHostBuiltins() {
  static const char* const kLines[] = {
      "#ifndef __LUSK__",
      "#define make8(v, i) ((int8)((v) >> (8 * (i))))",
      "#define make16(h, l) ((int16)((int16)(int8)(h) << 8 | (int8)(l)))",
      "#define make32(a, b, c, d) ((int32)((int32)(int8)(a) << 24 | (int32)(int8)(b) << 16 | (int32)(int8)(c) << 8 | (int8)(d)))",
      "#define bit_test(x, b) ((int8)(((x) >> (b)) & 1))",
      "#define bit_set(x, b) ((x) |= (1ull << (b)))",
      "#define bit_clear(x, b) ((x) &= ~(1ull << (b)))",
      "#define swap(x) ((x) = (int8)((int8)(x) << 4 | (int8)(x) >> 4))",
      "static void rotate_block(int8 *p, int n, int left) {",
      "  int carry = left ? p[n - 1] >> 7 : p[0] & 1;",
      "  for (int i = 0; i < n; i++) {",
      "    int k = left ? i : n - 1 - i, out = left ? p[k] >> 7 : p[k] & 1;",
      "    p[k] = left ? (int8)(p[k] << 1 | carry) : (int8)(p[k] >> 1 | carry << 7);",
      "    carry = out;",
      "  }",
      "}",
      "#define rotate_left(p, n) rotate_block((int8 *)(p), n, 1)",
      "#define rotate_right(p, n) rotate_block((int8 *)(p), n, 0)",
      "#endif",
  };
  for (const char* line : kLines) Emit(line);
}

Program Generator::Run() {
  const Target& target = options_.target;
  used_.clear();
  for (const Bank& b : target.banks) used_.emplace_back(b.last - b.first + 1, false);
  const int ram = TotalRam();
  // The compiler needs registers of its own for scratch values.
  ramLeft_ = ram - (ram <= 16 ? 4 : ram <= 25 ? 6 : 10) - 3 * options_.shrink;
  // Half the programs multiply and divide: they set the room of the widest
  // routine that takes at most half their RAM aside before any variable.
  if (options_.features.mulDiv && Chance(50)) {
    for (int width : {32, 16, 8})
      if (mulDivRam_ == 0 && MulDivRam(width) <= ramLeft_ / 2) mulDivRam_ = MulDivRam(width);
    ramLeft_ -= mulDivRam_;
  }
  statementsLeft_ = target.programWords / 40 / (1 + options_.shrink);

  if (options_.features.builtinsOnElements) EmitHostBuiltins();
  Emit("#ifdef __LUSK__");
  if (!target.pointers8 && target.banks.size() > 1) Emit("#device *=5");
  if (target.optLevel >= 0) Emit("#opt " + std::to_string(target.optLevel));
  Emit("#endif");

  // The result array, in a random bank.
  const Type resultType = ram <= 25 ? Unsigned(8) : Unsigned(16);
  results_ = NewVar("res", resultType, Storage::Global);
  results_->dim1 = ram <= 16 ? 2 : ram <= 25 ? 3 : 4;
  const int resultBank = LocationBank();
  results_->located = LocateInBank(resultBank, results_->Bytes());
  results_->pointable = target.pointers8 || resultBank == 0;

  MakeRecords();
  if (options_.features.recordPointers && !records_.empty() && Take(1)) recordPointerRam_ = true;
  if (options_.features.pointersToPointers && Chance(60) && Take(2)) pointerPairRam_ = true;
  MakeGlobals();
  for (const Record& r : records_) {
    Emit(std::string(r.isUnion ? "union " : "struct ") + r.name + " {");
    for (const Field& f : r.fields)
      Emit("  " + (f.bits ? "int8" : TypeName(f.type)) + " " + f.name + (f.length ? "[" + std::to_string(f.length) + "]" : "") +
           (f.bits ? " : " + std::to_string(f.bits) : "") + ";");
    Emit("};");
  }
  for (const Var* v : {results_}) Emit(Declaration(*v) + ";");
  for (const Var* g : globals_) Emit(Declaration(*g) + ";");
  Emit("#ifdef __LUSK__");
  Emit("#locate " + results_->name + " = " + std::to_string(results_->located));
  for (const Var* g : globals_)
    if (g->located >= 0) Emit("#locate " + g->name + " = " + std::to_string(g->located));
  Emit("#endif");

  const int functions = ram <= 16 ? Pick(2) : ram <= 25 ? Between(1, 2) : Between(1, 4);
  for (int i = 0; i < functions; ++i) MakeFunction(i % 2 == 0 ? 2 : 1);
  // Statements left for main once the functions have taken theirs.
  statementsLeft_ = std::max(statementsLeft_, 3);
  MakeMain();
  if (options_.features.globalsWrittenByCalls && functions > 0 && Chance(50))
    BodyAfterMain(functions_[Pick(functions)]);
  return program_;
}

}  // namespace

std::string Program::Source() const {
  std::string text;
  for (const Line& line : lines) text += line.text + "\n";
  return text;
}

Program Program::Without(size_t line) const {
  Program smaller;
  const size_t end = lines[line].removableTo < 0 ? line + 1 : static_cast<size_t>(lines[line].removableTo);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i >= line && i < end) continue;
    Line copy = lines[i];
    if (copy.removableTo >= static_cast<int>(end)) copy.removableTo -= static_cast<int>(end - line);
    smaller.lines.push_back(copy);
  }
  return smaller;
}

bool* FeatureNamed(Features& features, const std::string& name) {
  const std::pair<const char*, bool*> switches[] = {
      {"postStepValue", &features.postStepValue},
      {"subtractAcrossWidths", &features.subtractAcrossWidths},
      {"upperBanksWithShortPointers", &features.upperBanksWithShortPointers},
      {"conditionalAsTruth", &features.conditionalAsTruth},
      {"compoundWiderValue", &features.compoundWiderValue},
      {"wideConstantBesideNarrower", &features.wideConstantBesideNarrower},
      {"complementOfIndexed", &features.complementOfIndexed},
      {"indexedMember", &features.indexedMember},
      {"stepInDecidedComparison", &features.stepInDecidedComparison},
      {"callInExpression", &features.callInExpression},
      {"variableShifts", &features.variableShifts},
      {"mulDiv", &features.mulDiv},
      {"recordPointers", &features.recordPointers},
      {"pointersToPointers", &features.pointersToPointers},
      {"negativeConstants", &features.negativeConstants},
      {"bitFields", &features.bitFields},
      {"bitArrays", &features.bitArrays},
      {"bitElementsAtRunTime", &features.bitElementsAtRunTime},
      {"compoundOnBitFields", &features.compoundOnBitFields},
      {"builtinsOnElements", &features.builtinsOnElements},
      {"memberSizes", &features.memberSizes},
      {"wideTruthThroughFsr", &features.wideTruthThroughFsr},
      {"knownValues", &features.knownValues},
      {"knownAcrossCalls", &features.knownAcrossCalls},
      {"knownSwitches", &features.knownSwitches},
      {"defaultAmongCases", &features.defaultAmongCases},
      {"loopsFromKnownStarts", &features.loopsFromKnownStarts},
      {"joinsInExpressions", &features.joinsInExpressions},
      {"assignmentInConditionalArm", &features.assignmentInConditionalArm},
      {"knownArithmetic", &features.knownArithmetic},
      {"knownBits", &features.knownBits},
      {"forwardGotos", &features.forwardGotos},
      {"gotoIntoLeftOutBranch", &features.gotoIntoLeftOutBranch},
      {"storesOnSomePaths", &features.storesOnSomePaths},
      {"localAddresses", &features.localAddresses},
      {"overwrittenStores", &features.overwrittenStores},
      {"valuesThroughLoops", &features.valuesThroughLoops},
      {"rangeEdgeComparisons", &features.rangeEdgeComparisons},
      {"selfOperations", &features.selfOperations},
      {"selectorInArms", &features.selectorInArms},
      {"globalsWrittenByCalls", &features.globalsWrittenByCalls},
      {"indexedStoresBesideValues", &features.indexedStoresBesideValues},
      {"globalsWrittenTwice", &features.globalsWrittenTwice},
      {"compoundThroughFsr", &features.compoundThroughFsr},
      {"slicesOfSteppedValues", &features.slicesOfSteppedValues},
  };
  for (const auto& [switchName, value] : switches)
    if (name == switchName) return value;
  return nullptr;
}

Program Generate(uint64_t seed, const Options& options) { return Generator(seed, options).Run(); }

Target TargetFor(const std::string& partName, bool pointers8, int optLevel) {
  Target target;
  const pic12::Part* part = pic12::FindPart(partName);
  if (!part) return target;
  target.part = std::string(part->name);
  target.programWords = part->programWords;
  target.pointers8 = pointers8 || part->bankCount == 1;
  target.optLevel = optLevel;
  for (int b = 0; b < part->bankCount; ++b)
    target.banks.push_back({static_cast<uint8_t>(b == 0 ? part->firstGpr : 0x10), 0x1F});
  return target;
}

}  // namespace randprog
