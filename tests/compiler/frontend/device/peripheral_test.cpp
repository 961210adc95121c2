// Peripheral descriptors: the bit-group masks and the register, pin and
// size decoders on a part whose variant fields a test sets.
#include <gtest/gtest.h>

#include "device_test_support.h"
#include "frontend/kx_chips_periph.h"

using namespace lusk;
using namespace device_test;

namespace {

// The entry number of `text` in a descriptor list.
unsigned EntryNumber(const char* label, const std::string& text) {
  // Entries are numbered from 0 and separated by '|'. The last entry has no bar after it, so bar
  // is npos and substr takes the rest of the text; the comparison therefore comes before the npos
  // check. An unknown text throws, so a typing error can't select a wrong entry.
  const std::string& list = DESCRIPTOR_LIST(label);
  unsigned n = 0;
  for (size_t start = 0;; ++n) {
    const size_t bar = list.find('|', start);
    if (list.substr(start, bar - start) == text) return n;
    if (bar == std::string::npos) throw std::runtime_error(text);
    start = bar + 1;
  }
}

class Peripherals : public ::testing::Test {
 protected:
  // Stores list choices by their entry number and other fields by value, then compiles a #device
  // line so that the decoders see the changed record. Fields not named keep what an earlier Select
  // stored in the same copy.
  void Select(const std::vector<std::pair<const char*, std::string>>& entries,
              const std::vector<std::pair<const char*, uint32_t>>& fields = {}) {
    db_.ChangePart("PIC16F57", [&](kx::TChipRecord& chip) {
      for (const auto& [label, text] : entries) SetField(chip, label, EntryNumber(label, text));
      for (const auto& [label, value] : fields) SetField(chip, label, value);
    });
    // The path must be passed on, because Install without it names the built database and the
    // changes would not be read.
    Install(db_.path());
    Compile("#device PIC16F57\n");
  }
  DatabaseCopy db_;
};

}  // namespace

TEST(PeripheralLists, EntriesAndItems) {
  std::string text = "kept";
  VARIANT_TEXT(99, DESCRIPTOR_LIST("CCP Regs"), text);
  // An entry number past the list leaves the output text as it was.
  EXPECT_EQ(text, "kept");
  VARIANT_TEXT(1, DESCRIPTOR_LIST("CCP Regs"), text);
  EXPECT_EQ(text, "17,1D,97");
  // Input and output are the same string here, so the item must be taken out before the text is
  // overwritten. Items count from 0: item 2 of "17,1D,97" is 97.
  VARIANT_ITEM(2, text, text);
  EXPECT_EQ(text, "97");
  VARIANT_ITEM(5, "17,1D", text);
  EXPECT_EQ(text, "0");
  EXPECT_EQ(BIT_SPEC_MASK("n/a", "3S210", false), 0u);
  // The last letter of the layout stands for the lowest byte. C0:6-7 gives 0xC0 in byte 0 and C1:6
  // gives 0x40 in byte 1, together 0x40C0.
  EXPECT_EQ(BIT_SPEC_MASK("C1:6,C0:6-7", "3S210", false), 0x40C0u);
  // With true, the groups marked "~" are taken and the plain ones left out: bits 0-6 of C1 are
  // 0x7F in byte 1.
  EXPECT_EQ(BIT_SPEC_MASK("C0:6-7,~C1:0-6", "s201S", true), 0x7F00u);
  // "C0:6-71" keeps single-digit bits: no shift past the register's byte.
  EXPECT_EQ(BIT_SPEC_MASK("C0:6-71", "qps201S", false), uint64_t(0xC0) << 16);
  // Every entry of the bit-group lists decodes without touching foreign bytes.
  for (const char* label : {"Clock Select", "Pins Select"}) {
    const std::string& list = DESCRIPTOR_LIST(label);
    for (unsigned n = 0; n < 40; ++n) {
      std::string entry;
      VARIANT_TEXT(n, list, entry);
      // Seven layout letters fill 56 bits, so the top byte of the mask has to stay clear.
      EXPECT_EQ(BIT_SPEC_MASK(entry, "qps201S", false) >> 56, 0u) << entry;
    }
  }
}

