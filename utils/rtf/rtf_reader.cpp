// The RTF reader: a group stack of character, paragraph and destination
// state over the lexer's tokens, writing into a QTextCursor.
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QUrl>
#include <algorithm>
#include <map>
#include <new>
#include <unordered_map>
#include <unordered_set>

#include "rtf_codepage.h"
#include "rtf_document.h"
#include "rtf_lexer.h"
#include "rtf_reader_tables.h"

namespace rtf {
namespace {

// Limit on stack_, whose entries are whole copies of the state; groups beyond it are counted in
// overflowDepth_ and not stored.
constexpr int kMaxDepth = 1024;
constexpr qint64 kMaxPicturePixels = 40'000'000;
constexpr int kMaxGoalTwips = 31680;  // 22 inches
// 12 points: sizes are kept in half points until CharFormat() divides them by two.
constexpr int kDefaultHalfPoints = 24;

// Where the text of a group goes. Nested groups inherit it, so a destination lasts until the brace
// of the group that set it closes.
enum class Dest { Text, Skip, FontTable, ColorTable, Picture, FieldInst, ListTable, LevelText, ListOverrides, Pn };

struct CharProps {
  int font = -1;  // -1: the default font
  int halfPoints = kDefaultHalfPoints;
  bool bold = false, italic = false, strike = false, overline = false;
  QTextCharFormat::UnderlineStyle underline = QTextCharFormat::NoUnderline;
  // Indexes into colors_; 0 and indexes past the table mean no colour.
  int foreground = 0, background = 0;
};

// Read by EndParagraph(), which turns it into a block format and a list. Lengths stay in twips
// until then.
struct ParaProps {
  Qt::Alignment align = Qt::AlignLeft;
  int left = 0, right = 0, first = 0, before = 0, after = 0;  // twips
  int background = 0;
  bool inTable = false, pageBreakBefore = false;
  // A list comes either from \ls with its level or from the \pn words; JoinList() looks at ls
  // first, and 0 there means no such list.
  int ls = 0, level = 0;
  QTextListFormat::Style pnStyle = QTextListFormat::ListStyleUndefined;
  int pnLevel = 0;
};

// The state one brace level holds. Opening a group copies the state around it and closing drops
// the copy, so format changes made inside end with the group.
struct Group {
  CharProps ch;
  ParaProps para;
  Dest dest = Dest::Text;
  int uc = 1;
  int field = -1;  // the field whose instruction or result this group is
  // Not inherited, unlike field: CharFormat() finds the nearest result group by walking up the
  // stack.
  bool fieldResult = false;
  // Set on the group that held \pict itself, so groups nested in it do not insert the picture when
  // they close.
  bool ownsPicture = false;
};

struct ListLevelDef {
  int nfc = 23;
  QString text;
};
struct ListDef {
  int id = 0;
  std::vector<ListLevelDef> levels;
};

struct Picture {
  QByteArray data;
  // The high half of a byte whose second hex digit is still to come, -1 for none.
  int nibble = -1;
  const char* unsupported = nullptr;
  int width = 0, height = 0, goalWidth = 0, goalHeight = 0, scaleX = 100, scaleY = 100;
};

enum class Cmd {
  Rtf, Ansicpg, Deff, Uc, U, Plain, Font, FontSize, Bold, Italic, Strike, Overline, Underline, UnderlineNone,
  Foreground, Background, Pard, AlignLeft, AlignCenter, AlignRight, AlignJustify, LeftIndent, RightIndent,
  FirstIndent, SpaceBefore, SpaceAfter, ParaBackground, InTable, PageBreakBefore, Ls, Ilvl, Par, Line, Tab,
  Page, Cell, Row, Trowd, Trgaph, Cellx, Clmgf, Clmrg, Clvmgf, Clvmrg, CellBorder, TableBorder, ParaBorder,
  BorderStyle, BorderWidth, BorderColor, CellBackground, CellVAlign, Red, Green, Blue, Pict, PictKind,
  PictUnsupported, PicW, PicH, PicWGoal, PicHGoal, PicScaleX, PicScaleY, Field, FldInst, FldRslt, FontTable,
  ColorTable, ListTable, List, ListLevel, LevelNfc, LevelText, ListId, ListOverrideTable, Pn, PnBullet,
  PnBody, PnLevel, PnStyle, Character, NestCell, NestRow, ShpPict
};

// Maps a control word to a command and a value. Words that differ in detail share a command, as
// uld and ulwave do with their underline styles; the value then tells them apart. The keys view
// string literals, so they stay valid.
const std::unordered_map<std::string_view, std::pair<Cmd, int>>& Commands() {
  using S = QTextListFormat::Style;
  static const std::unordered_map<std::string_view, std::pair<Cmd, int>> table = {
      {"rtf", {Cmd::Rtf, 0}}, {"ansicpg", {Cmd::Ansicpg, 0}}, {"deff", {Cmd::Deff, 0}}, {"uc", {Cmd::Uc, 0}},
      {"u", {Cmd::U, 0}}, {"plain", {Cmd::Plain, 0}}, {"f", {Cmd::Font, 0}}, {"fs", {Cmd::FontSize, 0}},
      {"b", {Cmd::Bold, 0}}, {"i", {Cmd::Italic, 0}}, {"strike", {Cmd::Strike, 0}},
      {"striked", {Cmd::Strike, 0}}, {"overline", {Cmd::Overline, 0}},
      {"ul", {Cmd::Underline, QTextCharFormat::SingleUnderline}},
      {"uldb", {Cmd::Underline, QTextCharFormat::SingleUnderline}},
      {"ulth", {Cmd::Underline, QTextCharFormat::SingleUnderline}},
      {"ulw", {Cmd::Underline, QTextCharFormat::SingleUnderline}},
      {"uld", {Cmd::Underline, QTextCharFormat::DotLine}},
      {"uldash", {Cmd::Underline, QTextCharFormat::DashUnderline}},
      {"uldashd", {Cmd::Underline, QTextCharFormat::DashDotLine}},
      {"uldashdd", {Cmd::Underline, QTextCharFormat::DashDotDotLine}},
      {"ulwave", {Cmd::Underline, QTextCharFormat::WaveUnderline}}, {"ulnone", {Cmd::UnderlineNone, 0}},
      {"cf", {Cmd::Foreground, 0}}, {"cb", {Cmd::Background, 0}}, {"highlight", {Cmd::Background, 0}},
      {"chcbpat", {Cmd::Background, 0}}, {"pard", {Cmd::Pard, 0}}, {"ql", {Cmd::AlignLeft, 0}},
      {"qc", {Cmd::AlignCenter, 0}}, {"qr", {Cmd::AlignRight, 0}}, {"qj", {Cmd::AlignJustify, 0}},
      {"li", {Cmd::LeftIndent, 0}}, {"ri", {Cmd::RightIndent, 0}}, {"fi", {Cmd::FirstIndent, 0}},
      {"sb", {Cmd::SpaceBefore, 0}}, {"sa", {Cmd::SpaceAfter, 0}}, {"cbpat", {Cmd::ParaBackground, 0}},
      {"intbl", {Cmd::InTable, 0}}, {"pagebb", {Cmd::PageBreakBefore, 0}}, {"ls", {Cmd::Ls, 0}},
      {"ilvl", {Cmd::Ilvl, 0}}, {"par", {Cmd::Par, 0}}, {"sect", {Cmd::Par, 0}}, {"line", {Cmd::Line, 0}},
      {"tab", {Cmd::Tab, 0}}, {"page", {Cmd::Page, 0}}, {"cell", {Cmd::Cell, 0}}, {"row", {Cmd::Row, 0}},
      {"trowd", {Cmd::Trowd, 0}}, {"trgaph", {Cmd::Trgaph, 0}}, {"cellx", {Cmd::Cellx, 0}},
      {"clmgf", {Cmd::Clmgf, 0}}, {"clmrg", {Cmd::Clmrg, 0}}, {"clvmgf", {Cmd::Clvmgf, 0}},
      {"clvmrg", {Cmd::Clvmrg, 0}}, {"clbrdrl", {Cmd::CellBorder, Left}}, {"clbrdrt", {Cmd::CellBorder, Top}},
      {"clbrdrr", {Cmd::CellBorder, Right}}, {"clbrdrb", {Cmd::CellBorder, Bottom}},
      {"trbrdrl", {Cmd::TableBorder, Left}}, {"trbrdrt", {Cmd::TableBorder, Top}},
      {"trbrdrr", {Cmd::TableBorder, Right}}, {"trbrdrb", {Cmd::TableBorder, Bottom}},
      {"trbrdrh", {Cmd::ParaBorder, 0}}, {"trbrdrv", {Cmd::ParaBorder, 0}}, {"brdrt", {Cmd::ParaBorder, 0}},
      {"brdrb", {Cmd::ParaBorder, 0}}, {"brdrl", {Cmd::ParaBorder, 0}}, {"brdrr", {Cmd::ParaBorder, 0}},
      {"box", {Cmd::ParaBorder, 0}},
      {"brdrs", {Cmd::BorderStyle, QTextFrameFormat::BorderStyle_Solid}},
      {"brdrth", {Cmd::BorderStyle, QTextFrameFormat::BorderStyle_Solid}},
      {"brdrsh", {Cmd::BorderStyle, QTextFrameFormat::BorderStyle_Solid}},
      {"brdrdb", {Cmd::BorderStyle, QTextFrameFormat::BorderStyle_Double}},
      {"brdrdot", {Cmd::BorderStyle, QTextFrameFormat::BorderStyle_Dotted}},
      {"brdrdash", {Cmd::BorderStyle, QTextFrameFormat::BorderStyle_Dashed}},
      {"brdrdashd", {Cmd::BorderStyle, QTextFrameFormat::BorderStyle_DotDash}},
      {"brdrdashdd", {Cmd::BorderStyle, QTextFrameFormat::BorderStyle_DotDotDash}},
      {"brdrinset", {Cmd::BorderStyle, QTextFrameFormat::BorderStyle_Inset}},
      {"brdroutset", {Cmd::BorderStyle, QTextFrameFormat::BorderStyle_Outset}},
      {"brdrnone", {Cmd::BorderStyle, QTextFrameFormat::BorderStyle_None}},
      {"brdrw", {Cmd::BorderWidth, 0}}, {"brdrcf", {Cmd::BorderColor, 0}}, {"clcbpat", {Cmd::CellBackground, 0}},
      {"clvertalt", {Cmd::CellVAlign, 0}}, {"clvertalc", {Cmd::CellVAlign, 1}}, {"clvertalb", {Cmd::CellVAlign, 2}},
      {"red", {Cmd::Red, 0}}, {"green", {Cmd::Green, 0}}, {"blue", {Cmd::Blue, 0}}, {"pict", {Cmd::Pict, 0}},
      {"pngblip", {Cmd::PictKind, 0}}, {"jpegblip", {Cmd::PictKind, 0}},
      {"wmetafile", {Cmd::PictUnsupported, 0}}, {"emfblip", {Cmd::PictUnsupported, 1}},
      {"dibitmap", {Cmd::PictUnsupported, 2}}, {"wbitmap", {Cmd::PictUnsupported, 2}},
      {"macpict", {Cmd::PictUnsupported, 3}}, {"pmmetafile", {Cmd::PictUnsupported, 0}},
      {"picw", {Cmd::PicW, 0}}, {"pich", {Cmd::PicH, 0}}, {"picwgoal", {Cmd::PicWGoal, 0}},
      {"pichgoal", {Cmd::PicHGoal, 0}}, {"picscalex", {Cmd::PicScaleX, 0}}, {"picscaley", {Cmd::PicScaleY, 0}},
      {"field", {Cmd::Field, 0}}, {"fldinst", {Cmd::FldInst, 0}}, {"fldrslt", {Cmd::FldRslt, 0}},
      {"fonttbl", {Cmd::FontTable, 0}}, {"colortbl", {Cmd::ColorTable, 0}}, {"listtable", {Cmd::ListTable, 0}},
      {"list", {Cmd::List, 0}}, {"listlevel", {Cmd::ListLevel, 0}}, {"levelnfc", {Cmd::LevelNfc, 0}},
      {"levelnfcn", {Cmd::LevelNfc, 0}}, {"leveltext", {Cmd::LevelText, 0}}, {"listid", {Cmd::ListId, 0}},
      {"listoverridetable", {Cmd::ListOverrideTable, 0}}, {"pn", {Cmd::Pn, 0}},
      {"pnlvlblt", {Cmd::PnBullet, 0}}, {"pnlvlbody", {Cmd::PnBody, 0}}, {"pnlvl", {Cmd::PnLevel, 0}},
      {"pndec", {Cmd::PnStyle, S::ListDecimal}}, {"pnucltr", {Cmd::PnStyle, S::ListUpperAlpha}},
      {"pnlcltr", {Cmd::PnStyle, S::ListLowerAlpha}}, {"pnucrm", {Cmd::PnStyle, S::ListUpperRoman}},
      {"pnlcrm", {Cmd::PnStyle, S::ListLowerRoman}}, {"emdash", {Cmd::Character, 0x2014}},
      {"endash", {Cmd::Character, 0x2013}}, {"bullet", {Cmd::Character, 0x2022}},
      {"lquote", {Cmd::Character, 0x2018}}, {"rquote", {Cmd::Character, 0x2019}},
      {"ldblquote", {Cmd::Character, 0x201C}}, {"rdblquote", {Cmd::Character, 0x201D}},
      {"emspace", {Cmd::Character, 0x2003}}, {"enspace", {Cmd::Character, 0x2002}},
      {"qmspace", {Cmd::Character, 0x2005}}, {"nestcell", {Cmd::NestCell, 0}}, {"nestrow", {Cmd::NestRow, 0}},
      {"shppict", {Cmd::ShpPict, 0}},
  };
  return table;
}

// Destinations whose contents are never shown, \* or not.
bool SkippedDestination(std::string_view word) {
  static const std::unordered_set<std::string_view> names = {
      "stylesheet", "info",     "header",    "headerl",   "headerr",  "headerf",   "footer",  "footerl",
      "footerr",    "footerf",  "footnote",  "annotation", "xe",      "tc",        "pntext",  "listtext",
      "nonshppict", "listname", "levelnumbers", "pntxta", "pntxtb",   "objdata",   "template", "ftnsep",
      "ftnsepc",    "ftncn",    "aftnsep",   "aftnsepc",  "aftncn",   "atnid",     "atnauthor", "comment",
      "themedata",  "datastore", "latentstyles", "rxe",   "private",  "fldtype",   "revtbl",  "filetbl",
      "generator",  "rsidtbl",  "xmlnstbl",  "mmathPr",   "listpicture", "pgdsctbl", "bkmkstart", "bkmkend"};
  return names.count(word) != 0;
}

// These styles count their items, so JoinList() keeps adding to the same list even after other
// paragraphs.
bool IsNumbered(QTextListFormat::Style style) {
  return style == QTextListFormat::ListDecimal || style == QTextListFormat::ListLowerAlpha ||
         style == QTextListFormat::ListUpperAlpha || style == QTextListFormat::ListLowerRoman ||
         style == QTextListFormat::ListUpperRoman;
}

// Codes 0 to 4 choose a numbered style and ignore the text. For other codes the mark decides: "o"
// gives a circle, one of the three characters tested below a square, and anything else, empty text
// included, a disc.
QTextListFormat::Style StyleOfNfc(int nfc, const QString& text) {
  switch (nfc) {
    case 0: return QTextListFormat::ListDecimal;
    case 1: return QTextListFormat::ListUpperRoman;
    case 2: return QTextListFormat::ListLowerRoman;
    case 3: return QTextListFormat::ListUpperAlpha;
    case 4: return QTextListFormat::ListLowerAlpha;
    default: break;
  }
  QString mark = text.trimmed();
  if (mark == "o") return QTextListFormat::ListCircle;
  if (mark == QChar(0x25AA) || mark == QChar(0x25A0) || mark == QChar(0xA7)) return QTextListFormat::ListSquare;
  return QTextListFormat::ListDisc;
}

// The link target of a field instruction, empty when it is no hyperlink.
QString HyperlinkTarget(const QString& instruction) {
  QString text = instruction.trimmed();
  if (!text.startsWith("HYPERLINK", Qt::CaseInsensitive)) return {};
  text = text.mid(9).trimmed();
  bool local = false;
  while (!text.isEmpty()) {
    // A switch loses its two characters before anything else, so the loop comes to an end. With \l
    // "top" the switch sets local, the next pass reads the quoted text, and the result is "#top".
    if (text.startsWith('\\')) {
      QChar option = text.size() > 1 ? text[1] : QChar();
      text = text.mid(2).trimmed();
      if (option == 'l') {
        local = true;
        continue;
      }
      // Other switches take an argument that is no target.
      if (text.startsWith('"')) text = text.mid(text.indexOf('"', 1) + 1).trimmed();
      else text = text.section(' ', 1).trimmed();
      continue;
    }
    QString target;
    if (text.startsWith('"')) {
      int end = text.indexOf('"', 1);
      target = text.mid(1, end < 0 ? -1 : end - 1);
    } else {
      target = text.section(' ', 0, 0);
    }
    return local ? "#" + target : target;
  }
  return {};
}

// Reads one document per object. Parse() passes tokens to the On... methods, which change the
// state in Top() or gather characters in pending_. Flush() writes these with the formats in force
// at that moment, so it must run before a character format or the stack changes. Paragraph formats
// come last: EndParagraph() formats the block and sets needBlock_, and BeginContent() inserts the
// next block when there is content for it.
class Reader {
 public:
  Reader(QTextDocument& doc, std::vector<std::string>& problems) : doc_(doc), problems_(problems), cursor_(&doc) {}
  bool Run(std::string_view bytes);

