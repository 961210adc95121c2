// The symbol-file readers: the extended symbol file's entries, visibility,
// member resolution, completion lists and hints, on a hand-written file and
// on what the compiler writes for a small program.
#include <gtest/gtest.h>

#include <random>

#include "run_tool.h"
#include "temp_dir.h"
#include "tesk_symbols.h"

using namespace shell;

namespace {

// Lines of file 0 unless said: put 12..19, main 20..30; file 1: tail from 5 on.
const char kEsym[] =
    "D G \"LIMIT\" 0 3 \"10\"\n"
    "D G \"SQUARE\" 0 4 \"(x) ((x)*(x))\"\n"
    "T G \"node\" 0 6 \"{int8 val, node* next}\"\n"
    "E G \"RED\" 0 8 \"0\"\n"
    "E G \"GREEN\" 0 8 \"1\"\n"
    "T G \"colour\" 0 8 \"int8\"\n"
    "V G \"head\" 0 10 \"node*\"\n"
    "F G \"put\" 0 12 \"int(char c)\" \"Puts a character.\"\n"
    "V L \"count\" 0 13 \"int8\"\n"
    "F G \"main\" 0 20 \"void()\"\r\n"
    "V L \"p\" 0 21 \"node*\"\n"
    "V G \"late\" 0 30 \"int8\"\n"
    "F G \"tail\" 1 5 \"void()\"\n"
    "V L \"t\" 1 6 \"int16\"\n"
    "C L \"main\" 0 22 2 \"a comment\"\n"
    "F B \"delay_ms\" 1 0\n"
    "F B \"output_bit\" 2 1\n"
    "F B \"getc\" 0 0 \"char()\"";

// The test framework builds a new fixture for each test, so the file is parsed afresh and a
// changed CaseSensitive does not carry over.
class SymbolData : public ::testing::Test {
 protected:
  SymbolData() { data.Parse(kEsym); }
  // Returns the first entry with exactly this name, in file order. It throws when there is none,
  // as a reference cannot stand for a missing entry. The reference points into data and should not
  // be kept across another Parse.
  const TlineData& Named(const std::string& name) {
    for (int i = 0; i < data.Count(); ++i)
      if (data.GetEntry(i).Name == name) return data.GetEntry(i);
    throw std::runtime_error("no entry " + name);
  }
  bool Visible(const std::string& name, int file, int line) { return data.IsVisible({0, line}, file, Named(name)); }
  std::string Hint(const std::string& token, int file = 0, int line = 25) {
    std::string hint;
    data.GetHint(token, {0, line}, hint, file);
    return hint;
  }
  TesymFileData data;
};

TEST_F(SymbolData, EntriesListsAndEnumerations) {
  // The 18 records split into 5 variables, 6 functions with the 3 built-ins, 2 types, 4 defines
  // and 1 comment.
  EXPECT_EQ(data.Count(), 18);
  EXPECT_EQ(data.Variables().size(), 5u);
  EXPECT_EQ(data.Functions().size(), 6u);
  ASSERT_EQ(data.Types().size(), 2u);
  EXPECT_EQ(data.Defines().size(), 4u) << "enumeration elements are defines";
  const TlineData& colour = Named("colour");
  EXPECT_EQ(colour.Kind, kSymEnumType);
  ASSERT_EQ(colour.Elements.size(), 2u);
  EXPECT_EQ(colour.Elements[1]->Name, "GREEN");
  EXPECT_EQ(colour.Elements[1]->DataType, "1");
  const TlineData& node = Named("node");
  EXPECT_EQ(node.Members.Count, 2);
  EXPECT_EQ(node.Members.Text, "$int8|val;$node*|next;");
  EXPECT_EQ(Named("put").Description, "Puts a character.");
  // Fetched by index because the comment record is also named main, and Named would stop at the
  // function, which comes earlier.
  const TlineData& c = data.GetEntry(14);
  EXPECT_EQ(c.Kind, kSymComment);
  EXPECT_EQ(c.Scope, kScopeLocalComment);
  EXPECT_EQ(c.Lines, 2);
  EXPECT_EQ(c.CommentText, "a comment");
}

TEST_F(SymbolData, FunctionEndsAndBuiltIns) {
  // put starts at 12 and main at 20, so put ends at 20 - 1 = 19. The local count at 13 does not
  // close it.
  EXPECT_EQ(Named("put").EndLine, 19) << "closed by the next function of the file";
  EXPECT_EQ(Named("main").EndLine, 30) << "closed by a global of the file, on its line";
  EXPECT_EQ(Named("tail").EndLine, kOpenEndLine) << "the last function of a file stays open";
  // OwnerFunction is an index into the functions, not into the entries: put is 0, main 1 and tail
  // 2.
  EXPECT_EQ(Named("count").OwnerFunction, 0);
  EXPECT_EQ(Named("t").OwnerFunction, 2);
  EXPECT_EQ(Named("head").OwnerFunction, kNoOwnerFunction);
  const TlineData& delay = Named("delay_ms");
  EXPECT_EQ(delay.FileNo, kBuiltInLine);
  EXPECT_EQ(delay.EndLine, kBuiltInLine);
  // A built-in without a signature gets one made from its two numbers, the required and the
  // optional parameters: 2 and 1 give p1,p2,[p3].
  EXPECT_EQ(delay.DataType, "delay_ms(p1)");
  EXPECT_EQ(Named("output_bit").DataType, "output_bit(p1,p2,[p3])");
  EXPECT_EQ(Named("getc").DataType, "char()") << "a written signature is kept";
}

TEST_F(SymbolData, Visibility) {
  const struct {
    const char* name;
    int file, line;
    bool visible;
  } cases[] = {
      {"count", 0, 12, true},  {"count", 0, 19, true},  {"count", 0, 20, false}, {"count", 1, 15, false},
      {"p", 0, 20, true},      {"p", 0, 30, true},      {"p", 0, 31, false},     {"t", 1, 1000000, true},
      {"t", 1, 4, false},      {"head", 0, 9, true},    {"head", 0, 8, false},   {"head", 1, 0, true},
      {"head", -1, -1, true},  {"delay_ms", 5, 0, true}, {"main", 0, 22, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Visible(c.name, c.file, c.line), c.visible) << c.name << " in file " << c.file << " line " << c.line;
  EXPECT_FALSE(data.IsVisible({0, 22}, 0, data.GetEntry(14))) << "comments are never visible";
}

TEST_F(SymbolData, CaseOfNames) {
  EXPECT_NE(data.FindEntry("HEAD", 0, {0, 15}), nullptr);
  EXPECT_NE(data.FindEntry("*head", 0, {0, 15}), nullptr) << "the pointer mark is dropped";
  EXPECT_EQ(data.FindEntry("count", 0, {0, 25}), nullptr) << "not visible there";
  data.CaseSensitive = true;
  EXPECT_EQ(data.FindEntry("HEAD", 0, {0, 15}), nullptr);
}

TEST_F(SymbolData, MemberResolution) {
  const TlineData* entry = nullptr;
  std::string arrows, dots, lastName;
  // The part after the last separator may be unfinished, so it is not resolved: the list holds the
  // members of the type before it, and lastName is next, not val. entry ends up at the type, not
  // at the variable.
  ASSERT_TRUE(data.ResolveMembers("head->next->val", entry, arrows, {0, 15}, 0, lastName));
  EXPECT_EQ(entry->Name, "node");
  EXPECT_EQ(lastName, "next");
  ASSERT_TRUE(data.ResolveMembers("head.next.val", entry, dots, {0, 15}, 0, lastName));
  // Dot and arrow are interchangeable, even on a pointer. A member that is itself a pointer to a
  // type is listed twice, the second time with -> after its name.
  EXPECT_EQ(arrows, dots);
  EXPECT_EQ(dots, "Variable val     \tint8\r\nVariable next     \tnode*\r\nVariable next->     \tnode*\r\n");
  EXPECT_FALSE(data.ResolveMembers("colour.", entry, dots, {0, 15}, 0, lastName)) << "an enumeration has no members";
  EXPECT_FALSE(data.ResolveMembers("nothing.", entry, dots, {0, 15}, 0, lastName));
  std::string plain;
  // A define resolves too, giving a single line without a member name, so a true result does not
  // promise real members.
  ASSERT_TRUE(data.ResolveMembers("LIMIT.", entry, plain, {0, 15}, 0, lastName));
  EXPECT_EQ(plain, "Variable ->     \t\r\n");
}

TEST_F(SymbolData, CompletionLists) {
  const std::vector<CompletionItem> all = data.GetCompletionList("", -1, -1, -1);
  std::vector<std::string> texts;
  for (const auto& item : all) texts.push_back(item.text);
  // The texts come sorted, which groups them by their leading word. A function's name is placed
  // between its return type and its parameters: int(char c) becomes int put(char c).
  const std::vector<std::string> expected = {
      "Define GREEN     \t1",      "Define LIMIT     \t10",
      "Define RED     \t0",        "Define SQUARE     \t(x) ((x)*(x))",
      "Function delay_ms     \tdelay_ms(p1)", "Function getc     \tchar()",
      "Function main     \tvoid main()",     "Function output_bit     \toutput_bit(p1,p2,[p3])",
      "Function put     \tint put(char c)",  "Function tail     \tvoid tail()",
      "Type colour     \tint8",    "Type node     \t{int8 val, node* next}",
      "Variable head     \tnode*", "Variable late     \tint8"};
  EXPECT_EQ(texts, expected) << "built-ins and the globals of every file, no locals";
  // The label depends on the kind of item, 4 for a define and 1 for a variable; members, below,
  // carry 0.
  EXPECT_EQ(all.front().label, 4);
  EXPECT_EQ(all.back().label, 1);

  EXPECT_EQ(data.GetCompletionList("", 29, 0, 0).size(), all.size() + 1) << "main's local p joins";
  EXPECT_EQ(data.GetCompletionList("", 25, 0, 0).size(), all.size()) << "p joins, late is declared below";

  const auto members = data.GetCompletionList("p->", 25, 0, 0);
  // val, next and the extra next-> line for the pointer.
  ASSERT_EQ(members.size(), 3u);
  for (const auto& item : members) {
    EXPECT_EQ(item.text.rfind("Variable ", 0), 0u) << item.text;
    EXPECT_EQ(item.label, 0);
  }
}

TEST_F(SymbolData, Hints) {
  EXPECT_EQ(Hint("head"), "Variable\r\n\r\nnode {\r\n  int8  val\r\n  node*  next\r\n}  head");
  EXPECT_EQ(Hint("late", 1), "Variable\r\nint8     \tlate");
  EXPECT_EQ(Hint("put"), "Function\r\n\r\nint put(char c)");
  EXPECT_EQ(Hint("delay_ms"), "Function\r\n\r\ndelay_ms(p1)");
  EXPECT_EQ(Hint("LIMIT"), "Define\r\nLIMIT   10");
  // A define whose text starts with a parameter list is announced as a macro and laid out
  // differently from LIMIT.
  EXPECT_EQ(Hint("SQUARE"), "Macro\r\n\r\n SQUARE (x) ((x)*(x))");
  EXPECT_EQ(Hint("node"), "Type \r\n\r\nnode {\r\n  int8  val\r\n  node*  next\r\n}");
  EXPECT_EQ(Hint("colour"), "typedef enum \r\n{     \t\r\n     \tRED  0\r\n     \tGREEN  1\r\n}  colour");
  // The hint is for the member reached, so it closes with next instead of p.
  EXPECT_EQ(Hint("p.next"), "Variable \r\n\r\nnode {\r\n  int8  val\r\n  node*  next\r\n}  next");
  EXPECT_EQ(Hint("count"), "") << "not visible in main";
  EXPECT_EQ(Hint("nothing"), "");
}

TEST(SymbolHints, TwoEqualFunctionsGiveOneLine) {
  TesymFileData data;
  data.Parse(
      "F G \"put\" 0 1 \"int(char c)\"\n"
      "F G \"put\" 1 1 \"int(char c)\"\n"
      "F G \"put\" 2 1 \"int(int c)\"\n");
  std::string hint;
  // The functions come from files 0, 1 and 2 while the question comes from file 3. Matching
  // functions are gathered under one heading, and a signature that is already there is not
  // repeated: three records give two lines.
  ASSERT_TRUE(data.GetHint("put", {0, 5}, hint, 3));
  EXPECT_EQ(hint, "Function\r\n\r\nint put(char c)\r\nint put(int c)");
}

TEST(SymbolFields, QuotesBlanksAndNumbers) {
  TesymFileData data;
  data.Parse(
      "V  G \"a b\" x 7 \"unsigned  int\" \"\"quoted\"\"\n"  // two blanks: an empty scope field
      "v g \"c\" 3 -4 int\n"
      "Q G \"odd\" 1 2 x\n"
      "V Z \"zed\" 1 2 int\n"
      "\n"
      "V G\n");
  // The blank line makes an entry as well, so six lines give six entries.
  ASSERT_EQ(data.Count(), 6);
  const TlineData& a = data.GetEntry(0);
  EXPECT_EQ(a.Scope, kScopeN) << "an empty scope field";
  EXPECT_EQ(a.Name, "G");
  // One blank separates two fields, so the second blank shifts everything by one place: G becomes
  // the name, "a b" the file, x the line and 7 the type. A number that cannot be read becomes -1.
  EXPECT_EQ(a.FileNo, -1) << "the name took field 3's place; \"a b\" is no number";
  EXPECT_EQ(a.LineNo, -1);
  EXPECT_EQ(a.DataType, "7");
  const TlineData& c = data.GetEntry(1);
  EXPECT_EQ(c.Kind, kSymVariable) << "letters in any case";
  EXPECT_EQ(c.Scope, kScopeGlobal);
  EXPECT_EQ(c.FileNo, 3);
  EXPECT_EQ(c.LineNo, -4);
  EXPECT_EQ(data.GetEntry(2).Kind, kSymComment) << "an unknown kind letter joins no list";
  EXPECT_EQ(data.GetEntry(3).Scope, kScopeN);
  EXPECT_FALSE(data.IsVisible({0, 5}, 1, data.GetEntry(3)));
  EXPECT_EQ(data.GetEntry(5).Name, "");
  // Entries 0, 1, 3 and 5: an odd scope or a missing name still leaves a variable, while the
  // unknown letter and the blank line do not.
  EXPECT_EQ(data.Variables().size(), 4u);
}

TEST(SymbolFields, ASelfTypedVariableEndsResolution) {
  TesymFileData data;
  data.Parse("V G \"x\" 0 1 \"x\"\nT G \"s\" 0 1 \"{s* me}\"\nV G \"y\" 0 2 \"s\"\n");
  const TlineData* entry = nullptr;
  std::string list, last, hint;
  // Following the type of x leads back to x, so the lookup has to give up instead of looping. The
  // chain on y is different: each step uses up one part of the token, so it ends however often s
  // points to itself.
  EXPECT_FALSE(data.ResolveMembers("x.", entry, list, {0, 5}, 0, last));
  EXPECT_TRUE(data.ResolveMembers("y.me.me.me.me", entry, list, {0, 5}, 0, last));
  EXPECT_TRUE(data.GetHint("x", {0, 5}, hint, 0));
}

TEST(StructMembers, ParseAndLookUp) {
  TStructVars m;
  m.ParseMembers("{int a, char b}");
  EXPECT_EQ(m.Count, 2);
  // Members are stored in one string, a $ before the type, a | before the name and a ; at the end.
  EXPECT_EQ(m.Text, "$int|a;$char|b;");
  EXPECT_EQ(m.GetMember(1), std::make_pair(std::string("char"), std::string("b")));
  // An index past the last member gives two empty strings, not an error.
  EXPECT_EQ(m.GetMember(2), std::make_pair(std::string(), std::string()));
  // The second argument asks for an exact match of case, so B finds b only when it is false.
  EXPECT_EQ(m.MemberType("B", false), "char");
  EXPECT_EQ(m.MemberType("B", true), "");
  m.ParseMembers("int8");
  EXPECT_EQ(m.Count, 0);
  // Text without braces has no members, but the type itself can still be fetched as item 0.
  EXPECT_EQ(m.GetMember(0).first, "int8");
  m.ParseMembers("{}");
  EXPECT_EQ(m.Count, 0);
  EXPECT_EQ(m.Text, "");
  // A missing closing brace and a missing name are tolerated: the half-written member counts, with
  // an empty name.
  m.ParseMembers("{int");
  EXPECT_EQ(m.Count, 1);
  EXPECT_EQ(m.Text, "$int|;");
}

TEST(SymbolFiles, CaseFlagListenersAndMissingFiles) {
  testsupport::TempDir dir;
  TesymFileData data;
  int told = 0;
  // Adds one plus the reason, so a total of 1 means a single call with reason 0. Had the second
  // registration been accepted, the total would be 101.
  data.RegisterListener(&told, true, [&told](TesymFileData&, uint8_t reason) { told += 1 + reason; });
  data.RegisterListener(&told, true, [&told](TesymFileData&, uint8_t) { told += 100; });  // same owner: ignored
  // SymFileName has to be set before LoadFromFile, because the case flag is taken from that map
  // during the load.
  data.SymFileName = dir.Write("p.sym", "Compiler Settings:\n    case sensitive: yes\n");
  ASSERT_TRUE(data.LoadFromFile(dir.Write("p.esym", kEsym)));
  EXPECT_TRUE(data.CaseSensitive);
  EXPECT_EQ(told, 1);
  data.SymFileName = dir / "missing.sym";
  // A missing file counts as a successful load of nothing: it returns true and drops the earlier
  // entries.
  ASSERT_TRUE(data.LoadFromFile(dir / "missing.esym"));
  EXPECT_TRUE(data.CaseSensitive) << "a missing map keeps the flag";
  EXPECT_EQ(data.Count(), 0);
  EXPECT_EQ(told, 1) << "a missing extended symbol file tells nobody";
  data.RegisterListener(&told, false, {});
  // A map that exists but has no case line resets the flag, unlike a missing map, which leaves it
  // alone.
  data.SymFileName = dir.Write("q.sym", "No case line\n");
  ASSERT_TRUE(data.LoadFromFile(dir / "p.esym"));
  EXPECT_FALSE(data.CaseSensitive);
  // The load succeeded, but the listener was removed by its owner pointer before it, so the total
  // stays.
  EXPECT_EQ(told, 1);
  std::string error;
  EXPECT_FALSE(data.LoadFromFile(dir.path(), &error)) << "a folder cannot be read";
  EXPECT_FALSE(error.empty());
  // The failed read also empties the 18 entries loaded just before.
  EXPECT_EQ(data.Count(), 0);
}

TEST(SymbolFiles, AnyBytesLoadWithoutHarm) {
  std::mt19937 random(7);
  // Made mostly of record letters, quotes, separators and digits, so random text forms near-valid
  // records far more often than random bytes would.
  const std::string alphabet = "CDEFTVBGLNP \"\n\r0123456789-{}*,.$|;()>xyz\t";
  for (int round = 0; round < 300; ++round) {
    std::string text;
    for (int i = int(random() % 400); i > 0; --i) text += alphabet[random() % alphabet.size()];
    TesymFileData data;
    data.Parse(text);
    for (const char* token : {"x", "x.", "x->y", "", ".", "->"}) {
      std::string hint;
      data.GetHint(token, {1, 1}, hint, 0);
      data.GetCompletionList(token, 1, 1, 0);
    }
  }
  // The text cut at every place.
  for (size_t n = 0; n <= sizeof kEsym - 1; ++n) {
    TesymFileData data;
    data.Parse(std::string(kEsym, n));
    std::string hint;
    data.GetHint("head", {0, 15}, hint, 0);
  }
}

// What the compiler writes for a small program, read back.
TEST(SymbolFiles, TheCompilersExtendedSymbolFile) {
  testsupport::TempDir dir;
  const std::string source = dir.Write("s.c",
                                       "#device PIC16F54\n"
                                       "typedef struct { int8 val; int8 *next; } node;\n"
                                       "typedef enum { RED, GREEN } colour;\n"
                                       "node head;\n"
                                       "colour c;\n"
                                       "int8 put(char ch)\n"
                                       "{\n"
                                       "  int8 count;\n"
                                       "  count = ch;\n"
                                       "  return count;\n"
                                       "}\n"
                                       "void main()\n"
                                       "{\n"
                                       "  int8 p;\n"
                                       "  p = put(3);\n"
                                       "  head.val = p;\n"
                                       "}\n");
  // The compiler must be built under the suite root beforehand. It writes s.sym and s.esym beside
  // the source, and the assertion stops the test here if it fails.
  ASSERT_EQ(testsupport::RunCaptured({SUITE_ROOT_DIR "/Vixc", "+CC", source}, dir / "vixc.txt"), 0);
  TesymFileData data;
  data.SymFileName = dir / "s.sym";
  ASSERT_TRUE(data.LoadFromFile(dir / "s.esym"));
  EXPECT_FALSE(data.CaseSensitive);
  const TlineData* colour = data.FindEntry("colour", 0, {0, 10});
  ASSERT_NE(colour, nullptr);
  EXPECT_EQ(colour->Kind, kSymEnumType);
  ASSERT_EQ(colour->Elements.size(), 2u);
  EXPECT_EQ(colour->Elements[0]->Name, "RED");
  const TlineData* put = data.FindEntry("put", 0, {0, 10});
  ASSERT_NE(put, nullptr);
  EXPECT_EQ(put->LineNo, 6);
  EXPECT_EQ(put->EndLine, 11) << "up to the line before main";
  EXPECT_NE(data.FindEntry("count", 0, {0, 9}), nullptr);
  EXPECT_EQ(data.FindEntry("count", 0, {0, 14}), nullptr) << "count is put's";
  EXPECT_NE(data.FindEntry("p", 0, {0, 15}), nullptr);
  const TlineData* abs = data.FindEntry("abs", 0, {0, 1});
  ASSERT_NE(abs, nullptr) << "built-ins are listed";
  EXPECT_EQ(abs->DataType, "abs(p1)");
  const auto members = data.GetCompletionList("head.", 15, 2, 0);
  ASSERT_EQ(members.size(), 3u);
  EXPECT_EQ(members[0].text, "Variable val     \tint8");
  // Just the start is compared, which leaves open how the compiler spells the pointer type.
  EXPECT_EQ(members[1].text.rfind("Variable next", 0), 0u);
  std::string hint;
  EXPECT_TRUE(data.GetHint("MAIN", {0, 15}, hint, 0));
  // The hint repeats the name as it was typed, not as it was declared, when case is ignored.
  EXPECT_EQ(hint, "Function\r\n\r\nvoid MAIN()");
}

// Member completion on what the compiler writes for structures: a variable
// of a structure without a type name carries its members in its type text,
// a pointer to a typedef is written "*name".
TEST(SymbolFiles, MembersOfTheCompilersStructures) {
  testsupport::TempDir dir;
  const std::string source = dir.Write("m.c",
                                       "#device PIC16F54\n"
                                       "struct pair { int8 a; int16 b; };\n"
                                       "typedef struct { int8 x; int8 *y; } point;\n"
                                       "struct pair p;\n"
                                       "point pt;\n"
                                       "point *ppt;\n"
                                       "struct pair *pp;\n"
                                       "void main()\n"
                                       "{\n"
                                       "  pp = &p;\n"
                                       "  ppt = &pt;\n"
                                       "  p.a = 1;\n"
                                       "  ppt->x = p.a;\n"
                                       "}\n");
  // The members below are checked against what the compiler really writes, so this run has to
  // succeed first.
  ASSERT_EQ(testsupport::RunCaptured({SUITE_ROOT_DIR "/Vixc", "+CC", source}, dir / "vixc.txt"), 0);
  TesymFileData data;
  ASSERT_TRUE(data.LoadFromFile(dir / "m.esym"));
  const auto texts = [&](const std::string& token) {
    std::vector<std::string> list;
    for (const CompletionItem& item : data.GetCompletionList(token, 10, 2, 0)) list.push_back(item.text);
    return list;
  };
  const std::vector<std::string> pair = {"Variable a     \tint8", "Variable b     \tint16"};
  // y is a pointer, so it gets the extra y-> line even though int8 has no members.
  const std::vector<std::string> point = {"Variable x     \tint8", "Variable y     \t*int8",
                                          "Variable y->     \t*int8"};
  EXPECT_EQ(texts("p."), pair);
  EXPECT_EQ(texts("pp->"), pair) << "a pointer to a structure tag";
  EXPECT_EQ(texts("pt."), point);
  EXPECT_EQ(texts("ppt->"), point);
  EXPECT_EQ(texts("ppt."), point);
  std::string hint;
  EXPECT_TRUE(data.GetHint("p", {0, 10}, hint, 0));
  // The structure has no typedef name, so the variable's own name stands before the brace as well
  // as after it.
  EXPECT_EQ(hint, "Variable\r\n\r\np {\r\n  int8  a\r\n  int16  b\r\n}  p");
}

}  // namespace