TEST_F(Peripherals, AdcClockAndPinSelection) {
  Select({{"Clock Select", "C1:6,C0:6-7"}, {"Pins Select", "C0:6-7,S0:0-7,S1:0-7I"},
          {"ADC Regs", "1F,9F,9D,9E,1E"}},
         {{"Go/Done Bit", 2}, {"Result Format", 2}});
  std::string letters;
  bool flag = false;
  EXPECT_EQ(ADC_CLOCK_BITS(letters), 0x40C0u);
  // The letters name the bytes of the mask from high to low: 0x40 belongs to '1' and 0xC0 to '0'.
  EXPECT_EQ(letters, "10");
  EXPECT_EQ(ADC_PORT_BITS(letters, flag), 0xFFC0FFu);
  EXPECT_EQ(letters, "s0S");
  EXPECT_TRUE(flag);
  EXPECT_EQ(ADC_CONTROL0_REG(), 0x1F);
  EXPECT_EQ(ADC_CONTROL1_REG(), 0x9F);
  // The high result register is the fifth item of "ADC Regs", not the one after the control
  // registers.
  EXPECT_EQ(ADC_RESULT_HIGH_REG(), 0x1E);
  EXPECT_EQ(ADC_REGISTER('S'), 0x9D);  // no seventh item: the third
  EXPECT_EQ(ADC_REGISTER('q'), 0);
  EXPECT_EQ(ADC_GO_DONE_BIT(), 0x1F * 8 + 2);
  // The stored 2 selects bit 7 of the second control register, whereas the Go/Done field above
  // holds the bit number itself.
  EXPECT_EQ(ADC_RESULT_FORMAT_BIT(), 0x9F * 8 + 7);
}

TEST_F(Peripherals, SerialCaptureFlashAndReference) {
  Select({{"SSP Pins", "C6/D0,C7/D1"}, {"CCP Regs", "17,1D,97"}, {"Flash access", "F87-F88 8/64"},
          {"Voltage Ref", "9D w/OE,A2"}},
         {{"Xmit #1", 23}, {"Rcv #1", 24}});
  // A slash separates the pins of the two ports: in "C6/D0" the first port has C6 and the second
  // D0.
  EXPECT_EQ(SSP_PIN(1, 'C'), PIN_BIT_ADDRESS("C6"));
  EXPECT_EQ(SSP_PIN(2, 'C'), PIN_BIT_ADDRESS("D0"));
  EXPECT_EQ(SSP_PIN(2, 'O'), 0);  // items past the entry
  EXPECT_EQ(CCP_REGISTER(3), 0x97);
  EXPECT_EQ(CCP_REGISTER(4), 0);
  EXPECT_EQ(FLASH_WRITE_SIZE(), 8);
  EXPECT_EQ(FLASH_ERASE_SIZE(), 64);
  EXPECT_EQ(VREF_REGISTER(), 0x9D);
  EXPECT_EQ(UART_COUNT(), 1);
  EXPECT_EQ(UART_PIN(1, 'X'), PIN_CODE_ADDRESS(23));
  EXPECT_TRUE(IS_HARDWARE_UART_PINS(PIN_CODE_ADDRESS(23), PIN_CODE_ADDRESS(24)));
  // The order counts, transmit pin first, so the same two pins swapped are not the hardware UART.
  EXPECT_FALSE(IS_HARDWARE_UART_PINS(PIN_CODE_ADDRESS(24), PIN_CODE_ADDRESS(23)));
  // The second set has no slash, no sizes and no register address. Each decoder must then answer
  // 0, also for "87J11", which begins with digits that could be taken for an address.
  Select({{"SSP Pins", "C3,C4,C5,A5"}, {"Flash access", "PIC18 Read Only"}, {"Voltage Ref", "87J11"}});
  EXPECT_EQ(SSP_PIN(2, 'C'), 0);
  EXPECT_EQ(FLASH_WRITE_SIZE(), 0);
  EXPECT_EQ(FLASH_ERASE_SIZE(), 0);
  EXPECT_EQ(VREF_REGISTER(), 0);
  std::string text;
  DEVICE_VREF_TEXT(text);
  EXPECT_EQ(text, "87J11");
}

TEST_F(Peripherals, TimerRegisters) {
  // With nothing to change, the call still loads the part. Timers 0, 4 and 6 have addresses on the
  // unchanged record, while timer 1 gives 0.
  Select({});
  EXPECT_EQ(TIMER_REGISTER(0, 'L'), 1);
  EXPECT_EQ(TIMER_REGISTER(0, 'H'), 2);
  EXPECT_EQ(TIMER_REGISTER(4, 'P'), 0x416);
  EXPECT_EQ(TIMER_REGISTER(6, 'L'), 0x41C);
  EXPECT_EQ(TIMER_REGISTER(1, 'L'), 0);
}
