#pragma once
// Documentation templates: an RTF file prepared into lines (one paragraph
// or one table row a line) and merged with the documentation symbols.
#include <string>
#include <string_view>
#include <vector>

#include "orvane_symbols.h"

namespace orvane {

// True when the bytes begin, after blanks and line breaks, with "{\rtf":
// anything else is no template.
bool IsRtfDocument(std::string_view bytes);
// Prepares the raw RTF text of a template (up to a NUL byte) into lines.
std::vector<std::string> PrepareTemplate(const std::string& rtf);
// Reads and prepares a template file; false (and no lines) when it cannot
// be read or is no RTF document.
bool LoadTemplateText(const std::string& path, std::vector<std::string>& lines);

// Fills the prepared template's tokens, rows and loops.
std::vector<std::string> MergeLines(const std::vector<std::string>& prepared, const TVIXDocumentationSymbols& symbols);
// Merges the template file into `lines`; false when it cannot be read.
bool MergeTemplate(const TVIXDocumentationSymbols& symbols, const std::string& templatePath,
                   std::vector<std::string>& lines);
// The merged document's bytes: the lines joined by CR LF.
std::string JoinLines(const std::vector<std::string>& lines);

}  // namespace orvane
