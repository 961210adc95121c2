#pragma once
// Source-line records: for every program word and every listed source
// line, the line of the list file and of the source it stands on, with the
// source-line marks (declarations, labels, file changes) that belong to
// it. The listing pass makes them as it lays out the list file, so they
// follow its lines; they stay in memory until the debug-file writers have
// read them.
#include <cstdint>
#include <string>
#include <vector>

namespace lusk {

struct LINE_RECORD {
  uint32_t address = 0;
  uint32_t list_line = 0;
  uint8_t file = 0;
  uint16_t line = 0;
  uint8_t code = 0;       // 1 program word, 0 source line or gap
  uint8_t listed = 0;
  uint8_t after_gap = 0;  // first program word after a gap or a source line
  uint8_t fourth = 0;
  char mark_kind = ' ';
  uint16_t mark_number = 0;
};

// Collects the records while the listing pass runs.
class LineRecordBuilder {
 public:
  explicit LineRecordBuilder(uint32_t header_lines);
  // The marks of the source line just read; the next write carries them.
  void SetMarks(const std::string& marks_text) { marks_ = marks_text; }
  // One write: a record per pending mark (or one without a mark); the
  // list line moves on when the write is listed.
  void Write(LINE_RECORD record);
  // A list line that has no record (a gap line after the source).
  void SkipListLine() { ++list_line_; }
  // The records go to the store NEXT_LINE_RECORD reads.
  void Publish();

 private:
  std::vector<LINE_RECORD> records_;
  std::string marks_;
  uint32_t list_line_;
  bool last_was_gap_or_source_ = false;
};

// The next record; false at the end (the mark kind then "E") and the
// records are gone.
bool NEXT_LINE_RECORD(LINE_RECORD& record);
// Drops the records (a compile that ends early, or a new compile).
void DELETE_LINE_RECORD_FILE();

}  // namespace lusk
