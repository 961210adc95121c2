// The comparator, watchdog and converter set-ups that no 12-bit part has,
// and the port C erratum and slew control, on stub devices: a mid-range or PIC18 record of the built database given
// the comparator type, watchdog control register, channel layout or device
// id under test. The ops must be the register writes and direction changes
// the data sheets' register layouts call for.
#include <regex>

#include "builtin_ops.h"
#include "builtins/kx_builtins_frame.h"
#include "frontend/kx_builtin_library.h"
#include "frontend/kx_chips.h"
#include "func_test_support.h"

using namespace func_test;

namespace {

using Fields = std::vector<std::pair<const char*, uint32_t>>;

class StubDevice : public FunctionTest {
 protected:
  // `part`'s record with the fields changed, selected, its built-ins registered.
  void Select(const char* part, const Fields& fields) {
    db_.ChangePart(part, [&](kx::TChipRecord& chip) {
      for (const auto& [label, value] : fields) device_test::SetField(chip, label, value);
    });
    ASSERT_TRUE(SELECT_DEVICE(part)) << part;
    InstallBuiltinLibrary();
    Builtins().REGISTER_MISC_BUILTINS(0);  // resets the library's state
    Builtins().REGISTER_IO_BUILTINS();
    Builtins().REGISTER_TIMER_ADC_BUILTINS();
  }
  void TearDown() override {
    CLEAR_BUILTIN_REGISTRATIONS();
    device_test::Compile("#device PIC16F57\n");
    FunctionTest::TearDown();
  }
  static std::string Call(const char* name, std::initializer_list<int32_t> values) {
    std::vector<OPERAND_RECORD> arguments;
    for (int32_t v : values) arguments.push_back(OPERAND_CONST(v));
    return CallBuiltin(name, arguments);
  }
  // The refusal of a call: its raise code and detail.
  static std::string Refusal(const char* name, std::vector<OPERAND_RECORD> arguments) {
    try {
      CallBuiltin(name, arguments);
    } catch (const Ecerror& e) {
      return std::to_string(e.raise_code) + " " + e.what();
    }
    return "accepted";
  }
  static OPERAND_RECORD Variable() { return OPERAND_ADDR_TYPED(0x20, TC_BYTE); }

  device_test::DatabaseCopy db_;
};

}  // namespace

// A shadow's symbol number left out: "Var(34.2)" reads "Var(shadow.2)".
std::string Shadows(const std::string& ops) { return std::regex_replace(ops, std::regex(R"(Var\(\d+)"), "Var(shadow"); }

struct ComparatorCase {
  const char* part;
  uint32_t type;
  int32_t value;
  const char* ops;
};

class StubComparator : public StubDevice, public testing::WithParamInterface<ComparatorCase> {};

// Each type's registers take their bytes of the value (b0 the lowest);
// the pins the value makes outputs or inputs change direction through the
// port's shadow on a part of the 12-bit core (pins the part lacks are left
// alone); the value 0 changes no direction.
TEST_P(StubComparator, WritesItsRegistersAndPins) {
  const ComparatorCase& c = GetParam();
  Select(c.part, {{"Comparator", c.type}});
  EXPECT_EQ(Shadows(Call("setup_comparator", {c.value})), c.ops);
}

