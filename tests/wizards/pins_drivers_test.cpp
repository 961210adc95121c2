// The I/O pin table and the driver list.
#include <gtest/gtest.h>

#include "scripted_dialogs.h"
#include "teskwiz_pins.h"
#include "twiz_drivers.h"

namespace {

using wiz::PinTable;

// Each set bit of a mask adds one pin of that port: six on A, eight each on B, C and D, and three
// on E, 33 rows in all. Rows stay in this order, so row 6 is B0, the first after A's six.
PinTable Pins877() {
  PinTable t;
  t.AddPortPins('A', 0x3F);
  t.AddPortPins('B', 0xFF);
  t.AddPortPins('C', 0xFF);
  t.AddPortPins('D', 0xFF);
  t.AddPortPins('E', 0x07);
  return t;
}

TEST(PinTable, NamesMarksAndDefines) {
  PinTable t = Pins877();
  ASSERT_EQ(t.Rows().size(), 33u);
  EXPECT_EQ(t.Rows()[6].name, "B0");
  t.AddPinName("C4", "I2C_SDA", 0);
  t.AddPinName("C3", "I2C_SCL", 0);
  t.MarkPinUse("C2", "CCP1", 1);
  t.MarkPinUse("C2", "CCP1", 1);
  t.MarkPinUse("C1", "", 1);
  // No port Z was added, so this mark must be ignored without adding a row or failing.
  t.MarkPinUse("Z9", "x", 1);
  t.Rows()[size_t(t.Find("B0"))].identifiers = "PIN_B0,LED";
  // None of these may become a #define: B1's own pin name, a use in parentheses, a quoted text or
  // another PIN_ name. B1 is therefore absent from section 1 below.
  t.Rows()[size_t(t.Find("B1"))].identifiers = "PIN_B1,(LED),\"quoted\",PIN_B7";
  EXPECT_EQ(t.Rows()[size_t(t.Find("C2"))].identifiers, "PIN_C2,(CCP1)") << "a mark is added once";
  EXPECT_EQ(t.Rows()[size_t(t.Find("C1"))].identifiers, "PIN_C1") << "an empty use marks nothing";
  // The defines come out in row order, so C3 precedes C4 although C4 was named first.
  EXPECT_EQ(t.GenerateSection(1, false),
            "#define LED   PIN_B0\r\n#define I2C_SCL   PIN_C3\r\n#define I2C_SDA   PIN_C4\r\n");
  EXPECT_EQ(t.GenerateSection(3, true), "   port_b_pullups(TRUE);\r\n");
  EXPECT_EQ(t.GenerateSection(3, false), "");
  // The reset also drops LED, which was written straight into the row and not through AddPinName.
  t.ResetUses();
  EXPECT_EQ(t.GenerateSection(1, false), "");
  EXPECT_EQ(t.Rows()[size_t(t.Find("C2"))].reserved, 0);
}

TEST(PinTable, AnalogDescriptionsAndIdentifierWidth) {
  PinTable t;
  t.AddPortPins('A', 0x3F);
  t.MarkAnalogPinList("GP4 A0 Vrefh=A3 Vrefl=A2 A1");
  EXPECT_EQ(t.Rows()[4].identifiers, "PIN_A4,(ADC)") << "GP4 is pin A4";
  EXPECT_EQ(t.Rows()[4].kind, wiz::kPinAnalog);
  EXPECT_EQ(t.Rows()[3].identifiers, "PIN_A3,(Vrefh)");
  EXPECT_EQ(t.Rows()[2].identifiers, "PIN_A2,(Vrefl)");
  EXPECT_EQ(t.Rows()[1].identifiers, "PIN_A1,(ADC)");
  // With port A alone the pullup call names port A; the full table above, which also has port B,
  // gives port_b.
  EXPECT_EQ(t.GenerateSection(3, true), "   port_a_pullups(TRUE);\r\n");
  // The 40 names overrun the field, and the text is cut at exactly the width.
  for (int i = 0; i < 40; ++i) t.AppendPinName("A5", "NAME" + std::to_string(i), wiz::kKeepKind, 0);
  EXPECT_EQ(t.Rows()[5].identifiers.size(), wiz::kPinIdentifierWidth);
}

TEST(PinTable, AllocatePinByKindAndItsFailure) {
  testsupport::ScriptedDialogs dialogs;
  PinTable t;
  t.AddPortPins('A', 0x07);
  // With A0 reserved and A1 analog, only A2 can serve the digital request.
  t.Rows()[0].reserved = 1;
  t.Rows()[1].kind = wiz::kPinAnalog;
  EXPECT_EQ(t.AllocatePin(1), "A2");
  EXPECT_EQ(t.Rows()[2].kind, wiz::kPinInOut) << "a pin of another digital kind becomes Input/Output";
  EXPECT_EQ(t.AllocatePin(4), "A1");
  t.Rows()[2].reserved = 1;
  t.Rows()[1].reserved = 1;
  // The log is still empty here, so the one message checked below comes from the failing call.
  EXPECT_TRUE(dialogs.log.empty());
  EXPECT_EQ(t.AllocatePin(0), "A0") << "no free pin: the first pin";
  EXPECT_EQ(dialogs.log, (std::vector<std::string>{"PIC Wizard: Can not allocate all pins"}));
}

TEST(DriverList, FieldsWidthsItemsAndExtraLines) {
  // The fields are header, init call, display text and pin use. With only three, as in
  // nodisplay.c, the last is taken as the pin use and the record is not listed. An empty display
  // field, as in the last line, still lists it.
  std::string text =
      "lcd.c|lcd_init();|LCD display|1D0LCD_E,1D1LCD_RS\r\n"
      "nodisplay.c|x();|1NSTX\r\n"
      "short\n"
      "averyveryverylongheadername.c|" + std::string(60, 'i') + "||" + std::string(200, 'p') + "\n";
  std::string message;
  wiz::DriverTable table = wiz::ParseDriverTable(text, message);
  ASSERT_EQ(table.entries.size(), 4u);
  // Overlong fields are cut to their widths without a message.
  EXPECT_TRUE(message.empty());
  EXPECT_EQ(table.entries[0].Header, "lcd.c");
  EXPECT_EQ(table.entries[0].Display, "LCD display");
  EXPECT_EQ(table.entries[0].PinUse, "1D0LCD_E,1D1LCD_RS,");
  EXPECT_FALSE(table.entries[1].listed);
  EXPECT_EQ(table.entries[1].PinUse, "1NSTX,");
  EXPECT_EQ(table.entries[2].Header, "short");
  EXPECT_EQ(table.entries[2].InitCall, "");
  EXPECT_EQ(table.entries[3].Header.size(), wiz::kHeaderWidth);
  EXPECT_EQ(table.entries[3].InitCall.size(), wiz::kInitCallWidth);
  EXPECT_EQ(table.entries[3].PinUse.size(), wiz::kPinUseWidth);
  // List positions differ from record numbers: item 1 is record 3, as records 1 and 2 are not
  // listed.
  EXPECT_EQ(table.itemRecords, (std::vector<size_t>{0, 3})) << "items map to their own records";
  EXPECT_EQ(table.ItemTexts(), (std::vector<std::string>{"LCD display", ""}));

  std::string many;
  for (int i = 0; i < 110; ++i) many += "d" + std::to_string(i) + ".c|i();|D|\n";
  table = wiz::ParseDriverTable(many, message);
  EXPECT_EQ(table.entries.size(), wiz::kMaxDrivers);
  // Headers run from d0.c to d109.c, so "110" can only be the number of drivers in the text, not a
  // name.
  EXPECT_NE(message.find("110"), std::string::npos);
  EXPECT_TRUE(wiz::LoadDriverTable("/nonexistent/drivers.dat", message).entries.empty());
}

}  // namespace
