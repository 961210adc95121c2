// The small controls' rules without windows: the numeric edit, the part
// names' character styles.
#include <gtest/gtest.h>

#include "fnp_numeric_edit.h"
#include "myhtcombou.h"

using shell::TFnpNumericEdit;

namespace {

// Types `keys` at the caret ('<' back-space, '>' Delete).
void Type(TFnpNumericEdit& e, const std::string& keys) {
  for (char k : keys) k == '<' ? e.KeyPress('\b') : k == '>' ? e.DeleteKey() : e.KeyPress(k);
}

TEST(NumericEdit, TypingAtTheStartTheSeparatorAndTheSign) {
  TFnpNumericEdit e;
  EXPECT_EQ(e.Text(), "0.00");
  EXPECT_EQ(e.DisplayFormat(), "0.00");
  Type(e, "5");
  EXPECT_EQ(e.Text(), "5.00");
  Type(e, ".");
  EXPECT_EQ(e.SelStart(), 2);
  Type(e, "-");
  EXPECT_EQ(e.Text(), "-5.00");
  EXPECT_EQ(e.SelStart(), 3);
  Type(e, "7");  // decimals are overwritten
  EXPECT_EQ(e.Text(), "-5.70");
  Type(e, "9");  // at the very end: dropped
  Type(e, "9");
  EXPECT_EQ(e.Text(), "-5.79");
  Type(e, "x-");  // a letter is dropped; the sign goes at the end too
  EXPECT_EQ(e.Text(), "-5.79");
  e.SetSelection(1, 0);
  Type(e, "-");
  EXPECT_EQ(e.Text(), "5.79");
  EXPECT_EQ(e.SelStart(), 0);
  EXPECT_DOUBLE_EQ(e.GetValue(), 5.79);
}

TEST(NumericEdit, IntegerDigitsInsertBeforeTheSeparatorAndOverwriteEarlier) {
  TFnpNumericEdit e;
  Type(e, "123");
  EXPECT_EQ(e.Text(), "123.00");
  e.SetSelection(0, 0);
  Type(e, "9");
  EXPECT_EQ(e.Text(), "923.00");
  e.SetSelection(0, 0);
  Type(e, "-");
  e.SetSelection(0, 0);  // the caret never stands before the sign
  Type(e, "4");
  EXPECT_EQ(e.Text(), "-423.00");
  e.SetValue(-0.0);
  EXPECT_EQ(e.Text(), "0.00");
  Type(e, "-8");  // "-0" then the zero after the sign is replaced
  EXPECT_EQ(e.Text(), "-8.00");
}

TEST(NumericEdit, Deleting) {
  TFnpNumericEdit e;
  e.SetValue(7.25);
  e.SetSelection(1, 0);
  Type(e, "<");  // the only integer digit
  EXPECT_EQ(e.Text(), "0.25");
  EXPECT_EQ(e.SelStart(), 0);
  e.SetSelection(2, 0);
  Type(e, ">");  // a decimal closes up, "0" comes in
  EXPECT_EQ(e.Text(), "0.50");
  Type(e, "<");  // the separator is stepped over
  EXPECT_EQ(e.Text(), "0.50");
  EXPECT_EQ(e.SelStart(), 1);
  e.SetValue(42.5);
  e.SetSelection(0, 0);
  Type(e, ">");
  EXPECT_EQ(e.Text(), "2.50");
  e.SetSelection(0, 4);  // all of it, as back-spaces from the end
  Type(e, ">");
  EXPECT_EQ(e.Text(), "0.00");
  e.SetSelection(0, 0);
  Type(e, "<");  // nothing before the start
  EXPECT_EQ(e.Text(), "0.00");
}

TEST(NumericEdit, PasteCutAndReadOnly) {
  TFnpNumericEdit e;
  e.SelectAll();
  e.Paste("12a3");
  EXPECT_EQ(e.Text(), "123.00");
  e.SetSelection(0, 2);
  EXPECT_EQ(e.Cut(), "12");
  EXPECT_EQ(e.Text(), "3.00");
  e.ReadOnly = true;
  Type(e, "9-<>");
  e.Paste("5");
  EXPECT_EQ(e.Text(), "3.00");
}

TEST(NumericEdit, DecimalsAndRange) {
  TFnpNumericEdit e;
  e.SetValue(3.14159);
  EXPECT_EQ(e.Text(), "3.14");
  e.SetDecimals(12);
  EXPECT_EQ(e.Decimals(), 9);
  EXPECT_EQ(e.Text(), "3.140000000");
  e.SetDecimals(-1);
  EXPECT_EQ(e.Text(), "3");
  Type(e, "..");  // no separator without decimals
  EXPECT_EQ(e.Text(), "3");
  e.SetSelection(1, 0);
  Type(e, "4");  // inserted: nothing is dropped at the end without decimals
  EXPECT_EQ(e.Text(), "34");
  EXPECT_FALSE(e.InvalidOnLeave());  // no range while both limits are equal
  e.MinValue = 0;
  e.MaxValue = 10;
  EXPECT_TRUE(e.InvalidOnLeave());
  EXPECT_EQ(e.Text(), "34");
  EXPECT_STREQ(TFnpNumericEdit::kVersion, "1.00.01");
}

// The IDE's part lists: family colour, digits after "PIC" + 6 in bold black.
TEST(PartNameStyles, FamiliesAndBoldDigits) {
  const std::vector<std::string> items = {"PIC16F877A", "DSPIC30F2010", "RF675", "MCP2515X12345"};
  const kx::PartNameStyles styles = kx::DefaultPartNameStyles("Sans", 9, 0xFFFBF0);
  std::vector<kx::TlineAttrib> a;
  auto bold = [&a] {
    std::string marks;
    for (const kx::TlineAttrib& c : a) marks += c.fontStyle & kx::kStyleBold ? 'B' : '.';
    return marks;
  };
  kx::GetPartNameCharStyles(a, 0, items, 0xFFFBF0, styles, "Sans");
  EXPECT_EQ(bold(), "......BBB.");
  EXPECT_EQ(a[0].fontColor, 0x008000u);
  EXPECT_EQ(a[6].fontColor, 0x000000u);
  kx::GetPartNameCharStyles(a, 1, items, 0xFFFBF0, styles, "Sans");
  EXPECT_EQ(bold(), "........BBBB");
  EXPECT_EQ(a[0].fontColor, 0xFF0000u);
  for (int i : {2, 3}) {
    kx::GetPartNameCharStyles(a, i, items, 0xFFFBF0, styles, "Sans");
    EXPECT_EQ(bold(), std::string(items[size_t(i)].size(), '.'));  // no "PIC": nothing bold
    for (const kx::TlineAttrib& c : a) EXPECT_EQ(c.fontColor, 0x000000u);
  }
}

}  // namespace
