// The Communications page and the SPI and LCD page.
#include <algorithm>
#include <cmath>

#include "teskwiz_pages.h"

namespace wiz {

namespace {

// The identifier of the pin a combo names ("PIN_C6"), empty without one.
std::string PinIdentifierOf(const PinTable& t, const ComboControl& c) {
  // A text that the pin table does not know gives an empty identifier, so the statement is still
  // built; PinClash is what reports a missing pin.
  int row = t.Find(c.Text());
  return row < 0 ? "" : t.PinIdentifier(size_t(row));
}

// "None|C3,C4,C5,A5|...": the SSP pin sets by the part's SSP Pins byte.
constexpr const char* kSspPinSets[] = {"None",
                                       "C3,C4,C5,A5",
                                       "B4,B1,B2,B5",
                                       "B2,B4,B5,B1",
                                       "C6,C7,C4,A5",
                                       "C6/D0,C7/D1",
                                       "C3,C4,C5,F7",
                                       "B1,B0,C7,A5",
                                       "C5/D3,C4/D2,C7/D1,C6,SSP_RC/SSP_RD",
                                       "C3/D6,C4/D5,C5/D4,F7/D7",
                                       "B6,B4,C7,C6",
                                       "C3/D0,C4/D1,C5/D2,A5/D3"};

// "Transmit and Receive are both pin B0" or "Enable has no pin": the first
// role of `roles` without a pin of its own, empty when each has one.
std::string PinClash(const std::vector<std::pair<const char*, std::string>>& roles) {
  // Missing pins are looked for before equal ones. Otherwise two roles that both lack a pin would
  // be reported as sharing one with an empty name.
  for (const auto& [role, pin] : roles)
    if (pin.empty()) return std::string(role) + " has no pin";
  for (size_t i = 0; i < roles.size(); ++i)
    for (size_t k = i + 1; k < roles.size(); ++k)
      if (roles[i].second == roles[k].second)
        return std::string(roles[i].first) + " and " + roles[k].first + " are both pin " + roles[i].second;
  return {};
}

}  // namespace

// The tests run from left to right, and std::stoull is reached only with one to ten digits, so it
// neither throws nor overflows. "9999999999" passes the length test and fails the range, and "0"
// fails because the rate is later a divisor.
bool IsBaudRate(const std::string& text) {
  return !text.empty() && text.size() <= 10 &&
         std::all_of(text.begin(), text.end(), [](char ch) { return ch >= '0' && ch <= '9'; }) &&
         std::stoull(text) >= 1 && std::stoull(text) <= 4294967295ull;
}

namespace {

// The compiler builds a stream's routines in software and times each bit
// in whole instruction cycles, T = clock / 4 / baud rounded: the code of a
// bit takes a fixed number of them and a delay of at least 5 (at most
// 196605 when sending, 197370 when receiving) makes up the rest. Cycles
// of a bit outside the delay, with the standard I/O the wizard writes:
int SendPathCycles(const SerialFrame& f) {
  // A plain frame of 8 bits without parity costs 12 cycles. With 9 bits and float_high it is 12 +
  // 2 + 9 = 23.
  return 12 + (f.parity != 'N' ? 2 : 0) + (f.bits == 9 ? 2 : 0) + (f.floatHigh ? 9 : 0) + (f.restartWdt ? 1 : 0);
}
// Frames shorter than 8 bits cost one more cycle for each missing bit: 8 bits give 11, 7 give 12
// and 5 give 14. A ninth bit adds 3.
int ReceivePathCycles(const SerialFrame& f) { return 11 + (f.bits == 9 ? 3 : 0) + std::max(0, 8 - f.bits); }
constexpr long long kShortestDelay = 5, kLongestSendDelay = 196605, kLongestReceiveDelay = 197370;

// Why the compiler cannot build the stream `f` at `clock` Hz, empty when
// it can.
std::string SerialFrameProblem(const SerialFrame& f, long long clock) {
  // Must stay the first test, because the division below needs a rate that std::stoull can read
  // and that is not 0.
  if (!IsBaudRate(f.baud)) return "the baud rate \"" + f.baud + "\" is not a whole number from 1 to 4294967295";
  if (f.bits == 9 && f.parity != 'N') return "9 data bits leave no room for a parity bit";
  // At 20 MHz and 9600 baud this is 20000000 / 4 / 9600 = 520.83, rounded to 521 cycles.
  const auto bit = (long long)std::nearbyint(double(clock) / 4.0 / double(std::stoull(f.baud)));
  // One bit time serves both directions, so the slower path sets the lower limit. For 8 bits, no
  // parity and no options that is 5 + max(12, 11) = 17 cycles.
  const long long shortest = kShortestDelay + std::max(SendPathCycles(f), ReceivePathCycles(f));
  // The longest bit without the float_high cycles, which depend on the port.
  SerialFrame plain = f;
  plain.floatHigh = false;
  // The direction that runs out of delay first sets the upper limit. For the plain 8-bit frame it
  // is min(196605 + 12, 197370 + 11) = 196617 cycles, so at 20 MHz 26 baud (192308) still fits and
  // 25 baud (200000) does not.
  const long long longest =
      std::min(kLongestSendDelay + SendPathCycles(plain), kLongestReceiveDelay + ReceivePathCycles(plain));
  if (bit >= shortest && bit <= longest) return {};
  return f.baud + " baud cannot be made at a clock of " + std::to_string(clock) + " Hz: a bit would last " +
         std::to_string(bit) + " instruction cycles, the compiler's serial routines take " + std::to_string(shortest) +
         " to " + std::to_string(longest) + " with these options";
}

}  // namespace

SpiLcdPage::SpiLcdPage() {
  // SpiStatement uses the index of these items to pick its constants, so the order here and the
  // order of its kData table must change together.
  spi1.SPI_DATA = {{"CKP=0,CKE=0", "CKP=0,CKE=1", "CKP=1,CKE=0", "CKP=1,CKE=1"}, 0};
  spi2.SPI_DATA = {{"CKP=0, CKE=0", "CKP=0, CKE=1", "CKP=1, CKE=0", "CKP=1, CKE=1"}, 0};
  // Both LCD combos begin with the same six modes and lcd_type2 gets three more at the end.
  // LcdStatement can therefore use one table of nine texts for either, indexed by the selected
  // item.
  const std::vector<std::string> modes = {"Static", "1:2 Mux", "1:3 Mux", "1:4 Mux", "Stop on sleep", "Use Timer 1"};
  lcd_type = {modes, 0};
  lcd_type2 = {modes, 0};
  for (const char* extra : {"Internal OSC", "Half Bias", "B Wave"}) lcd_type2.items.push_back(extra);
}

// The groups stand in the same order as in the kSegments table of LcdStatement, which writes group
// i when lcd_seg[i] is checked. A group that is added or moved must change in all of these tables.
const std::array<const char*, SpiLcdPage::kSegmentGroups> SpiLcdPage::kSegmentNames = {
    "lcd_seg4", "lcd_seg8", "lcd_seg11", "lcd_seg15", "lcd_seg19", "lcd_seg26", "lcd_seg28", "lcd_seg31", "lcd_segall"};
const std::array<const char*, SpiLcdPage::kSegmentGroups> SpiLcdPage::kSegmentCaptions = {
    "SEGO_4", "SEG5_8", "SEG9_11", "SEG12_15", "SEG16_19", "SEG20_26", "SEG27_28", "SEG29_31", "ALL_LCD_PINS"};

// ---- Communications ----

void update_communications_page(WizardState& s) {
  // Sets what the part allows, then stores the statement of the stream that is selected. The
  // selection has to be settled first, because BuildRs232Line does nothing with a negative stream
  // index.
  CommunicationsPage& c = s.comm;
  const kx::TChipRecord& chip = s.CurrentChip;
  // A part change sets the stream and the enable pin to -1, so the first item is taken when the
  // page is next shown. An empty pin list keeps -1.
  if (c.np_rs232x.index < 0) c.np_rs232x.index = 0;
  if (c.np_rs232_eble.index < 0 && !c.np_rs232_eble.items.empty()) c.np_rs232_eble.index = 0;
  c.NP_PSP.enabled = chip.U8(periph::kParPort) != 0;
  c.rs232ControlsEnabled = c.NP_RS232.checked;
  c.np_rs232_eble.enabled = c.NP_RS232.checked && c.np_rs232_eblel.checked;
  // BRGH10K sets the baud rate generator of a hardware UART.
  const bool uart = chip.U8(periph::kUart1Transmit) != 0;
  c.np_rs232_brgh10k.enabled = c.NP_RS232.checked && uart;
  c.np_rs232_brgh10k.caption = uart ? "" : "BRGH10K (needs a hardware UART)";
  c.NP_I2C.enabled = chip.U8(periph::kI2cSlave) != 0;
  // Has to be set before np_i2c_modeClick, which reads it to decide whether the address field is
  // enabled.
  c.i2cControlsEnabled = On(c.NP_I2C);
  np_i2c_modeClick(s);
  BuildRs232Line(s);
}

// Only a slave has an address of its own, and GenerateCommSection writes the address for that mode
// only.
void np_i2c_modeClick(WizardState& s) {
  s.comm.i2cAddressEnabled = s.comm.i2cControlsEnabled && s.comm.np_i2c_mode.Text() == "Slave";
}

// Turns the controls into the stored line, clash text and frame of the selected stream; the other
// streams keep what was stored when they were selected. CommunicationsProblem and
// GenerateCommSection call it first, so that the latest edits are included.
void BuildRs232Line(WizardState& s) {
  CommunicationsPage& c = s.comm;
  const int stream = c.np_rs232x.index;
  // After a part change the index is -1 until the page is shown, and then nothing is stored or
  // marked.
  if (stream < 0 || stream > 3) return;
  std::string& line = c.Rs232Lines[size_t(stream)];
  std::string& clash = c.Rs232Clashes[size_t(stream)];
  // An empty line is the sign that a stream is unused, so the frame may keep its old values:
  // CommunicationsProblem skips streams without a line.
  if (!c.NP_RS232.checked) {
    line.clear();
    clash.clear();
    return;
  }
  std::vector<std::pair<const char*, std::string>> roles = {{"Transmit", c.np_rs232_x.Text()},
                                                            {"Receive", c.np_rs232_r.Text()}};
  // The enable pin takes part in the clash test only when it is in use; otherwise its leftover
  // selection would be reported as a clash.
  if (c.np_rs232_eblel.checked) roles.emplace_back("Enable", c.np_rs232_eble.Text());
  clash = PinClash(roles);
  if (!clash.empty()) clash = c.np_rs232x.Text() + ": " + clash;
  PinTable& pins = s.iopins.pintable;
  const std::string parity = c.NP_rs232_p.Text();
  const std::string bits = c.np_rs232_bit.Text();
  // Only the first letter of the parity text counts, and an empty text means N. std::stoi throws
  // on text that does not start with a number, so the items of the bits combo must be numeric.
  c.Rs232Frames[size_t(stream)] = {c.np_rs232_b, parity.empty() ? 'N' : parity[0], bits.empty() ? 8 : std::stoi(bits),
                                   c.np_rs232_wdt.checked, c.np_rs232_flt.checked};
  // With C6, C7, 9600 baud, no parity and 8 bits the line begins "#use
  // rs232(baud=9600,parity=N,xmit=PIN_C6,rcv=PIN_C7,bits=8". The options follow, and the bracket
  // is closed last.
  line = "#use rs232(baud=" + c.np_rs232_b + ",parity=" + (parity.empty() ? "N" : parity.substr(0, 1)) +
         ",xmit=" + PinIdentifierOf(pins, c.np_rs232_x) + ",rcv=" + PinIdentifierOf(pins, c.np_rs232_r) +
         ",bits=" + c.np_rs232_bit.Text();
  if (!c.np_rs232_stream.empty()) line += ",stream=" + c.np_rs232_stream;
  if (c.np_rs232_eblel.checked) line += ",enable=" + PinIdentifierOf(pins, c.np_rs232_eble);
  const std::pair<const CheckControl*, const char*> options[] = {{&c.np_rs232_wdt, ",restart_wdt"},
                                                                 {&c.np_rs232_invert, ",invert"},
                                                                 {&c.np_rs232_flt, ",float_high"},
                                                                 {&c.np_rs232_errors, ",errors"},
                                                                 {&c.np_rs232_brgh10k, ",brgh10k"}};
  // The brgh10k box may still be checked from a part that had a hardware UART, so the option is
  // written only if the present part has one too.
  const bool uart = s.CurrentChip.U8(periph::kUart1Transmit) != 0;
  for (const auto& [box, text] : options)
    if (box->checked && (box != &c.np_rs232_brgh10k || uart)) line += text;
  line += std::string(")") + kCrLf;
  // Streams are counted from 0 in the arrays but from 1 in the pin names, so the first stream
  // gives RS232_XMIT1.
  const std::string n = std::to_string(stream + 1);
  pins.MarkPinUse(c.np_rs232_x.Text(), "RS232_XMIT" + n, kPinOutput);
  pins.MarkPinUse(c.np_rs232_r.Text(), "RS232_RCV" + n, kPinInput);
  if (c.np_rs232_eblel.checked) pins.MarkPinUse(c.np_rs232_eble.Text(), "RS232_ENABLE" + n, kPinInput);
}

// Returns the first problem found, or an empty text. The streams are tested in order, pins before
// timing, and the I2C pins come last.
std::string CommunicationsProblem(WizardState& s) {
  BuildRs232Line(s);
  const CommunicationsPage& c = s.comm;
  for (size_t stream = 0; stream < c.Rs232Lines.size(); ++stream) {
    if (c.Rs232Lines[stream].empty()) continue;
    if (!c.Rs232Clashes[stream].empty()) return c.Rs232Clashes[stream];
    // The clock is read now and not when the stream was stored, so a clock changed afterwards is
    // tested against all stored frames.
    if (const std::string why = SerialFrameProblem(c.Rs232Frames[stream], s.general.np_clock); !why.empty())
      return c.np_rs232x.items[stream] + ": " + why;
  }
  if (!On(c.NP_I2C) || s.CurrentChip.U8(periph::kI2cSlave) == 0) return {};
  // Compares only SDA with SCL; a pin that I2C shares with a serial stream is not looked for here.
  const std::string clash = PinClash({{"SDA", c.np_I2C_sda.Text()}, {"SCL", c.np_I2C_scl.Text()}});
  return clash.empty() ? "" : "I2C: " + clash;
}

// Section 1 receives the #use lines and section 3 the parallel port call; other sections stay
// empty.
std::string GenerateCommSection(WizardState& s, int section) {
  BuildRs232Line(s);
  const CommunicationsPage& c = s.comm;
  const kx::TChipRecord& chip = s.CurrentChip;
  std::string out;
  if (section == 1) {
    // A stored line already ends with its line break, and an unused stream is empty and adds
    // nothing.
    for (const std::string& line : c.Rs232Lines) out += line;
    if (On(c.NP_I2C) && chip.U8(periph::kI2cSlave) != 0) {
      const PinTable& pins = s.iopins.pintable;
      out += "#use i2c(" + c.np_i2c_mode.Text() + "," + c.np_i2c_speed.Text() +
             ",sda=" + PinIdentifierOf(pins, c.np_I2C_sda) + ",scl=" + PinIdentifierOf(pins, c.np_I2C_scl);
      if (c.np_i2c_wdt.checked) out += ",restart_wdt";
      if (c.np_i2c_frchw.checked) out += ",force_hw";
      // The address is written as typed after "0x", so the field has to hold hex digits without a
      // prefix.
      if (c.np_i2c_mode.Text() == "Slave") out += ",address=0x" + c.np_i2c_add;
      out += std::string(")") + kCrLf;
    }
  }
  // The enabled state may be an earlier part's when the page was not shown
  // since the part changed: a part without a parallel port gets nothing.
  if (section == 3 && c.NP_PSP.enabled && chip.U8(periph::kParPort) != 0) {
    out += std::string(c.NP_PSP.checked ? "   setup_psp(PSP_ENABLED);" : "   setup_psp(PSP_DISABLED);") + kCrLf;
  }
  return out;
}

// ---- SPI and LCD ----

void SPI_MSClick(SpiUnit& unit) {
  // The clock mode, the clock rate and the sample point belong to the master; the slave select
  // belongs to the slave. Each role switches the other's controls off.
  const bool slave = unit.SPI_MS.Text() == "Slave";
  unit.SPI_DATA.enabled = unit.SPI_CLOCK.enabled = !slave;
  unit.spi_ss.enabled = slave;
  unit.spi_se.enabled = !slave;
}

namespace {

// Only the enabled flags change. The selections stay and are there again when the unit is enabled.
void DisableSpi(SpiUnit& unit) {
  unit.SPI_MS.enabled = unit.SPI_DATA.enabled = unit.SPI_CLOCK.enabled = unit.spi_ss.enabled = false;
}

bool SecondSpiPort(uint8_t sspPins) {
  // The byte comes from the part's record and may lie past the table, which counts as no second
  // port.
  if (sspPins >= std::size(kSspPinSets)) return false;
  const std::string_view set = kSspPinSets[sspPins];
  // A second port needs a set of exactly four pins in which at least one has an alternative.
  // "C3/D6,C4/D5,C5/D4,F7/D7" qualifies; "C3,C4,C5,A5" has no slash, and "C6/D0,C7/D1" has only
  // two pins.
  return std::count(set.begin(), set.end(), ',') == 3 && set.find('/') != std::string_view::npos;
}

std::string SpiStatement(const SpiUnit& u, const char* head) {
  // Entry i belongs to item i of SPI_DATA: the items run CKP=0,CKE=0, then CKE=1, then the same
  // two for CKP=1.
  static const char* const kData[4] = {"|SPI_L_TO_H", "|SPI_L_TO_H|SPI_XMIT_L_TO_H", "|SPI_H_TO_L|SPI_XMIT_L_TO_H",
                                       "|SPI_H_TO_L"};
  static const char* const kClock[4] = {"|SPI_CLK_DIV_4", "|SPI_CLK_DIV_16", "|SPI_CLK_DIV_64", "|SPI_CLK_T2"};
  std::string out = head;
  if (u.SPI_MS.Text() == "Slave") {
    out += "SPI_SLAVE";
    if (!u.spi_ss.checked) out += "|SPI_SS_DISABLED";
  } else {
    // The first data item with the second clock item gives "SPI_MASTER|SPI_L_TO_H|SPI_CLK_DIV_16".
    // A combo without a selection adds nothing, since an index outside the table is skipped.
    out += "SPI_MASTER";
    if (u.SPI_DATA.index >= 0 && u.SPI_DATA.index < 4) out += kData[u.SPI_DATA.index];
    if (u.SPI_CLOCK.index >= 0 && u.SPI_CLOCK.index < 4) out += kClock[u.SPI_CLOCK.index];
  }
  return out + (u.spi_se.checked ? "|SPI_SAMPLE_AT_END);" : ");") + kCrLf;
}

std::string LcdStatement(const SpiLcdPage& p, uint8_t directLcd) {
  static const char* const kModes[9] = {"LCD_STATIC",    "LCD_MUX12",  "LCD_MUX13", "LCD_MUX14",      "STOP_ON_SLEEP",
                                        "USE_TIMER1",    "INTRC",      "LCD_HALF_BIAS", "LCD_TYPE_B_WAVE"};
  static const char* const kSegments[SpiLcdPage::kSegmentGroups] = {
      "SEG0_4", "SEG5_8", "SEG9_11", "SEG12_15", "SEG16_19", "SEG20_26", "SEG27_28", "SEG29_31", "ALL_LCD_PINS"};
  // The value 1 selects the short mode list and the segment groups; other values use the long list
  // and write no segments.
  const ComboControl& mode = directLcd == 1 ? p.lcd_type : p.lcd_type2;
  std::string out = "   setup_lcd(";
  if (mode.index >= 0 && size_t(mode.index) < mode.items.size()) out += kModes[mode.index];
  if (directLcd == 1) {
    bool first = true;
    for (int i = 0; i < SpiLcdPage::kSegmentGroups; ++i) {
      if (!p.lcd_seg[size_t(i)].checked) continue;
      // A comma starts the second argument and "|" joins the rest. Groups 0 and 2 with the first
      // mode give "setup_lcd(LCD_STATIC,SEG0_4|SEG9_11);".
      out += (first ? "," : "|") + std::string(kSegments[i]);
      first = false;
    }
  }
  return out + ");" + kCrLf;
}

}  // namespace

void update_spilcd_page(WizardState& s) {
  SpiLcdPage& p = s.spilcd;
  const kx::TChipRecord& chip = s.CurrentChip;
  const bool hasSpi = chip.U8(periph::kHasSpi) != 0;
  p.spi1.NP_SPI.enabled = hasSpi;
  // GenerateSpiLcdSection reads this stored result and does not work it out again, so the page has
  // to be updated after a part change before the text is generated.
  p.Spi2Available = SecondSpiPort(chip.U8(periph::kSspPins));
  p.spi2.NP_SPI.enabled = p.SPI_Ports.enabled = p.Spi2Available;
  const uint8_t lcd = chip.U8(periph::kDirectLcd);
  p.NP_LCD.enabled = lcd != 0;
  const bool lcdOn = lcd != 0 && p.NP_LCD.checked;
  // Exactly one of the two mode lists is visible. While the LCD is off it is lcd_type, which is
  // then disabled.
  p.lcd_type.visible = !lcdOn || lcd == 1;
  p.lcd_type2.visible = lcdOn && lcd != 1;
  p.lcd_type.enabled = lcdOn && lcd == 1;
  p.lcd_type2.enabled = lcdOn && lcd != 1;
  for (CheckControl& box : p.lcd_seg) box.enabled = lcdOn && lcd == 1;
  if (hasSpi) {
    p.spi1.SPI_MS.enabled = true;
    SPI_MSClick(p.spi1);
  } else {
    DisableSpi(p.spi1);
  }
  // The first unit's controls are enabled as soon as the part has SPI, but those of the second
  // only once its own box is checked.
  if (p.spi2.NP_SPI.checked && p.Spi2Available) {
    p.spi2.SPI_MS.enabled = true;
    SPI_MSClick(p.spi2);
  } else {
    DisableSpi(p.spi2);
  }
}

std::string GenerateSpiLcdSection(WizardState& s, int section) {
  if (section != 3) return {};
  const SpiLcdPage& p = s.spilcd;
  const kx::TChipRecord& chip = s.CurrentChip;
  const bool hasSpi = chip.U8(periph::kHasSpi) != 0;
  // With I2C on, the statements that switch an unused SPI unit off are left out.
  const bool i2cInUse = On(s.comm.NP_I2C);
  std::string out;
  if (On(p.spi1.NP_SPI) && hasSpi)
    out += SpiStatement(p.spi1, "   setup_spi(");
  else if (p.spi1.NP_SPI.enabled && !i2cInUse && hasSpi)
    out += std::string("   setup_spi(SPI_SS_DISABLED);") + kCrLf;
  if (On(p.spi2.NP_SPI) && p.Spi2Available)
    out += SpiStatement(p.spi2, "   setup_spi2(");
  else if (p.spi2.NP_SPI.enabled && !i2cInUse && p.Spi2Available)
    out += std::string("   setup_spi2(SPI_SS_DISABLED);") + kCrLf;
  const uint8_t lcd = chip.U8(periph::kDirectLcd);
  // The statement is written for the values 1 to 6; a part with a higher value gets no LCD text
  // even though the page enables its controls.
  if (lcd != 0 && lcd <= 6) {
    // The disabled statement has no line end: the next page's text follows
    // on its line.
    out += p.NP_LCD.checked ? LcdStatement(p, lcd) : "   setup_lcd(LCD_DISABLED);";
  }
  return out;
}

}  // namespace wiz
