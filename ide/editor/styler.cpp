/*
 * Holds the rules by which source text is coloured and divided into regions, and builds the set
 * used for C. A styler is a list of element styles, each a keyword list, a bracket pair or a set
 * of symbols, and the lookups go through that list in order, so the first fitting style wins.
 * PrepareKeywords has to run before FindKeywordStyle whenever the lists may be unsorted, since the
 * lookup is a binary search.
 */
#include "styler.h"

#include <algorithm>

#include "platform/text.h"

namespace editor {

namespace {
// Only spaces and tabs at the ends are cut; a string of nothing but blanks becomes empty.
std::string TrimBlanks(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return std::string(s.substr(b, e - b));
}
}  // namespace

// The three setters trim their text, so a stored identifier or region mark never begins or ends
// with a space or tab.
void TRegionDefinition::SetIdentifier(std::string_view s) { identifier_ = TrimBlanks(s); }
void TRegionDefinition::SetRegionStart(std::string_view s) { regionStart_ = TrimBlanks(s); }
void TRegionDefinition::SetRegionEnd(std::string_view s) { regionEnd_ = TrimBlanks(s); }

void TRegionDefinition::Assign(const TRegionDefinition& other) {
  RegionType = other.RegionType;
  regionEnd_ = other.regionEnd_;
  identifier_ = other.identifier_;
  regionStart_ = other.regionStart_;
}

// Symbols and bracket characters both separate words. With the styles of CreateCStyler, ';' counts
// through the symbol list, and '#' and both quotes through their bracket styles.
bool TAdvCustomMemoStyler::IsCollectionDelimiter(char c) const {
  for (const auto& style : AllStyles) {
    if (style.StyleType == TStyleType::stSymbol && style.Symbols.find(c) != std::string::npos) return true;
    if (style.StyleType == TStyleType::stBracket && (style.BracketEnd == c || style.BracketStart == c)) return true;
  }
  return false;
}

// The pointer leads into AllStyles, so it holds only as long as that list is not changed; it is
// null when there is no symbol style.
const std::string* TAdvCustomMemoStyler::FirstSymbols() const {
  for (const auto& style : AllStyles)
    if (style.StyleType == TStyleType::stSymbol) return &style.Symbols;
  return nullptr;
}

void TAdvCustomMemoStyler::PrepareKeywords(bool caseSensitive) {
  for (auto& style : AllStyles) {
    if (style.StyleType != TStyleType::stKeyword) continue;
    // The words are lowered in place, so their first spelling is lost and a later case-sensitive
    // call does not bring it back. Words looked up afterwards must be lower case too.
    if (!caseSensitive)
      for (auto& word : style.KeyWords) word = plat::LowerCase(word);
    // Sorting comes after lowering, because a change of case can change the order that the binary
    // search relies on.
    std::sort(style.KeyWords.begin(), style.KeyWords.end());
  }
}

// Returns an index into AllStyles, or -1. With the C styles "int" gives 0 and "#region" gives 1,
// while "#define" gives -1 because its list belongs to a bracket style, which is passed over here.
int TAdvCustomMemoStyler::FindKeywordStyle(const std::string& word) const {
  for (size_t i = 0; i < AllStyles.size(); ++i) {
    const auto& style = AllStyles[i];
    if (style.StyleType == TStyleType::stKeyword &&
        std::binary_search(style.KeyWords.begin(), style.KeyWords.end(), word))
      return int(i);
  }
  return -1;
}

TAdvCustomMemoStyler CreateCStyler() {
  TAdvCustomMemoStyler s;
  s.BlockStart = "{";
  s.BlockEnd = "}";
  s.LineComment = "//";
  s.MultiCommentLeft = "/*";
  s.MultiCommentRight = "*/";
  s.CommentStyle = {clNavy, clWhite, 0};
  s.NumberStyle = {clFuchsia, clWhite, fsBold};
  s.HexIdentifier = "0x";
  s.EscapeChars = "\\";
  s.AutoCompletion = {"main()"};
  s.Description = s.StylerName = "C# Styler";
  s.Filter = "C# files|*.c";
  s.DefaultExtension = ".";
  s.Extensions = "c";

  // Gives each element the same font face, size and white background, so that the styles below
  // differ only in name, type, colour and font style.
  auto style = [](std::string info, TStyleType type, TColor color, unsigned fontStyle) {
    TElementStyle e;
    e.Info = std::move(info);
    e.StyleType = type;
    e.Font = {"Courier New", -11, color, fontStyle};
    e.BGColor = clWhite;
    return e;
  };
  TElementStyle keywords = style("C Standard Default", TStyleType::stKeyword, clGreen, fsBold);
  keywords.KeyWords = {"auto", "break", "case", "char", "const", "continue", "default", "define",
                       "do", "double", "else", "enum", "extern", "float", "float32", "float48",
                       "float64", "for", "goto", "if", "include", "int", "int1", "int16", "int32",
                       "int48", "int64", "int8", "long", "register", "return", "short", "signed",
                       "sizof", "static", "struct", "switch", "typedef", "union", "unsigned", "use",
                       "void", "volatile", "while"};
  TElementStyle regions = style("C# Regions", TStyleType::stKeyword, clBlue, fsBold);
  regions.KeyWords = {"#endregion", "#region"};
  TElementStyle defines = style("C# Conditional defines", TStyleType::stBracket, clPurple, fsBold);
  // Only a start is set, unlike the two quote styles, where one character both opens and closes
  // the element.
  defines.BracketStart = '#';
  defines.KeyWords = {"", "#define", "#device", "#elif", "#else", "#endif", "#error", "#fuses",
                      "#if", "#ifdef", "#include", "#line", "#undef", "#use", "#warning"};
  TElementStyle single = style("Simple Quote", TStyleType::stBracket, clBlue, 0);
  single.BracketStart = single.BracketEnd = '\'';
  TElementStyle dbl = style("Double Quote", TStyleType::stBracket, clBlue, 0);
  dbl.BracketStart = dbl.BracketEnd = '"';
  TElementStyle symbols = style("Symbols Delimiters", TStyleType::stSymbol, clRed, 0);
  symbols.Symbols = ",;:.()[]=+-*/^%&^<>|!~\r\n{}";
  // The order fixes the index that FindKeywordStyle returns, and the styles are copied in, so
  // later changes to the local variables would have no effect.
  s.AllStyles = {keywords, regions, defines, single, dbl, symbols};

  for (const char* id : {"namespace", "#region", "public", "private"}) {
    TRegionDefinition d;
    d.SetIdentifier(id);
    // Turning id into a string makes this compare the text; two char pointers would compare
    // addresses. "#region" is paired with "#endregion", and the other three identifiers with
    // braces.
    bool region = std::string(id) == "#region";
    d.SetRegionStart(region ? "#region" : "{");
    d.SetRegionEnd(region ? "#endregion" : "}");
    s.RegionDefinitions.push_back(d);
  }
  return s;
}

}  // namespace editor
