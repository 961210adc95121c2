#pragma once
// The readable dump of a COD debug file that the IDE shows in place of the
// binary file: for every directory page its header, memory map, code
// words, source file names, symbol tables, and the line-number table beside
// the list file's and the source's lines.
#include <string>

namespace tools {

// Writes the dump of `codFile` to `textFile` (the list file `listFile` may
// be missing). False with `error` naming the file when the COD file cannot
// be read or the dump cannot be written; nothing is written then. Blocks
// the file does not hold are reported inside the dump; a directory chain
// that comes back to a page ends there.
bool DumpCodFile(const std::string& codFile, const std::string& textFile, const std::string& listFile, bool verbose,
                 std::string& error);

// The dump's text, for the tests.
std::string CodDumpText(const std::string& codBytes, const std::string& codFolder, const std::string& listText,
                        bool hasList, bool verbose);

}  // namespace tools
