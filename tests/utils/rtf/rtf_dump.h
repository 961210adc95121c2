#pragma once
// A structural dump of a QTextDocument for comparing documents: blocks with
// their formats, runs with theirs, lists, tables with spans and cell
// formats, and pictures by size and pixel checksum.
#include <QString>
#include <string>

class QGuiApplication;
class QTextDocument;

namespace rtftest {

std::string Dump(const QTextDocument& doc);
// The document's text, blocks joined by '\n', table cells by '\t'.
std::string PlainText(const QTextDocument& doc);
// Reads `rtf` and fails the current test when the reader refuses it.
void Read(const std::string& rtf, QTextDocument& doc, std::vector<std::string>* problems = nullptr);
// The application the documents need (created once).
void EnsureApp();

std::string ReadFile(const std::string& path);

}  // namespace rtftest
