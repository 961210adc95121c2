#pragma once
// Opening and saving the editor's documents: RTF through the suite's RTF
// reader and writer, and the editor's own format (the text engine's rich
// text with the pictures inside).
#include <string>
#include <vector>

#include "rudmar_core.h"

class QTextDocument;

namespace rudmar {

// Reads `path` into `doc` (which is changed only on success). `problems`
// receives the parts of an RTF file that could not be taken over.
bool LoadDocument(const std::string& path, DocumentFormat format, QTextDocument& doc, std::string& error,
                  std::vector<std::string>& problems);
// Writes `doc` to `path`; a read-only file is refused and left alone.
bool SaveDocument(const std::string& path, DocumentFormat format, const QTextDocument& doc, std::string& error);

// The editor's own format of a document, and whether bytes are of it.
std::string OwnFormatBytes(const QTextDocument& doc);
bool IsOwnFormat(const std::string& bytes);

}  // namespace rudmar