 private:
  void Parse(std::string_view bytes);
  Group& Top() { return stack_.back(); }
  void Problem(const std::string& text);
  void OpenGroup();
  void CloseGroup();
  void OnWord(const Token& t);
  void OnDestination(Cmd cmd, const Token& t);
  void OnText(std::string_view bytes);
  void OnCharacter(char16_t ch);
  bool SkipFallback();
  void OnSymbol(char symbol);
  // Character and paragraph output.
  void Flush();
  void BeginContent(const ParaProps& p);
  void EndParagraph(const ParaProps& p);
  QTextCharFormat CharFormat();
  QTextBlockFormat BlockFormat(const ParaProps& p) const;
  void JoinList(const ParaProps& p);
  QTextList* ListFor(int key, const QTextListFormat& format);
  QTextListFormat::Style ListStyle(int ls, int level) const;
  QString FontName(int index) const;
  QColor Color(int index) const;
  // Tables.
  Border* BorderTarget() { return borderTarget_ ? borderTarget_ : &scratchBorder_; }
  void CloseTable();
  // Pictures.
  void AddPictureText(std::string_view bytes);
  void InsertPicture();

  QTextDocument& doc_;
  std::vector<std::string>& problems_;
  QTextCursor cursor_;
  // The first entry is the state outside the document, the second the document's own group; Top()
  // needs at least one entry.
  std::vector<Group> stack_;
  // Open groups past kMaxDepth; while above 0, everything but braces is passed over.
  int overflowDepth_ = 0;
  bool ended_ = false;
  bool needBlock_ = false;  // a \par ended the cursor's block
  // Set by \page and used up by the next paragraph to end.
  bool pageBreakNext_ = false;
  bool starPending_ = false;
  int ucSkip_ = 0;
  QString pending_;
  ParaProps contentPara_;  // the paragraph state at the last content
  int defaultFont_ = 0;
  std::map<int, QString> fonts_;
  int fontNumber_ = 0;
  QString fontName_;
  std::vector<QColor> colors_;
  int red_ = -1, green_ = -1, blue_ = -1;
  // Grows only, so the index kept in Group::field stays good while groups come and go.
  std::vector<QString> fieldInstructions_;
  std::vector<ListDef> listDefs_;
  bool inOverride_ = false;
  int overrideId_ = 0;
  std::map<int, int> overrides_;  // \ls -> \listid
  std::map<int, QTextList*> lists_;
  int lastListKey_ = 0;  // the list of the paragraph before, 0 for none
  TableBuilder tables_;
  RowDef rowDef_;
  // Points into rowDef_ or is null. Null sends border words to scratchBorder_, whose contents are
  // not used.
  Border* borderTarget_ = nullptr;
  Border scratchBorder_;
  Picture picture_;
  int pictureCount_ = 0;
};

void Reader::Problem(const std::string& text) {
  if (std::find(problems_.begin(), problems_.end(), text) == problems_.end()) problems_.push_back(text);
}

bool Reader::Run(std::string_view bytes) {
  doc_.clear();
  if (bytes.substr(0, 5) != "{\\rtf") {
    problems_.push_back("not an RTF document");
    return false;
  }
  colors_.push_back(QColor());
  stack_.emplace_back();  // the state outside the document's group
  // One edit: the document updates its frames once, not after every table
  // change, and reading is no step to undo.
  bool undo = doc_.isUndoRedoEnabled();
  doc_.setUndoRedoEnabled(false);
  QTextCursor edit(&doc_);
  edit.beginEditBlock();
  Parse(bytes);
  // Undo is already off, so the cutting leaves that setting alone, and its inserts fall within the
  // same edit block.
  SplitLongParagraphs(doc_);
  edit.endEditBlock();
  doc_.setUndoRedoEnabled(undo);
  return true;
}

void Reader::Parse(std::string_view bytes) {
  Lexer lexer(bytes);
  for (Token t = lexer.Next(); t.kind != Token::End && !ended_; t = lexer.Next()) {
    // Braces are handled before the test for skipped content, because the depth must be right
    // there too.
    if (t.kind == Token::GroupOpen) {
      OpenGroup();
      continue;
    }
    if (t.kind == Token::GroupClose) {
      CloseGroup();
      continue;
    }
    if (stack_.size() < 2 || overflowDepth_ > 0 || Top().dest == Dest::Skip) continue;
    switch (t.kind) {
      case Token::Word: OnWord(t); break;
      case Token::Symbol: OnSymbol(t.symbol); break;
      case Token::Text: OnText(t.word); break;
      case Token::Hex:
        // An escaped byte counts as one fallback character.
        if (!SkipFallback()) {
          if (Top().dest == Dest::Picture) Problem("picture data holds a \\' escape");
          else OnCharacter(Cp1252ToUnicode(t.byte));
        }
        break;
      case Token::BadHex: Problem("bad \\'xx escape"); break;
      case Token::Binary:
        // Data met outside a picture is dropped, but the lexer has stepped over it, so braces in
        // it do not count.
        if (Top().dest == Dest::Picture) picture_.data.append(t.word.data(), static_cast<qsizetype>(t.word.size()));
        break;
      default: break;
    }
  }
  if (lexer.BinaryCut()) Problem("\\bin data runs past the end of the file");
  // Closing the groups that are left writes out the text and the picture they still hold.
  if (!ended_) {
    Problem("unbalanced braces: the document ends inside a group");
    while (overflowDepth_ > 0 || stack_.size() > 1) CloseGroup();
  }
  // A last paragraph without \par still needs its format. contentPara_ supplies it, since the
  // groups are closed by now and Top() is the outer state.
  if (tables_.Open() && !tables_.InCell()) CloseTable();
  else if (!needBlock_) EndParagraph(contentPara_);
  CloseTable();
  if (tables_.ColumnsCut()) Problem("a table row has more cells than a table can hold");
}

void Reader::OpenGroup() {
  Flush();
  ucSkip_ = 0;
  if (ended_) return;
  // Once one group is too deep, those inside it are counted as well, so that CloseGroup() can pair
  // the braces again.
  if (overflowDepth_ > 0 || stack_.size() >= static_cast<size_t>(kMaxDepth)) {
    ++overflowDepth_;
    Problem("groups nested deeper than " + std::to_string(kMaxDepth) + " levels were left out");
    return;
  }
  // A copy to work on: field, destination and formats go on into the new group, the two flags
  // below do not.
  Group g = Top();
  g.ownsPicture = false;
  g.fieldResult = false;
  stack_.push_back(g);
}

// The order matters: text is flushed while the closing group is still on top, and the picture is
// inserted after it is popped, with the paragraph state of the group around it.
void Reader::CloseGroup() {
  Flush();
  ucSkip_ = 0;
  if (overflowDepth_ > 0) {
    --overflowDepth_;
    return;
  }
  if (stack_.size() < 2) {
    if (!ended_) Problem("unbalanced braces: a closing brace without a group");
    return;
  }
  Group closed = stack_.back();
  stack_.pop_back();
  if (closed.ownsPicture) InsertPicture();
  // The \pn group ends before the paragraph it describes, so its style is handed to the group
  // around it. Groups nested within \pn do not pass this test.
  if (closed.dest == Dest::Pn && Top().dest != Dest::Pn) {
    Top().para.pnStyle = closed.para.pnStyle;
    Top().para.pnLevel = closed.para.pnLevel;
  }
  if (stack_.size() < 2) ended_ = true;
}

void Reader::OnSymbol(char symbol) {
  if (symbol == '*') {
    // An ignorable destination: skipped unless the next word is one we know.
    starPending_ = true;
    return;
  }
  if (SkipFallback()) return;
  switch (symbol) {
    case '\\': case '{': case '}': OnCharacter(static_cast<char16_t>(symbol)); break;
    case '~': OnCharacter(0x00A0); break;
    case '-': OnCharacter(0x00AD); break;
    case '_': OnCharacter(0x2011); break;
    case '\n': Flush(); EndParagraph(Top().para); break;
    default: break;
  }
}

bool Reader::SkipFallback() {
  if (ucSkip_ <= 0) return false;
  --ucSkip_;
  return true;
}

void Reader::OnText(std::string_view bytes) {
  size_t skip = std::min<size_t>(ucSkip_, bytes.size());
  ucSkip_ -= static_cast<int>(skip);
  bytes.remove_prefix(skip);
  Group& g = Top();
  switch (g.dest) {
    case Dest::Picture: AddPictureText(bytes); return;
    case Dest::ColorTable:
      // A semicolon ends an entry. In ";\red200\green0\blue0;" the first has no components and
      // becomes the invalid entry 0, the second is (200, 0, 0) and gets index 1, the one \cf1
      // names.
      for (char c : bytes) {
        if (c != ';') continue;
        colors_.push_back(red_ < 0 && green_ < 0 && blue_ < 0 ? QColor()
                                                              : QColor(std::max(red_, 0), std::max(green_, 0),
                                                                       std::max(blue_, 0)));
        red_ = green_ = blue_ = -1;
      }
      return;
    default: break;
  }
  for (char c : bytes) OnCharacter(Cp1252ToUnicode(static_cast<uint8_t>(c)));
}

void Reader::OnCharacter(char16_t ch) {
  Group& g = Top();
  switch (g.dest) {
    case Dest::Text:
      // Control characters other than tab are dropped; a line feed passed to insertText() would
      // start a new block.
      if (ch < 0x20 && ch != '\t') return;
      pending_.append(QChar(ch));
      return;
    case Dest::FontTable:
      if (ch == ';') {
        fonts_[fontNumber_] = fontName_.trimmed();
        fontName_.clear();
      } else {
        fontName_.append(QChar(ch));
      }
      return;
    case Dest::FieldInst:
      if (g.field >= 0) fieldInstructions_[g.field].append(QChar(ch));
      return;
    case Dest::LevelText:
      if (!listDefs_.empty() && !listDefs_.back().levels.empty()) listDefs_.back().levels.back().text.append(QChar(ch));
      return;
    default: return;
  }
}

void Reader::OnWord(const Token& t) {
  auto found = Commands().find(t.word);
  if (starPending_) {
    starPending_ = false;
    static const std::unordered_set<Cmd> known = {Cmd::FldInst, Cmd::FontTable, Cmd::ColorTable, Cmd::ListTable,
                                                  Cmd::ListOverrideTable, Cmd::Pn, Cmd::Pict, Cmd::ShpPict,
                                                  Cmd::LevelText, Cmd::FldRslt};
    // Being in Commands() is not enough: after \*, a word outside this set turns the rest of its
    // group into skipped content.
    if (found == Commands().end() || !known.count(found->second.first)) {
      Flush();
      Top().dest = Dest::Skip;
      return;
    }
  }
  if (found == Commands().end()) {
    if (SkippedDestination(t.word)) {
      Flush();
      Top().dest = Dest::Skip;
    }
    return;
  }
  Cmd cmd = found->second.first;
  int value = found->second.second;
  int param = t.param;
  bool on = !t.hasParam || t.param != 0;
  if (cmd == Cmd::U) {
    OnCharacter(static_cast<char16_t>(param < 0 ? param + 65536 : param));
    ucSkip_ = Top().uc;
    return;
  }
  // A whole control word counts as one fallback character.
  if (SkipFallback()) return;
  Group& g = Top();
  // In the tables and other destinations the words for fonts, lists and the like mean something
  // else and must not touch the text's formats. Picture stays here because its size words are in
  // the switch below.
  if (g.dest != Dest::Text && g.dest != Dest::Picture) {
    OnDestination(cmd, t);
    return;
  }
  CharProps& ch = g.ch;
  ParaProps& para = g.para;
  // Flushes before the change, so the text gathered so far keeps its old format. Paragraph words
  // skip this, as the block format is made when the paragraph ends.
  auto setChar = [&](auto& field, auto v) {
    Flush();
    field = v;
  };
  switch (cmd) {
    case Cmd::Ansicpg:
      if (param != 1252) Problem("code page " + std::to_string(param) + " read as code page 1252");
      break;
    case Cmd::Deff: defaultFont_ = param; break;
    case Cmd::Uc: g.uc = std::clamp(param, 0, 16); break;
    case Cmd::Plain: setChar(ch, CharProps()); break;
    case Cmd::Font: setChar(ch.font, param); break;
    case Cmd::FontSize: setChar(ch.halfPoints, t.hasParam ? std::clamp(param, 2, 3276) : kDefaultHalfPoints); break;
    case Cmd::Bold: setChar(ch.bold, on); break;
    case Cmd::Italic: setChar(ch.italic, on); break;
    case Cmd::Strike: setChar(ch.strike, on); break;
    case Cmd::Overline: setChar(ch.overline, on); break;
    case Cmd::Underline:
      setChar(ch.underline, on ? static_cast<QTextCharFormat::UnderlineStyle>(value) : QTextCharFormat::NoUnderline);
      break;
    case Cmd::UnderlineNone: setChar(ch.underline, QTextCharFormat::NoUnderline); break;
    case Cmd::Foreground: setChar(ch.foreground, param); break;
    case Cmd::Background: setChar(ch.background, param); break;
    // List and table membership go too, so \intbl and \ls must come again after it.
    case Cmd::Pard: para = ParaProps(); break;
    case Cmd::AlignLeft: para.align = Qt::AlignLeft; break;
    case Cmd::AlignCenter: para.align = Qt::AlignHCenter; break;
    case Cmd::AlignRight: para.align = Qt::AlignRight; break;
    case Cmd::AlignJustify: para.align = Qt::AlignJustify; break;
    case Cmd::LeftIndent: para.left = param; break;
    case Cmd::RightIndent: para.right = param; break;
    case Cmd::FirstIndent: para.first = param; break;
    case Cmd::SpaceBefore: para.before = param; break;
    case Cmd::SpaceAfter: para.after = param; break;
    case Cmd::ParaBackground: para.background = param; break;
    case Cmd::InTable: para.inTable = on; break;
    case Cmd::PageBreakBefore: para.pageBreakBefore = on; break;
    case Cmd::Ls: para.ls = param; break;
    // The limit keeps the level below 16, which the list keys in JoinList() need.
    case Cmd::Ilvl: para.level = std::clamp(param, 0, 8); break;
    case Cmd::Par: Flush(); EndParagraph(para); break;
    case Cmd::Line: OnCharacter(0x2028); break;
    case Cmd::Tab: OnCharacter('\t'); break;
    case Cmd::Character: OnCharacter(static_cast<char16_t>(value)); break;
    case Cmd::Page:
      Flush();
      // Text without a \par before the break is ended first, or the break would land before its
      // own paragraph.
      if (!needBlock_ && !cursor_.block().text().isEmpty()) EndParagraph(para);
      pageBreakNext_ = true;
      break;
    case Cmd::Cell:
      Flush();
      // A cell that ended with \par has its paragraph already, so none is added. An empty cell has
      // needBlock_ false after the \cell before it, and goes through EndParagraph() to be entered.
      // With no table open, needBlock_ belongs to text before the table and says nothing about
      // this cell.
      if (!tables_.Open() || !needBlock_) {
        // Without this, a \cell lacking \intbl would end its paragraph outside the table.
        para.inTable = true;
        EndParagraph(para);
      }
      tables_.EndCell();
      needBlock_ = false;
      break;
    case Cmd::NestCell: OnCharacter('\t'); Problem("nested tables were flattened"); break;
    case Cmd::NestRow: Flush(); EndParagraph(para); break;
    case Cmd::Row:
      Flush();
      if (!tables_.Open()) BeginContent(para);  // a row without any \cell
      tables_.EndRow(rowDef_);
      break;
    case Cmd::Trowd:
      // The definition is reset here and not at \row, so rows after the first can go without a
      // \trowd.
      rowDef_ = RowDef();
      borderTarget_ = nullptr;
      break;
    case Cmd::Trgaph: rowDef_.gap = std::clamp(param, 0, 1440); break;
    case Cmd::Cellx:
      // Words before \cellx describe the cell it closes: pending collects them, is stored and then
      // starts anew.
      rowDef_.pending.right = std::clamp(param, 0, 31680 * 2);
      if (rowDef_.cells.size() < 64) rowDef_.cells.push_back(rowDef_.pending);
      rowDef_.pending = CellDef();
      // Otherwise a border word after \cellx would change a side of the next cell.
      borderTarget_ = nullptr;
      break;
    case Cmd::Clmgf: rowDef_.pending.mergeFirst = true; break;
    case Cmd::Clmrg: rowDef_.pending.mergeNext = true; break;
    case Cmd::Clvmgf: rowDef_.pending.vmergeFirst = true; break;
    case Cmd::Clvmrg: rowDef_.pending.vmergeNext = true; break;
    case Cmd::CellBorder:
      borderTarget_ = &rowDef_.pending.sides[value];
      borderTarget_->set = true;
      break;
    case Cmd::TableBorder:
      borderTarget_ = &rowDef_.table[value];
      borderTarget_->set = true;
      break;
    // Paragraph borders are not taken over; null keeps their style words away from the cell border
    // named before.
    case Cmd::ParaBorder: borderTarget_ = nullptr; break;
    case Cmd::BorderStyle: BorderTarget()->style = static_cast<QTextFrameFormat::BorderStyle>(value); break;
    case Cmd::BorderWidth: BorderTarget()->width = std::clamp(param, 0, 255) / kTwipsPerPixel; break;
    case Cmd::BorderColor: BorderTarget()->color = param; break;
    case Cmd::CellBackground: rowDef_.pending.background = param; break;
    case Cmd::CellVAlign: rowDef_.pending.valign = value; break;
    // QImageReader finds out the format from the data itself.
    case Cmd::PictKind: break;
    case Cmd::PictUnsupported: {
      static const char* kinds[] = {"Windows metafile", "enhanced metafile", "device-independent bitmap",
                                    "Macintosh picture"};
      picture_.unsupported = kinds[value];
      break;
    }
    case Cmd::PicW: picture_.width = param; break;
    case Cmd::PicH: picture_.height = param; break;
    case Cmd::PicWGoal: picture_.goalWidth = std::clamp(param, 0, kMaxGoalTwips); break;
    case Cmd::PicHGoal: picture_.goalHeight = std::clamp(param, 0, kMaxGoalTwips); break;
    case Cmd::PicScaleX: picture_.scaleX = std::clamp(param, 1, 1000); break;
    case Cmd::PicScaleY: picture_.scaleY = std::clamp(param, 1, 1000); break;
    default: OnDestination(cmd, t); break;
  }
}

// Words that open a destination, and the words that only mean something
// inside the tables at the head of the document.
void Reader::OnDestination(Cmd cmd, const Token& t) {
  Group& g = Top();
  int param = t.param;
  switch (cmd) {
    case Cmd::Rtf: break;
    case Cmd::Font:
      if (g.dest == Dest::FontTable) {
        fontNumber_ = param;
        fontName_.clear();
      }
      break;
    case Cmd::FontTable: Flush(); g.dest = Dest::FontTable; break;
    case Cmd::ColorTable:
      Flush();
      g.dest = Dest::ColorTable;
      colors_.clear();
      red_ = green_ = blue_ = -1;
      break;
    case Cmd::Red: red_ = std::clamp(param, 0, 255); break;
    case Cmd::Green: green_ = std::clamp(param, 0, 255); break;
    case Cmd::Blue: blue_ = std::clamp(param, 0, 255); break;
    case Cmd::Pict:
      Flush();
      g.dest = Dest::Picture;
      g.ownsPicture = true;
      picture_ = Picture();
      break;
    // The group stays text, so the \pict inside is read, while a \nonshppict copy is a skipped
    // destination.
    case Cmd::ShpPict: break;
    case Cmd::Field:
      Flush();
      // The index lets both \fldinst and \fldrslt, in groups nested in this one, reach the same
      // instruction. It has to be complete before result text is flushed, as CharFormat() reads
      // the link from it.
      fieldInstructions_.emplace_back();
      g.field = static_cast<int>(fieldInstructions_.size()) - 1;
      break;
    case Cmd::FldInst:
      Flush();
      g.dest = Dest::FieldInst;
      break;
    case Cmd::FldRslt:
      Flush();
      g.dest = Dest::Text;
      g.fieldResult = true;
      break;
    case Cmd::ListTable:
      g.dest = Dest::ListTable;
      inOverride_ = false;
      break;
    case Cmd::List:
      if (g.dest == Dest::ListTable) listDefs_.emplace_back();
      break;
    case Cmd::ListLevel:
      if (g.dest == Dest::ListTable && !listDefs_.empty()) listDefs_.back().levels.emplace_back();
      break;
    case Cmd::LevelNfc:
      if (g.dest == Dest::ListTable && !listDefs_.empty() && !listDefs_.back().levels.empty())
        listDefs_.back().levels.back().nfc = param;
      break;
    case Cmd::LevelText:
      if (g.dest == Dest::ListTable) g.dest = Dest::LevelText;
      break;
    case Cmd::ListId:
      if (g.dest == Dest::ListTable && !listDefs_.empty()) listDefs_.back().id = param;
      // An override names its list before its number: \listid1\ls1 gives overrides_[1] = 1.
      if (g.dest == Dest::ListOverrides) overrideId_ = param;
      break;
    case Cmd::ListOverrideTable: g.dest = Dest::ListOverrides; break;
    case Cmd::Ls:
      if (g.dest == Dest::ListOverrides) overrides_[param] = overrideId_;
      break;
    case Cmd::Pn:
      Flush();
      g.dest = Dest::Pn;
      g.para.pnStyle = QTextListFormat::ListDecimal;
      g.para.pnLevel = 0;
      break;
    case Cmd::PnBullet:
      if (g.dest == Dest::Pn) g.para.pnStyle = QTextListFormat::ListDisc;
      break;
    case Cmd::PnBody: break;
    case Cmd::PnLevel:
      // \pnlvl counts from 1, the stored level from 0.
      if (g.dest == Dest::Pn) g.para.pnLevel = std::clamp(param - 1, 0, 8);
      break;
    case Cmd::PnStyle:
      // A bullet set by \pnlvlblt stays, whatever number style comes after it. The style is looked
      // up again by name because cmd does not carry it; OnWord() has found the word already, so
      // at() does not throw.
      if (g.dest == Dest::Pn && g.para.pnStyle != QTextListFormat::ListDisc)
        g.para.pnStyle = static_cast<QTextListFormat::Style>(Commands().at(t.word).second);
      break;
    default: break;
  }
}

// Writes the gathered text with the state of the top group. BeginContent() comes first, as it may
// have to open a block or a cell, or close a table, to put the cursor in place.
void Reader::Flush() {
  if (pending_.isEmpty()) return;
  BeginContent(Top().para);
  cursor_.insertText(pending_, CharFormat());
  pending_.clear();
}

// Puts the cursor where content of a paragraph with state p belongs. A \par only notes that a
// block is due; the block is inserted here, so a final \par leaves no empty paragraph at the end.
void Reader::BeginContent(const ParaProps& p) {
  contentPara_ = p;
  if (p.inTable) {
    tables_.EnterCell(cursor_, needBlock_, rowDef_, colors_);
  } else if (tables_.Open()) {
    CloseTable();
  }
  if (needBlock_) {
    // A plain format: copying the block before would put it into that
    // block's list first.
    cursor_.insertBlock(QTextBlockFormat());
    needBlock_ = false;
  }
}

void Reader::CloseTable() {
  if (!tables_.Open()) return;
  tables_.Close(cursor_, colors_);
  needBlock_ = false;
}

// BeginContent() runs even without text, so a second \par in a row makes an empty paragraph. The
// list comes after the format: membership is part of the block format, and setting a fresh one
// would take the block out of its list.
void Reader::EndParagraph(const ParaProps& p) {
  BeginContent(p);
  cursor_.setBlockFormat(BlockFormat(p));
  pageBreakNext_ = false;
  JoinList(p);
  needBlock_ = true;
}

QTextBlockFormat Reader::BlockFormat(const ParaProps& p) const {
  QTextBlockFormat f;
  f.setAlignment(p.align);
  bool inList = p.ls > 0 || p.pnStyle != QTextListFormat::ListStyleUndefined;
  // The list format sets the indent by level, so \li and \fi would add to it.
  if (!inList) {
    if (p.left) f.setLeftMargin(p.left / kTwipsPerPixel);
    if (p.first) f.setTextIndent(p.first / kTwipsPerPixel);
  }
  if (p.right) f.setRightMargin(p.right / kTwipsPerPixel);
  if (p.before) f.setTopMargin(p.before / kTwipsPerPixel);
  if (p.after) f.setBottomMargin(p.after / kTwipsPerPixel);
  QColor background = Color(p.background);
  if (background.isValid()) f.setBackground(background);
  if (p.pageBreakBefore || pageBreakNext_) f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
  return f;
}

void Reader::JoinList(const ParaProps& p) {
  QTextListFormat format;
  int key;
  if (p.ls > 0) {
    format.setStyle(ListStyle(p.ls, p.level));
    format.setIndent(p.level + 1);
    // Levels stay below 16, so they do not run into the next ls: ls 2 at level 3 gives 35.
    key = p.ls * 16 + p.level;
  } else if (p.pnStyle != QTextListFormat::ListStyleUndefined) {
    format.setStyle(p.pnStyle);
    format.setIndent(p.pnLevel + 1);
    // The list styles are negative numbers, so decimal (-4) at level 0 gives -(4 * 16 + 0) - 1 =
    // -65. Keys from \pn stay below 0, apart from those of \ls and from 0 for no list.
    key = -(static_cast<int>(-p.pnStyle) * 16 + p.pnLevel) - 1;
  } else {
    lastListKey_ = 0;
    return;
  }
  // Bullets look alike whether or not they share a list, so a run of them
  // starts a list of its own: adding to a long list costs its whole length.
  bool numbered = IsNumbered(format.style());
  auto found = lists_.find(key);
  // A numbered list is taken up again after other paragraphs, so its count goes on; a bullet list
  // only directly after an item of the same key.
  if (found != lists_.end() && (numbered || key == lastListKey_)) {
    found->second->add(cursor_.block());
  } else {
    lists_[key] = cursor_.createList(format);
  }
  lastListKey_ = key;
}

// Follows \ls through overrides_ to a \listid and from there to the definition with that id.
// Without an override, a definition or the level, the result is a disc.
QTextListFormat::Style Reader::ListStyle(int ls, int level) const {
  auto id = overrides_.find(ls);
  for (const ListDef& def : listDefs_) {
    if (id == overrides_.end() || def.id != id->second) continue;
    if (level < static_cast<int>(def.levels.size())) {
      const ListLevelDef& l = def.levels[level];
      // The level text starts with its own length.
      return StyleOfNfc(l.nfc, l.text.mid(1).section(';', 0, 0));
    }
  }
  return QTextListFormat::ListDisc;
}

QString Reader::FontName(int index) const {
  // -1 asks for the default font, and an unknown number falls back to it; if that has no name
  // either, the document's own family is used.
  auto found = fonts_.find(index < 0 ? defaultFont_ : index);
  if (found == fonts_.end()) found = fonts_.find(defaultFont_);
  return found == fonts_.end() || found->second.isEmpty() ? doc_.defaultFont().family() : found->second;
}

QColor Reader::Color(int index) const {
  // Index 0, negative numbers and those past the table give an invalid colour, which callers leave
  // unset.
  return index > 0 && index < static_cast<int>(colors_.size()) ? colors_[index] : QColor();
}

QTextCharFormat Reader::CharFormat() {
  const Group& g = Top();
  const CharProps& c = g.ch;
  QTextCharFormat f;
  f.setFontFamilies({FontName(c.font)});
  f.setFontPointSize(c.halfPoints / 2.0);
  if (c.bold) f.setFontWeight(QFont::Bold);
  if (c.italic) f.setFontItalic(true);
  if (c.strike) f.setFontStrikeOut(true);
  if (c.overline) f.setFontOverline(true);
  if (c.underline != QTextCharFormat::NoUnderline) f.setUnderlineStyle(c.underline);
  QColor foreground = Color(c.foreground);
  if (foreground.isValid()) f.setForeground(foreground);
  QColor background = Color(c.background);
  if (background.isValid()) f.setBackground(background);
  // The innermost field result decides. The search stops there even when its instruction is no
  // hyperlink, so a link further out does not reach into it.
  for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
    if (!it->fieldResult) continue;
    QString target = it->field >= 0 ? HyperlinkTarget(fieldInstructions_[it->field]) : QString();
    if (!target.isEmpty()) {
      f.setAnchor(true);
      f.setAnchorHref(target);
    }
    break;
  }
  return f;
}

// Hex digits pair up across calls: the lexer ends a text run at a line end, so nibble may wait for
// the first digit of the next line. 8 and then 9 give 8 * 16 + 9 = 137.
void Reader::AddPictureText(std::string_view bytes) {
  for (char c : bytes) {
    int v = -1;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else if (c == ' ' || c == '\t') continue;
    if (v < 0) {
      Problem("picture data holds characters that are not hexadecimal");
      continue;
    }
    if (picture_.nibble < 0) {
      picture_.nibble = v;
    } else {
      picture_.data.append(static_cast<char>(picture_.nibble * 16 + v));
      picture_.nibble = -1;
    }
  }
}

void Reader::InsertPicture() {
  Picture p = std::move(picture_);
  picture_ = Picture();
  if (p.unsupported) {
    Problem(std::string("pictures of kind ") + p.unsupported + " are not supported and were left out");
    return;
  }
  QBuffer buffer(&p.data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // The size is asked for before the image is decoded, so a huge one is turned away early.
  // Multiplying in 64 bits avoids overflow, and 8000 by 5000, exactly 40,000,000, still passes.
  QSize size = reader.size();
  if (!size.isValid() || static_cast<qint64>(size.width()) * size.height() > kMaxPicturePixels) {
    Problem(size.isValid() ? "a picture too large to show was left out" : "picture data could not be read");
    return;
  }
  QImage image = reader.read();
  if (image.isNull()) {
    Problem("picture data could not be read");
    return;
  }
  QString name = QString("rtf-picture-%1").arg(++pictureCount_);
  doc_.addResource(QTextDocument::ImageResource, QUrl(name), image);
  QTextImageFormat f;
  f.setName(name);
  double width = p.goalWidth > 0 ? p.goalWidth / kTwipsPerPixel : image.width();
  double height = p.goalHeight > 0 ? p.goalHeight / kTwipsPerPixel : image.height();
  f.setWidth(width * p.scaleX / 100);
  f.setHeight(height * p.scaleY / 100);
  // CloseGroup() has flushed the text before the picture, so the order of the document is kept.
  BeginContent(Top().para);
  cursor_.insertImage(f);
}

}  // namespace

bool ReadRtf(std::string_view bytes, QTextDocument& doc, std::vector<std::string>& problems) {
  // Exceptions end here: the document is cleared, so a failed read leaves no half-built contents,
  // and problems gets a message.
  try {
    Reader reader(doc, problems);
    return reader.Run(bytes);
  } catch (const std::bad_alloc&) {
    doc.clear();
    problems.push_back("out of memory while reading the document");
  } catch (...) {
    doc.clear();
    problems.push_back("the document could not be read");
  }
  return false;
}

}  // namespace rtf
