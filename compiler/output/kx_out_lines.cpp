/*
 * Turns each write of the listing pass into line records and holds them in one store for the whole
 * process. A builder gathers its records privately until Publish replaces the store's content and
 * rewinds it. NEXT_LINE_RECORD then hands them out once, in order, and empties the store when read
 * past the end.
 */
#include "output/kx_out_lines.h"

#include "backend/kx_prc_images.h"
#include "frontend/kx_read_diag.h"

namespace lusk {

namespace {

struct Store {
  std::vector<LINE_RECORD> records;
  size_t next = 0;
};
Store& Lines() {
  static Store store;
  return store;
}

uint16_t MarkNumber(char kind, uint32_t number) {
  // The number in a brace mark is a label's; the record gets that label's program address instead.
  if (kind != '{' && kind != '}') return uint16_t(number);
  return uint16_t(LABEL_PROGRAM_ADDRESS(uint16_t(number)).address);
}

}  // namespace

LineRecordBuilder::LineRecordBuilder(uint32_t header_lines) : list_line_(header_lines + 1) {}

void LineRecordBuilder::Write(LINE_RECORD record) {
  record.list_line = list_line_;
  if (record.code) record.after_gap = last_was_gap_or_source_ ? 1 : 0;
  last_was_gap_or_source_ = record.code == 0;
  size_t at = 0;
  bool any = false;
  // A mark is one character and the digits after it: "D12L7" makes two records, D with 12 and L
  // with 7, on the same list line.
  while (at < marks_.size()) {
    const char kind = marks_[at++];
    uint32_t number = 0;
    while (at < marks_.size() && marks_[at] >= '0' && marks_[at] <= '9') number = number * 10 + uint32_t(marks_[at++] - '0');
    record.mark_kind = kind;
    record.mark_number = MarkNumber(kind, number);
    records_.push_back(record);
    any = true;
  }
  if (!any) {
    record.mark_kind = ' ';
    record.mark_number = 0;
    records_.push_back(record);
  }
  marks_.clear();
  if (record.listed) ++list_line_;
}

void LineRecordBuilder::Publish() {
  Lines().records = std::move(records_);
  Lines().next = 0;
}

bool NEXT_LINE_RECORD(LINE_RECORD& record) {
  Store& s = Lines();
  if (s.next >= s.records.size()) {
    DELETE_LINE_RECORD_FILE();
    record = LINE_RECORD{};
    record.mark_kind = 'E';
    return false;
  }
  record = s.records[s.next++];
  return true;
}

void DELETE_LINE_RECORD_FILE() {
  Lines().records.clear();
  Lines().records.shrink_to_fit();
  Lines().next = 0;
}

}  // namespace lusk
