#pragma once
// Syntax styler model: comment marks, element styles (keyword lists,
// bracketed runs, symbol sets), number settings and fold region
// definitions; and the C configuration the IDE colours C sources with.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace editor {

using TColor = uint32_t;  // 0x00BBGGRR; 0x1FFFFFFF none; top byte 0xFF: system colour
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clBlack = 0x000000, clWhite = 0xFFFFFF, clNavy = 0x800000, clGreen = 0x008000,
                 clBlue = 0xFF0000, clPurple = 0x800080, clRed = 0x0000FF, clFuchsia = 0xFF00FF,
                 clSilver = 0xC0C0C0, clGray = 0x808080, clAqua = 0xFFFF00, clLime = 0x00FF00,
                 clBtnFace = 0xFF00000F;  // system colour: button face

enum FontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

struct TCharStyle {
  TColor TextColor = clBlack;
  TColor BkColor = clWhite;
  unsigned Style = 0;
};

struct TFontSpec {
  std::string Name = "Courier New";
  int Size = 8;
  TColor Color = clBlack;
  unsigned Style = 0;
};

enum class TStyleType { stKeyword, stBracket, stSymbol };

struct TElementStyle {
  std::vector<std::string> KeyWords;  // sorted once attached to a control
  TFontSpec Font;
  TColor BGColor = clWhite;
  TStyleType StyleType = TStyleType::stKeyword;
  char BracketStart = 0;
  char BracketEnd = 0;
  std::string Symbols;
  std::string Info;
};

enum class TRegionType { rtOpen, rtClosed, rtFile, rtIgnore };

class TRegionDefinition {
 public:
  const std::string& Identifier() const { return identifier_; }
  const std::string& RegionStart() const { return regionStart_; }
  const std::string& RegionEnd() const { return regionEnd_; }
  // Leading and trailing blanks are removed when set.
  void SetIdentifier(std::string_view s);
  void SetRegionStart(std::string_view s);
  void SetRegionEnd(std::string_view s);
  TRegionType RegionType = TRegionType::rtClosed;
  bool ShowComments = false;
  // Copies type, end, identifier and start (not ShowComments).
  void Assign(const TRegionDefinition& other);

 private:
  std::string identifier_, regionStart_, regionEnd_;
};

struct LineState;

class TAdvCustomMemoStyler {
 public:
  virtual ~TAdvCustomMemoStyler() = default;
  TAdvCustomMemoStyler() = default;
  TAdvCustomMemoStyler(const TAdvCustomMemoStyler&) = default;
  TAdvCustomMemoStyler& operator=(const TAdvCustomMemoStyler&) = default;
  std::vector<TElementStyle> AllStyles;
  std::string LineComment, MultiCommentLeft, MultiCommentRight;
  TCharStyle CommentStyle{clSilver, clWhite, fsItalic};
  TCharStyle NumberStyle{clNavy, clWhite, fsBold};
  std::vector<std::string> AutoCompletion;
  std::string NumberChars = "+-.0123456789";
  std::string HexIdentifier;
  std::string BlockStart, BlockEnd;
  std::string EscapeChars;
  std::string Filter, DefaultExtension, Extensions, Description, StylerName;
  std::vector<TRegionDefinition> RegionDefinitions;
  // When set, every keyword cut for colouring is also handed to KeywordHook.
  bool KeywordHookEnabled = false;
  virtual void KeywordHook(const LineState& state, std::string_view keyword, int styleIndex) const {
    (void)state, (void)keyword, (void)styleIndex;
  }

  // True when a symbol style holds the character, or a bracket style has
  // it as its start or end character.
  bool IsCollectionDelimiter(char c) const;
  // The symbols of the first symbol style; empty when there is none.
  const std::string* FirstSymbols() const;
  // Lower-cases (unless case-sensitive) and sorts every keyword list.
  void PrepareKeywords(bool caseSensitive);
  // Index of the first keyword style whose (sorted) list holds the word, -1 none.
  int FindKeywordStyle(const std::string& word) const;
  char EscapeChar() const { return EscapeChars.empty() ? 0 : EscapeChars[0]; }
};

// The IDE's C styler with its element styles and region definitions.
TAdvCustomMemoStyler CreateCStyler();

}  // namespace editor