INSTANTIATE_TEST_SUITE_P(
    Types, StubComparator,
    testing::Values(
        // 281, 282, 414, 283 := b0, b1, b2, b3
        ComparatorCase{"PIC16F57", 14, 0x11223344,
                       "MOVE Addr(281):Byte Const(68):Byte \nMOVE Addr(282):Byte Const(51):Byte \n"
                       "MOVE Addr(414):Byte Const(34):Byte \nMOVE Addr(283):Byte Const(17):Byte \nNOP W:Byte  \n"},
        // 26 := b0, 27 := b1, 28 := b2 AND 0x1F, 154 := b2 AND 0xC0, 153 := b3; out(42) by b0 bit 5, out(60)
        // by b1 bit 5
        ComparatorCase{"PIC16F57", 17, 0x12C32524,
                       "MOVE Addr(26):Byte Const(36):Byte \nMOVE Addr(27):Byte Const(37):Byte \n"
                       "MOVE Addr(28):Byte Const(3):Byte \nMOVE Addr(154):Byte Const(192):Byte \n"
                       "MOVE Addr(153):Byte Const(18):Byte \nBCF Var(shadow.2):Byte\nMOVF Var(shadow):Byte\n"
                       "TRIS Const(5):Byte\nBCF Var(shadow.4):Byte\nMOVF Var(shadow):Byte\nTRIS Const(7):Byte\n"
                       "NOP W:Byte  \n"},
        ComparatorCase{"PIC16F57", 17, 0,
                       "MOVE Addr(26):Byte Const(0):Byte \nMOVE Addr(27):Byte Const(0):Byte \n"
                       "MOVE Addr(28):Byte Const(0):Byte \nMOVE Addr(154):Byte Const(0):Byte \n"
                       "MOVE Addr(153):Byte Const(0):Byte \nNOP W:Byte  \n"},
        // 263, 264, 265 := b0, b1, b3; in(40 + i) by b2 bit i, in(48 + i) by b2 bit 4 + i (out(44), out(45):
        // no such pins on this part)
        ComparatorCase{"PIC16F57", 18, 0x07212020,
                       "MOVE Addr(263):Byte Const(32):Byte \nMOVE Addr(264):Byte Const(32):Byte \n"
                       "MOVE Addr(265):Byte Const(7):Byte \nBSF Var(shadow.0):Byte\nMOVF Var(shadow):Byte\n"
                       "TRIS Const(5):Byte\nBSF Var(shadow.1):Byte\nMOVF Var(shadow):Byte\nTRIS Const(6):Byte\n"
                       "NOP W:Byte  \n"},
        // 26 := b0, 28 := b2; out(42) by b0 bit 5
        ComparatorCase{"PIC16F57", 19, 0x00050021,
                       "MOVE Addr(26):Byte Const(33):Byte \nMOVE Addr(28):Byte Const(5):Byte \n"
                       "BCF Var(shadow.2):Byte\nMOVF Var(shadow):Byte\nTRIS Const(5):Byte\nNOP W:Byte  \n"},
        // 3961 bit 5 by b0 bit 6, bit 4 by b1 bit 6, 3963 := b1, 3962 := b0; port B's directions from b2 (set)
        // and b3 (kept), unless the value is 1028 or 0
        ComparatorCase{"PIC16F57", 20, 0x0F104050,
                       "BSF Addr(3961.5):Byte\nBSF Addr(3961.4):Byte\nMOVE Addr(3963):Byte Const(64):Byte \n"
                       "MOVE Addr(3962):Byte Const(80):Byte \nMOVE W:Byte Var(shadow):Byte \nIORLW Const(16):Byte\n"
                       "ANDLW Const(15):Byte\nMOVE Var(shadow):Byte W:Byte \nTRIS Const(6):Byte\nNOP W:Byte  \n"},
        ComparatorCase{"PIC16F57", 20, 1028,
                       "BCF Addr(3961.5):Byte\nBCF Addr(3961.4):Byte\nMOVE Addr(3963):Byte Const(4):Byte \n"
                       "MOVE Addr(3962):Byte Const(4):Byte \nNOP W:Byte  \n"},
        // 4050 := b0, 4049 := b1 (out(82), out(81): port F, which this part lacks)
        ComparatorCase{"PIC18F452", 21, 0x4244,
                       "MOVE Addr(4050):Byte Const(68):Byte \nMOVE Addr(4049):Byte Const(66):Byte \n"
                       "NOP W:Byte  \n"}));

// The types whose registers take a constant's bytes refuse a variable.
TEST_F(StubDevice, ComparatorTypesThatNeedAConstant) {
  for (uint32_t type : {14u, 17u, 19u}) {
    Select("PIC16F57", {{"Comparator", type}});
    EXPECT_EQ(Refusal("setup_comparator", {Variable()}), "21 ") << type;
  }
}

// A watchdog control register (at 0x105): 0 and 0x4000 switch the
// watchdog off and on; a value with 64 in b1 gives the register 9 and its
// b0 to OPTION; otherwise the register takes b1 (9 when 0), and b0, when
// not 0, goes to OPTION, the prescaler handed over with TMR0 cleared and
// the watchdog cleared on the way (a rate of 8 meaning none).
TEST_F(StubDevice, WatchdogControlRegister) {
  Select("PIC16F57", {{"WDT Control", 2}});
  const std::string hand_over =
      "CLRF Addr(1):Byte\nMOVLW Const(15):Byte\nOPTION \nCLRWDT \nMOVF Addr(4097):Byte\nOPTION \nNOP W:Byte  \n";
  EXPECT_EQ(Call("setup_wdt", {0}), "BCF Addr(261.0):Byte\nNOP W:Byte  \n");
  EXPECT_EQ(Call("setup_wdt", {0x4000}), "BSF Addr(261.0):Byte\nNOP W:Byte  \n");
  EXPECT_EQ(Call("setup_wdt", {0x400F}),
            "MOVE Addr(261):Byte Const(9):Byte \nMOVE Addr(4097):Byte Const(15):Byte \n" + hand_over);
  EXPECT_EQ(Call("setup_wdt", {0x0A00}), "MOVE Addr(261):Byte Const(10):Byte \nNOP W:Byte  \n");
  EXPECT_EQ(Call("setup_wdt", {0x0008}),
            "MOVE Addr(261):Byte Const(9):Byte \nMOVE Addr(4097):Byte Const(0):Byte \n" + hand_over);
  // The other registers: 0x97 and 0xFC0.
  Select("PIC16F57", {{"WDT Control", 3}});
  EXPECT_EQ(Call("setup_wdt", {0x4000}), "BSF Addr(151.0):Byte\nNOP W:Byte  \n");
  Select("PIC16F57", {{"WDT Control", 4}});
  EXPECT_EQ(Call("setup_wdt", {0}), "BCF Addr(4032.0):Byte\nNOP W:Byte  \n");
}

