#pragma once
// What a verification found, by memory kind, as the report text the host
// reads; and the program breakpoints of one chip with the code each
// replaced.
#include <cstdint>
#include <string>
#include <vector>

#include "kx_chipr.h"

namespace icd {

struct TRecordedProblem {
  uint32_t Address = 0;
  uint8_t Kind = 0;  // 0 data byte, 1 program byte, 2 program word, 3 configuration byte
  uint32_t ReadValue = 0;
  uint32_t ExpectedValue = 0;
};

class TVerificationResults {
 public:
  void AddProblem(uint32_t address, uint32_t expected, uint8_t kind, uint32_t read);
  void ClearProblems();
  void SetChipRecord(const kx::TDeviceFileRecord& record) { chip_ = kx::TChipRecord(record); }
  bool HasDataProblems() const { return !lists_[0].empty(); }
  bool HasProgramProblems() const { return !lists_[1].empty() || !lists_[2].empty(); }
  const std::vector<TRecordedProblem>& Problems(uint8_t kind) const { return lists_[kind]; }
  std::string ReportText() const;
  static std::string FormatProblemLine(const TRecordedProblem& problem);

 private:
  std::vector<TRecordedProblem> lists_[4];
  kx::TChipRecord chip_;
};

TVerificationResults& VerificationResultsInstance();

struct TBreakPoint {
  uint32_t Address = 0;
  uint8_t breakMode = 0;
  std::string savedCode;
};

class TBreakPointList {
 public:
  bool Add(uint32_t address);
  bool Remove(uint32_t address);
  void Clear() { items_.clear(); }
  size_t Count() const { return items_.size(); }
  TBreakPoint& Item(size_t index) { return items_.at(index); }
  // The first breakpoint at `address`; none when it is not listed.
  TBreakPoint* Find(uint32_t address);
  uint8_t breakMode = 0;

 private:
  std::vector<TBreakPoint> items_;
};

// ---- configuration words from a part's fuse table ----
unsigned ConfigWordCount(const kx::TChipRecord& chip);
// Two bytes per word, low first: 1-bits where the bits are not reserved.
std::string ConfigUsedBitsImage(const kx::TChipRecord& chip);
// " " + name for every fuse setting that `value` holds in word `word`.
std::string DescribeConfigWord(const kx::TChipRecord& chip, unsigned word, uint16_t value);
bool FindReservedFuseValue(const kx::TChipRecord& chip, uint16_t& value);
// The bits of the RESERVED setting and their fixed values.
bool FindReservedFuseBits(const kx::TChipRecord& chip, uint16_t& mask, uint16_t& value);
bool FindNoDebugFuseValue(const kx::TChipRecord& chip, uint16_t& value);

}  // namespace icd
