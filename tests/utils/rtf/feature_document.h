#pragma once
// A document built through QTextCursor that uses every feature the RTF
// writer carries, and the texts an outside reader must find in it.
class QTextDocument;

namespace rtftest {

void BuildFeatureDocument(QTextDocument& doc);

}  // namespace rtftest
