#pragma once
// RTF documents on QTextDocument: the reader turns RTF bytes into a
// document and lists what it could not take over; the writer turns a
// document into RTF bytes (code page 1252, \u for the rest).
//
// What is carried both ways: font and colour tables; bold, italic,
// underline, strike-out, overline, font, size, text and background
// colours; paragraph alignment, indents, spacing, background and page
// breaks; bulleted and numbered lists; tables with merged cells, cell
// borders, backgrounds and vertical alignment; PNG and JPEG pictures;
// hyperlinks. Unknown destinations are skipped.
#include <string>
#include <string_view>
#include <vector>

class QTextBlock;
class QTextDocument;
class QTextTable;

namespace rtf {

// Replaces the contents of `doc` with the RTF document `bytes`. Returns
// false, leaving `doc` empty, when the bytes do not start an RTF document
// ("{\rtf"); every part that could not be read is named in `problems`
// (appended, one message each, repeated kinds only once). Never throws.
bool ReadRtf(std::string_view bytes, QTextDocument& doc, std::vector<std::string>& problems);

// The RTF bytes of `doc`. Writing what was read and reading it again gives
// the same document; writing that again gives the same bytes.
std::string WriteRtf(const QTextDocument& doc);

// The reader turns a long table into consecutive tables of a few hundred
// rows each (the text engine lays out a table in one piece); the table the
// user sees is all of them. The pieces of the table `table` belongs to, in
// order ({table} for a table read or made in one piece).
std::vector<QTextTable*> TablePieces(QTextTable* table);

// A paragraph with a run of many thousand characters without a break
// opportunity (one very long word) is held as consecutive blocks, slices
// of the paragraph, each run cut every few thousand characters: the text
// engine lays out a block in one go, and breaking such a run into lines
// costs it the square of the run's length. The reader cuts them (and so
// does this, for a document just read otherwise: it clears the undo
// history); the writer gives each such paragraph whole.
void SplitLongParagraphs(QTextDocument& doc);
// True for a block that goes on from the block just before it as one
// paragraph (a slice after the first). A block split off a slice by an
// edit starts a paragraph of its own.
bool ContinuesParagraph(const QTextBlock& block);
// The last slice of the paragraph that `block` starts or goes on.
QTextBlock LastSlice(QTextBlock block);
// Makes every paragraph held as slices one block again.
void JoinParagraphSlices(QTextDocument& doc);

}  // namespace rtf
