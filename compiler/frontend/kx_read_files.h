#pragma once
// The table of source files read by a compilation and the listing marks of
// every source line, with the replay that walks the source files line by
// line together with their marks (for the list file and for placing
// internal errors).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lusk {

constexpr int kMaxSourceFiles = 201;
// The detail of the limit message when the table is full.
inline const char kSourceFilesLimit[] = "source files: a program reads at most 201";

// File table.
void ResetFileTable();
void SetProjectDirectory(const std::string& folder);
const std::string& ProjectDirectory();
// The number of the file of that name (exact comparison), appended when new;
// -1 when the table is full.
int FindOrAddSourceFile(const std::string& name);
std::string SourceFileName(int n);
// The file's path for reading: names relative to the project folder are
// taken there.
std::string SourceFileDiskPath(int n);
int SourceFileCount();  // the highest number in use
void StoreSourceFileCounts(int n, uint16_t lines, uint16_t statements, uint16_t comments);
void RecordSourceScope(int n, uint16_t scope, uint16_t line);

void GET_SOURCE_FILE_INFO(int n, std::string& name, uint16_t& line_count, uint16_t& statement_count,
                          std::string& scope_map, bool& from_unit);
void GET_SOURCE_FILE_STATS(int n, std::string& name, uint16_t& line_count, uint16_t& statement_count,
                           uint16_t& comment_count);
int ADD_SOURCE_FILE(const std::string& name, uint16_t line_count, uint16_t statement_count,
                    uint16_t comment_count, const std::string& scope_map);
void LINE_MAP_SIZES(std::string& text);
// The scope entries appended to the files' maps since LINE_MAP_SIZES gave
// `sizes` name symbols of an imported unit: each becomes the number the
// symbol has here.
void REBASE_LINE_MAPS(const std::string& sizes, const std::function<uint16_t(uint16_t)>& symbol_here);
void GET_SOURCE_TOTALS(int& file_count, uint32_t& running_lines, uint32_t& total_lines);

// Listing marks.
struct SOURCE_MARK {
  char kind = ' ';
  uint16_t number = 0;
  uint32_t line_record = 0;
};
void ResetMarks();
void PUSH_SOURCE_MARK(char kind, uint16_t number);
uint32_t CURRENT_LINE_RECORD();
void AdvanceLineRecord();
void SetLineRecord(uint32_t record);
void ClearLineMarks();
const std::string& LineMarksText();
const std::vector<SOURCE_MARK>& MarkStack();
void SetMarkStack(const std::vector<SOURCE_MARK>& marks);
// The number of the last #list/#nolist mark ('9') on the stack, -1 when
// there is none.
int LastListingMark();
void SetLinkBuild(bool link_build);

// Listing replay.
void RESET_LISTING_SOURCE();
bool LISTING_SOURCE_DONE();
// One replayed source line: its text, the file and line the listing files
// it under, whether it is listed (#list/#nolist) and its marks.
struct REPLAYED_LINE {
  std::string text;
  uint8_t file = 0;
  uint16_t line = 0;
  bool listed = true;
  std::string marks;
};
void READ_LISTING_SOURCE(REPLAYED_LINE& line);
// The same line as one text: the line, a blank, the file's letter ('A' for
// file 0), the line number in five columns, 'N' when it is not listed (else
// a blank), ':' and the marks.
void READ_LISTING_SOURCE_LINE(std::string& text);
void SKIP_SOURCE_LINES(uint32_t n);
// File and line of the line record `record`, found by a private replay that
// leaves the running compilation and the list-file replay alone.
void LocateReplayedLine(uint32_t record, std::string& file_name, uint16_t& line);

}  // namespace lusk
