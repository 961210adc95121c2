// Digital I/O on parts of the 14-bit and PIC18 families, selected straight
// into the device model (the #device directive of this compiler takes
// 12-bit parts only): ports without shadows, direction registers written
// as registers, TRIS reaching only the ports up to C, and I2C pin code
// that leaves fixed I/O out.
#include "builtin_ops.h"
#include "builtins/kx_builtins_frame.h"
#include "builtins/kx_builtins_pins.h"
#include "frontend/kx_builtin_library.h"
#include "frontend/kx_builtin_table.h"
#include "frontend/kx_chips.h"
#include "func_test_support.h"

using namespace func_test;

namespace {

// A pin of the selected part: its port register x 8 + the bit.
uint16_t Pin(char port, int bit) { return uint16_t(PORT_REGISTER(port) * 8 + bit); }

class OtherFamilies : public FunctionTest {
 protected:
  void Select(const char* part) {
    ASSERT_TRUE(SELECT_DEVICE(part)) << part;
    InstallBuiltinLibrary();
    Builtins().REGISTER_MISC_BUILTINS(0);  // resets the library's state
    Builtins().REGISTER_IO_BUILTINS();
  }
  void TearDown() override {
    CLEAR_BUILTIN_REGISTRATIONS();
    device_test::Compile("#device PIC16F57\n");
    FunctionTest::TearDown();
  }
  template <typename Emit>
  std::string Code(Emit emit) {
    EXPR_RECORD r;
    EXPR_INIT(r);
    emit(r);
    return Ops(r);
  }
  // A built-in by name with constant arguments.
  std::string Call(const char* name, std::initializer_list<int32_t> values = {}) {
    std::vector<OPERAND_RECORD> arguments;
    for (int32_t v : values) arguments.push_back(OPERAND_CONST(v));
    return CallBuiltin(name, arguments);
  }
  static bool HasShadow(char letter) { return PORT_IO_STATE(letter).shadow_name != -1; }
};

// A mid-range part: ports without shadows; TRIS reaches A to C, the
// direction registers of the others are written as registers; port E
// without pin 7 keeps its upper direction bits.
TEST_F(OtherFamilies, MidRangePart) {
  Select("PIC16F877A");
  ASSERT_TRUE(IS_14BIT_OR_PIC18());
  ASSERT_TRUE(DEVICE_HAS_TRIS());
  EXPECT_EQ(TRIS_REGISTER('D'), 0x88);
  // No directive: standard I/O without direction code.
  EXPECT_EQ(Code([](EXPR_RECORD& r) { OUTPUT_HIGH_PIN(r, Pin('B', 0)); }), "BSF Addr(6.0):Byte\n");
  EXPECT_EQ(PORT_IO_STATE('B').mode, kIoStandardNoCode);
  EXPECT_EQ(Call("set_tris_b", {0x0F}), "MOVE W:Byte Const(15):Byte \nTRIS Const(6):Byte\n");
  EXPECT_EQ(Call("set_tris_d", {0x0F}), "MOVE W:Byte Const(15):Byte \nMOVWF Addr(136):Byte\n");
  EXPECT_EQ(Call("get_tris_d"), "MOVE W:Byte Addr(136):Byte \nNOP W:Byte  \n");
  EXPECT_EQ(Call("set_tris_e", {5}), "BSF Addr(137.0):Byte\nBCF Addr(137.1):Byte\nBSF Addr(137.2):Byte\n");
  for (char port : {'B', 'D', 'E'}) EXPECT_FALSE(HasShadow(port)) << port;
  // Fixed I/O: the fixed value through TRIS where TRIS reaches the port,
  // nothing for port D; nothing at all in I2C pin code.
  USE_IO_MODE_DIRECTIVE("B_OUTPUTS=48)", "FIXED_IO");
  USE_IO_MODE_DIRECTIVE("D_OUTPUTS=66)", "FIXED_IO");
  EXPECT_EQ(Code([](EXPR_RECORD& r) { OUTPUT_LOW_PIN(r, Pin('B', 0)); }),
            "MOVLW Const(254):Byte\nTRIS Const(6):Byte\nBCF Addr(6.0):Byte\n");
  EXPECT_EQ(Code([](EXPR_RECORD& r) { OUTPUT_LOW_PIN(r, Pin('D', 2)); }), "BCF Addr(8.2):Byte\n");
  I2C_PIN_MODE() = 1;
  EXPECT_EQ(Code([](EXPR_RECORD& r) { OUTPUT_LOW_PIN(r, Pin('B', 0)); }), "BCF Addr(6.0):Byte\n");
  I2C_PIN_MODE() = 0;
  // standard_io(ALL): no port gets a shadow without the port C erratum.
  USE_IO_MODE_DIRECTIVE("ALL)", "STANDARD_IO");
  EXPECT_EQ(Code([](EXPR_RECORD& r) { OUTPUT_HIGH_PIN(r, Pin('C', 3)); }), "BSF Addr(7.3):Byte\n");
  EXPECT_FALSE(HasShadow('C'));
}

// A PIC18 part: no TRIS instruction; direction registers at their own
// addresses, written and read back as registers, for ports B and C too;
// pins without direction code in standard I/O, and in fixed I/O, where
// only the TRIS instruction would load the fixed value.
TEST_F(OtherFamilies, Pic18Part) {
  Select("PIC18F452");
  ASSERT_TRUE(IS_14BIT_OR_PIC18());
  EXPECT_FALSE(DEVICE_HAS_TRIS());
  EXPECT_EQ(Call("set_tris_b", {0x0F}), "MOVE W:Byte Const(15):Byte \nMOVWF Addr(3987):Byte\n");
  USE_IO_MODE_DIRECTIVE("C_OUTPUTS=31760)", "FIXED_IO");  // pin C0
  EXPECT_EQ(Code([](EXPR_RECORD& r) { OUTPUT_LOW_PIN(r, Pin('C', 0)); }), "BCF Addr(3970.0):Byte\n");
  EXPECT_EQ(PORT_IO_STATE('C').mode, kIoFixed);
  const uint16_t portb = PORT_REGISTER('B');
  EXPECT_EQ(portb, 0xF81);
  EXPECT_EQ(Code([&](EXPR_RECORD& r) { OUTPUT_HIGH_PIN(r, Pin('B', 0)); }), "BSF Addr(3969.0):Byte\n");
  EXPECT_EQ(Call("set_tris_d", {0}), "MOVE W:Byte Const(0):Byte \nMOVWF Addr(3989):Byte\n");
  EXPECT_EQ(Call("get_tris_c"), "MOVE W:Byte Addr(3988):Byte \nNOP W:Byte  \n");
  EXPECT_FALSE(HasShadow('C'));
}

// The pull-up switch on the parts whose database entry names the port: the
// enable bit (active low) of OPTION_REG on the 14-bit core, of INTCON2 on
// PIC18; a refusal for a port the entry does not name.
TEST_F(OtherFamilies, PullupsOfTheFamilies) {
  Select("PIC16F877A");
  EXPECT_EQ(Call("port_b_pullups", {1}), "BCF Addr(129.7):Byte\nNOP W:Byte  \n");
  EXPECT_EQ(Call("port_b_pullups", {0}), "BSF Addr(129.7):Byte\nNOP W:Byte  \n");
  EXPECT_THROW(Call("port_a_pullups", {1}), lusk::Ecerror);
  CLEAR_BUILTIN_REGISTRATIONS();
  Select("PIC18F452");
  EXPECT_EQ(Call("port_b_pullups", {1}), "BCF Addr(4081.7):Byte\nNOP W:Byte  \n");
  CLEAR_BUILTIN_REGISTRATIONS();
  Select("PIC12F675");
  EXPECT_EQ(Call("port_a_pullups", {1}), "BCF Addr(129.7):Byte\nNOP W:Byte  \n");
  EXPECT_THROW(Call("port_b_pullups", {1}), lusk::Ecerror);
}

// On the 12-bit core nothing is a direction register: TRIS only.
TEST_F(OtherFamilies, TwelveBitPartsHaveNoDirectionRegisters) {
  Select("PIC16F59");
  for (char port : {'A', 'B', 'C', 'D', 'E'}) EXPECT_EQ(TRIS_REGISTER(port), 0) << port;
  EXPECT_TRUE(Call("set_tris_e", {0x0F}).starts_with("MOVE W:Byte Const(15):Byte \nTRIS Const(9):Byte\n"));
}

}  // namespace
