#include "pic12_random_program.h"

#include <algorithm>

#include "pic12_words.h"

namespace pic12 {

using namespace op;

RandomProgram::RandomProgram(const Part& part, uint32_t seed, bool crossPages, int items)
    : part_(part), rng_(seed), pages_(crossPages ? part.Pages() : 1) {
  counter_ = part.firstGpr <= 0x0F ? 0x0F : 0x1F;
  for (uint8_t g : part.Gprs()) {
    if ((g & 0x1F) != counter_) fsrTargets_.push_back(g);
  }
  for (int p = 0; p < pages_; ++p) pageCursor_.push_back(static_cast<uint32_t>(p * 512));

  // Subroutines first: near ones (one calls another, two levels deep) at the
  // start of page 0 behind the jump to the main code, far ones in other pages.
  at_ = 1;
  nearSubs_.push_back(NearSub(false));
  nearSubs_.push_back(NearSub(true));
  pageCursor_[0] = at_;
  for (int p = 1; p < pages_; ++p) farSubs_.push_back(FarSub(p));
  at_ = pageCursor_[0];
  words[0] = GOTO(at_);

  // Random start values in some registers of every bank, through INDF.
  for (int i = part.programWords / 64; i > 0; --i) {
    SetFsr();
    Put(at_, MOVLW(Random(256)));
    Put(at_, MOVWF(INDF));
  }
  Put(at_, MOVLW(Random(256)));
  // Leave room for the longest item and the end below the reset word.
  const uint32_t limit = static_cast<uint32_t>(std::min(part.programWords, 512) - 24);
  for (int i = 0; i < items && at_ < limit; ++i) Item();
  done = static_cast<uint16_t>(at_);
  Put(at_, GOTO(done));
}

// A register operand for a straight instruction: a general-purpose register
// (bank by FSR), INDF, or a special register that may only be read.
int RandomProgram::FileOperand(bool& readOnly) {
  readOnly = false;
  const int pick = Random(100);
  if (pick < 12) return INDF;
  if (pick < 20) {
    readOnly = true;
    return Chance(50) ? FSR : PCL;
  }
  for (;;) {
    const int f = part_.firstGpr + Random(0x20 - part_.firstGpr);
    if (f != counter_) return f;
  }
}

uint16_t RandomProgram::StraightOp() {
  static constexpr uint16_t kFileOps[] = {0x080, 0x0C0, 0x100, 0x140, 0x180, 0x1C0,
                                          0x200, 0x240, 0x280, 0x300, 0x340, 0x380};
  bool readOnly = false;
  const int kind = Random(100);
  if (kind < 55) {
    const int f = FileOperand(readOnly);
    return File(kFileOps[Random(12)], f, readOnly ? W : static_cast<uint16_t>(Random(2)));
  }
  if (kind < 63) {
    const int f = FileOperand(readOnly);
    if (readOnly) return MOVF(f, W);
    return Chance(60) ? MOVWF(f) : CLRF(f);
  }
  if (kind < 78) {
    static constexpr uint16_t kLiteralOps[] = {0xC00, 0xD00, 0xE00, 0xF00};
    return Lit(kLiteralOps[Random(4)], Random(256));
  }
  if (kind < 90) {
    const bool status = Chance(30);
    int f = status ? STATUS : FileOperand(readOnly);
    if (readOnly) f = INDF;
    return Bit(Chance(50) ? 0x400 : 0x500, f, status ? Random(3) : Random(8));
  }
  switch (Random(5)) {
    case 0: return CLRW();
    case 1: return NOP();
    case 2: return CLRWDT();
    case 3: return OPTION();
    default: return TRIS(6);
  }
}

void RandomProgram::SetFsr() {
  int target = fsrTargets_[Random(static_cast<int>(fsrTargets_.size()))];
  target |= Random(256) & ~(part_.RamSize() - 1) & 0xFF;  // bits FSR ignores
  Put(at_, MOVLW(target));
  Put(at_, MOVWF(FSR));
}

void RandomProgram::PageBits(int page) {
  if (pages_ < 2) return;
  Put(at_, (page & 1) ? BSF(STATUS, PA0) : BCF(STATUS, PA0));
  if (pages_ > 2) Put(at_, (page & 2) ? BSF(STATUS, PA1) : BCF(STATUS, PA1));
}

uint16_t RandomProgram::NearSub(bool nested) {
  const uint16_t start = static_cast<uint16_t>(at_);
  for (int i = Random(4); i > 0; --i) Put(at_, StraightOp());
  if (nested) Put(at_, CALL(nearSubs_[0]));
  for (int i = Random(3); i > 0; --i) Put(at_, StraightOp());
  Put(at_, RETLW(Random(256)));
  return start;
}

uint16_t RandomProgram::FarSub(int page) {
  uint32_t& cursor = pageCursor_[page];
  const uint16_t start = static_cast<uint16_t>(cursor);
  for (int i = 1 + Random(4); i > 0; --i) Put(cursor, StraightOp());
  Put(cursor, RETLW(Random(256)));
  return start;
}

void RandomProgram::Item() {
  const int kind = Random(100);
  if (kind < 40) {
    Put(at_, StraightOp());
  } else if (kind < 50) {  // a skip over one instruction
    static constexpr uint16_t kSkips[] = {0x600, 0x700};
    bool readOnly = false;
    if (Chance(50)) {
      const bool status = Chance(40);
      const int f = status ? STATUS : FileOperand(readOnly);
      Put(at_, Bit(kSkips[Random(2)], f, status ? Random(3) : Random(8)));
    } else {
      int f = FileOperand(readOnly);
      Put(at_, readOnly ? DECFSZ(f, W) : File(Chance(50) ? 0x2C0 : 0x3C0, f, static_cast<uint16_t>(Random(2))));
    }
    Put(at_, StraightOp());
  } else if (kind < 56) {
    SetFsr();
    if (Chance(50)) Put(at_, StraightOp());
  } else if (kind < 62) {  // a forward jump over a few instructions
    const int skipped = Random(4);
    Put(at_, GOTO(at_ + 1 + skipped));
    for (int i = 0; i < skipped; ++i) Put(at_, StraightOp());
  } else if (kind < 70) {
    Put(at_, CALL(nearSubs_[Random(2)]));
  } else if (kind < 76) {  // a counted loop
    Put(at_, MOVLW(1 + Random(4)));
    Put(at_, MOVWF(counter_));
    const uint32_t loop = at_;
    for (int i = 1 + Random(3); i > 0; --i) Put(at_, StraightOp());
    Put(at_, DECFSZ(counter_, F));
    Put(at_, GOTO(loop));
  } else if (kind < 84) {  // a computed jump through a table of four jumps
    if (at_ + 6 > 0xFF) return Item();  // the table must not cross offset 0xFF
    bool readOnly = false;
    Put(at_, MOVF(FileOperand(readOnly), W));
    Put(at_, ANDLW(3));
    Put(at_, ADDWF(PCL, F));
    const uint32_t table = at_;
    at_ += 4;
    for (int i = 0; i < 4; ++i) {
      words[table + i] = GOTO(at_);
      Put(at_, StraightOp());
    }
  } else if (pages_ > 1 && kind < 92) {  // a trip into another page and back
    const int page = 1 + Random(pages_ - 1);
    uint32_t& cursor = pageCursor_[page];
    PageBits(page);
    Put(at_, GOTO(cursor));
    for (int i = 1 + Random(3); i > 0; --i) Put(cursor, StraightOp());
    const uint32_t saved = at_;
    std::swap(at_, cursor);
    PageBits(0);
    std::swap(at_, cursor);
    Put(cursor, GOTO(saved));
  } else if (pages_ > 1) {  // a call into another page
    const int page = 1 + Random(pages_ - 1);
    PageBits(page);
    Put(at_, CALL(farSubs_[page - 1]));
    PageBits(0);
  } else {
    Put(at_, StraightOp());
  }
}

}  // namespace pic12