// Grouped channels (register G, 0xF99, and the first converter register,
// here 0xFC2): one channel writes both; several, each of its group, are
// ORed into G after each; a channel outside the table, one out of its
// group or a variable is refused.
TEST_F(StubDevice, GroupedChannels) {
  Select("PIC18F452", {{"Channel LSB", 5}, {"ADC Regs", 2}, {"ADC Channels", 9}, {"Go/Done Bit", 2}});
  EXPECT_EQ(Call("set_adc_channel", {0, 5}),
            "MOVE Addr(3993):Byte Const(0):Byte \nMOVE Addr(3993):Byte Const(16):Byte \nNOP W:Byte  \n");
  EXPECT_EQ(Call("set_adc_channel", {6}),
            "MOVE Addr(3993):Byte Const(4):Byte \nMOVE Addr(4034):Byte Const(9):Byte \nNOP W:Byte  \n");
  EXPECT_EQ(Call("set_adc_channel", {0, 5, 2, 7}),
            "MOVE Addr(3993):Byte Const(0):Byte \nMOVE Addr(3993):Byte Const(16):Byte \n"
            "MOVE Addr(3993):Byte Const(16):Byte \nMOVE Addr(3993):Byte Const(80):Byte \nNOP W:Byte  \n");
  EXPECT_EQ(Refusal("set_adc_channel", {OPERAND_CONST(9)}), "95 Invalid channel \"9\"");
  EXPECT_EQ(Refusal("set_adc_channel", {OPERAND_CONST(1), OPERAND_CONST(0)}), "95 Channel 1 not in group A");
  EXPECT_EQ(Refusal("set_adc_channel", {Variable()}), "21 ");
}

// The converter of device 14000, in register 159 without a GO/DONE bit:
// the port selection in its high nibble, the set-up in its low one, a
// variable taken as it is; READ_ADC gives only the word result.
TEST_F(StubDevice, Device14000) {
  Select("PIC16F877A", {{"C Device ID", 14000}, {"Go/Done Bit", 0}});
  EXPECT_EQ(Call("setup_adc_ports", {5}),
            "MOVF Addr(159):Byte\nANDLW Const(240):Byte\nIORLW Const(5):Byte\nMOVWF Addr(159):Byte\nNOP W:Byte  \n");
  EXPECT_EQ(CallBuiltin("setup_adc_ports", {Variable()}),
            "MOVF Addr(159):Byte\nANDLW Const(240):Byte\nIORWF Addr(32):Byte\nMOVWF Addr(159):Byte\nNOP W:Byte  \n");
  EXPECT_EQ(Call("setup_adc", {0x40}),
            "MOVF Addr(159):Byte\nANDLW Const(15):Byte\nIORLW Const(64):Byte\nMOVWF Addr(159):Byte\nNOP W:Byte  \n");
  EXPECT_EQ(Call("read_adc", {}), "NOP W:Word  \n");
}

// The port C erratum (erratum 1) on a mid-range stub: port C alone goes
// through a TRIS shadow in standard I/O, reloaded with TRIS, and
// GET_TRIS_C reads the shadow; without the erratum the direction register
// is read.
TEST_F(StubDevice, PortCErratum) {
  Select("PIC16F877A", {});
  EXPECT_EQ(Call("get_tris_c", {}), "MOVE W:Byte Addr(135):Byte \nNOP W:Byte  \n");
  db_.ChangePart("PIC16F877A", [](kx::TChipRecord& chip) { chip.SetBit(kx::chip::kErrata, 1, true); });
  Select("PIC16F877A", {});
  ASSERT_TRUE(DEVICE_HAS_ERRATUM(1));
  EXPECT_EQ(Shadows(Call("set_tris_c", {0x0F})),
            "MOVE W:Byte Const(15):Byte \nTRIS Const(7):Byte\nMOVE Var(shadow):Byte W:Byte \n");
  EXPECT_EQ(Shadows(Call("get_tris_c", {})), "MOVE W:Byte Var(shadow):Byte \nNOP W:Byte  \n");
  EXPECT_EQ(Call("get_tris_b", {}), "MOVE W:Byte Addr(134):Byte \nNOP W:Byte  \n");
}

// Slew control on a PIC18 stub: SET_SLOW_SLEW_x sets (flag above 0) or
// clears bit x of register 3960 for the ports the part has; without the
// field the built-ins are not there.
TEST_F(StubDevice, SlewControl) {
  Select("PIC18F452", {});
  EXPECT_EQ(Call("set_slow_slew_b", {1}), "not registered");
  Select("PIC18F452", {{"Slew Control", 1}});
  EXPECT_EQ(Call("set_slow_slew_b", {1}), "BIT OR Addr(3960):Byte Addr(3960):Byte Const(2):Byte\n");
  EXPECT_EQ(Call("set_slow_slew_e", {0}), "BIT AND Addr(3960):Byte Addr(3960):Byte Const(239):Byte\n");
}
