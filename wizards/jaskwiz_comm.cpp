// The PIC24 wizard's serial pages: UART, I2C and SPI.
#include <algorithm>

#include "jaskwiz_pages.h"
#include "teskwiz_pages.h"

namespace wiz {

namespace {

// Builds the #use rs232, #use i2c and setup_spi lines from the serial pages, and supplies the pin
// combo and tag helpers they rely on. When the part changes, the pages refill their pin combos
// from the part's pin list, which may be absent and then counts as empty, and adapt ports or
// enabling to the units the chip record reports. GenerateCode then assembles the lines and hands
// them to AddLinesTag, which enters them in the template under a segment. Choosing a pin name can
// itself change a combo, since an unset one is moved to its first pin.
const std::vector<std::string>& PinsOf(const TWizDeviceInfo& info) {
  static const std::vector<std::string> none;
  return info.Pins ? *info.Pins : none;
}

// Corrects just a negative index; one beyond the end of the list is left alone.
void FirstIfNone(ComboControl& c) {
  if (c.index < 0 && !c.items.empty()) c.index = 0;
}

std::string JoinLines(const std::string* lines, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i)
    if (!lines[i].empty()) out += lines[i] + kCrLf;
  return out;
}

}  // namespace

void AddLinesTag(TwizTemplateFile& templ, const char* segment, const std::string& lines) {
  Targ arg;
  // Removes one final line break and keeps those between the lines. Empty text still adds a tag,
  // with an empty argument.
  TwizTemplateFile::SetArg(arg, "$001", lines.ends_with(kCrLf) ? lines.substr(0, lines.size() - 2) : lines);
  templ.AddTag(segment, {arg});
}

// Selects the first wanted pin, else the second, else nothing. On a part without C6 but with A3,
// the transmit pin becomes A3.
void FillPinCombo(ComboControl& combo, const std::vector<std::string>& pins, const std::string& first,
                  const std::string& second) {
  combo.items = pins;
  auto at = std::find(pins.begin(), pins.end(), first);
  if (at == pins.end()) at = std::find(pins.begin(), pins.end(), second);
  combo.index = at == pins.end() ? -1 : int(at - pins.begin());
}

// Selects the first pin if none is chosen, so the page afterwards shows what was written. The
// result is empty when the part has no pins.
std::string PinIdentifier(ComboControl& combo) {
  FirstIfNone(combo);
  return combo.index < 0 ? std::string() : "PIN_" + combo.Text();
}

// UART ----------------------------------------------------------------

TUartSetupPage::TUartSetupPage(unsigned creationNumber) : TwizOpsPage("TUartSetupPage", creationNumber) {
  hw.use.checked = true;
  // These four entries are slots for software ports, one per line in SoftLines, and do not depend
  // on the part.
  soft.port = {{"RS232#1", "RS232#2", "RS232#3", "RS232#4"}, 0};
}

void TUartSetupPage::DeviceChanged() {
  const std::vector<std::string>& pins = PinsOf(Info);
  FillPinCombo(soft.xmit, pins, "C6", "A3");
  FillPinCombo(soft.rcv, pins, "C7", "A2");
  hw.port.items.clear();
  const std::pair<size_t, const char*> uarts[] = {
      {pic24::kUart1, "RS232#1"}, {pic24::kUart1A, "RS232#1A"}, {pic24::kUart2, "RS232#2"}};
  // Lists just the UARTs the chip has, so an item's index does not identify the UART; GenerateCode
  // compares texts instead.
  for (auto [byte, item] : uarts)
    if (Info.Chip.U8(byte)) hw.port.items.push_back(item);
  for (Rs232Controls* c : {&hw, &soft}) {
    c->parity.index = 0;
    c->bits.index = 2;
    c->port.index = c->port.items.empty() ? -1 : 0;
    c->enablePin.items = pins;
    c->enablePin.index = pins.empty() ? -1 : 0;
  }
}

// Returns the tail of a #use rs232 statement including its closing parenthesis, so it has to be
// appended last. Stream A with enable pin B4 and errors gives ",stream=A,enable=PIN_B4,errors)".
std::string TUartSetupPage::Options(Rs232Controls& c) {
  std::string out = c.stream.empty() ? "" : ",stream=" + c.stream;
  if (c.enable.checked) out += ",enable=" + PinIdentifier(c.enablePin);
  const std::pair<const CheckControl*, const char*> options[] = {{&c.wdt, ",restart_wdt"}, {&c.invert, ",invert"},
                                                                 {&c.flt, ",float_high"},   {&c.errors, ",errors"},
                                                                 {&c.brgh10k, ",brgh10k"}};
  for (auto [box, text] : options)
    if (box->checked) out += text;
  return out + ")";
}

void TUartSetupPage::GenerateCode(TwizTemplateFile& templ) {
  for (Rs232Controls* c : {&hw, &soft})
    for (ComboControl* combo : {&c->port, &c->enablePin, &c->parity, &c->bits}) FirstIfNone(*combo);
  // Indexed by the parity combo: 0 is N, 1 is E, 2 is O.
  const std::string parityLetter = "NEO";
  if ((hw.use.checked || soft.use.checked) && soft.port.index >= 0) {
    // Unchecking empties only the chosen slot; the other slots' lines stay.
    std::string& slot = SoftLines[size_t(soft.port.index) % SoftLines.size()];
    slot.clear();
    if (soft.use.checked)
      slot = "#use rs232(baud=" + soft.baud + ",parity=" + parityLetter[size_t(std::clamp(soft.parity.index, 0, 2))] +
             ",xmit=" + PinIdentifier(soft.xmit) + ",rcv=" + PinIdentifier(soft.rcv) + ",bits=" + soft.bits.Text() +
             Options(soft);
    // Writes the lines of the other slots as well, so several software ports can be set up by
    // choosing one slot after another.
    const std::string lines = JoinLines(SoftLines.data(), SoftLines.size());
    if (!lines.empty()) AddLinesTag(templ, kInit1, lines);
  }
  // Unlike the software slots, nothing is remembered here: after each run at most the line of the
  // chosen UART is filled.
  for (std::string& line : HardLines) line.clear();
  if (!hw.use.checked || hw.port.index < 0) return;
  static const char* const kUarts[3][2] = {{"RS232#1", "UART1,"}, {"RS232#1A", "UART1A,"}, {"RS232#2", "UART2,"}};
  for (size_t u = 0; u < 3; ++u)
    if (hw.port.Text() == kUarts[u][0])
      HardLines[u] = std::string("#use rs232(") + kUarts[u][1] + "baud=" + hw.baud + ",parity=" +
                     parityLetter[size_t(std::clamp(hw.parity.index, 0, 2))] + ",bits=" + hw.bits.Text() + Options(hw);
  AddLinesTag(templ, kInit2, JoinLines(HardLines.data(), HardLines.size()));
}

// I2C and SPI ----------------------------------------------------------

TI2CSPIPage::TI2CSPIPage(unsigned creationNumber) : TwizOpsPage("TI2CSPIPage", creationNumber) {
  i2c[0].use.caption = "Use I2C";
  i2c[1].use.caption = "Use  I2C";
  spi[0].NP_SPI.caption = "USE SPI#1";
  spi[1].NP_SPI.caption = "Use SPI#2";
  for (SpiUnit& s : spi) {
    // The order must match the columns of kModes in SpiLine, which are picked by this index.
    s.SPI_DATA = {{"CKP=0,CKE=0", "CKP=0,CKE=1", "CKP=1,CKE=0", "CKP=1,CKE=1"}, 0};
    s.spi_ss.caption = "Use Slave Select Pin";
    s.spi_se.caption = "Sample at End";
  }
}

void TI2CSPIPage::DeviceChanged() {
  const std::vector<std::string>& pins = PinsOf(Info);
  for (I2cPort& port : i2c) {
    FillPinCombo(port.sda, pins, "C4", "B6");
    FillPinCombo(port.scl, pins, "C3", "B7");
  }
  UpdateEnabling();
}

void TI2CSPIPage::UpdateEnabling() {
  const kx::TChipRecord& chip = Info.Chip;
  spi[0].NP_SPI.enabled = chip.U8(pic24::kSpi1) != 0;
  spi[1].NP_SPI.enabled = SPI_Ports.enabled = chip.U8(pic24::kSpi2) != 0;
  for (int p = 0; p < 2; ++p) {
    SpiUnit& s = spi[size_t(p)];
    // The first unit's controls are usable whenever the chip has it, while the second also needs
    // its own box checked.
    const bool active = s.NP_SPI.enabled && (p == 0 || s.NP_SPI.checked);
    s.SPI_MS.enabled = active;
    if (active) {
      SPI_MSClick(s);
    } else {
      s.SPI_DATA.enabled = s.SPI_CLOCK.enabled = s.spi_ss.enabled = false;
    }
  }
  i2c[0].use.enabled = chip.U8(pic24::kI2c1) != 0;
  i2c[1].use.enabled = chip.U8(pic24::kI2c2) != 0;
  for (I2cPort& port : i2c) {
    port.controlsEnabled = port.use.checked && port.use.enabled;
    port.sda.enabled = port.scl.enabled = port.mode.enabled = port.speed.enabled = port.wdt.enabled =
        port.frchw.enabled = port.controlsEnabled;
    // The address applies to a slave; GenerateCode writes it under the same mode test.
    port.addressEnabled = port.controlsEnabled && port.mode.Text() == "Slave";
  }
}

bool TI2CSPIPage::I2cInUse(int port) const {
  const size_t bytes[2] = {pic24::kI2c1, pic24::kI2c2};
  const I2cPort& p = i2c[size_t(port)];
  return p.use.checked && p.use.enabled && Info.Chip.U8(bytes[port]) != 0;
}

// Gives one of three results: the full setup for a checked unit, a call that just disables slave
// select for an unchecked one, or nothing. Master on port 0 with data index 0 and clock index 1
// gives "setup_spi(SPI_MASTER | SPI_L_TO_H | SPI_CLK_DIV_16);".
std::string TI2CSPIPage::SpiLine(int port) const {
  static const char* const kModes[2][4] = {
      {" | SPI_L_TO_H", " | SPI_L_TO_H| SPI_XMIT_L_TO_H", " | SPI_H_TO_L| SPI_XMIT_L_TO_H", " | SPI_H_TO_L"},
      {" | SPI_L_TO_H", " | SPI_L_TO_H|SPI_XMIT_L_TO_H", " | SPI_H_TO_L|SPI_XMIT_L_TO_H", " | SPI_H_TO_L"}};
  static const char* const kClocks[4] = {" | SPI_CLK_DIV_4", " | SPI_CLK_DIV_16", " | SPI_CLK_DIV_64", " | SPI_CLK_T2"};
  const SpiUnit& s = spi[size_t(port)];
  const std::string call = port == 0 ? "   setup_spi(" : "   setup_spi2(";
  const bool present = Info.Chip.U8(port == 0 ? pic24::kSpi1 : pic24::kSpi2) != 0;
  if (s.NP_SPI.checked && s.NP_SPI.enabled && present) {
    std::string line = call;
    if (s.SPI_MS.Text() == "Slave") {
      line += "SPI_SLAVE";
      if (!s.spi_ss.checked) line += port == 0 ? " | SPI_SS_DISABLED" : " |SPI_SS_DISABLED";
    } else {
      line += std::string("SPI_MASTER") + kModes[port][std::clamp(s.SPI_DATA.index, 0, 3)] +
              kClocks[std::clamp(s.SPI_CLOCK.index, 0, 3)];
    }
    return line + (s.spi_se.checked ? " | SPI_SAMPLE_AT_END);" : ");") + kCrLf;
  }
  // The disabling call is left out when the I2C port of the same number is in use.
  if (s.NP_SPI.enabled && !s.NP_SPI.checked && !I2cInUse(port) && present)
    return call + "SPI_SS_DISABLED);" + kCrLf;
  return {};
}

void TI2CSPIPage::GenerateCode(TwizTemplateFile& templ) {
  const size_t bytes[2] = {pic24::kI2c1, pic24::kI2c2};
  std::string i2cText;
  for (int p = 0; p < 2; ++p) {
    I2cPort& port = i2c[size_t(p)];
    if (!port.use.checked || !port.use.enabled || Info.Chip.U8(bytes[p]) == 0) continue;
    // Mode and speed go into the statement exactly as the combos show them, so their item texts
    // have to be valid #use i2c options.
    i2cText += "#use i2c(" + port.mode.Text() + "," + port.speed.Text() + ",sda=" + PinIdentifier(port.sda) +
               ",scl=" + PinIdentifier(port.scl);
    if (port.wdt.checked) i2cText += ",restart_wdt";
    if (port.frchw.checked) i2cText += ",force_hw";
    // The field holds the digits without a prefix: A0 becomes "address=0xA0".
    if (port.mode.Text() == "Slave") i2cText += ",address=0x" + port.address;
    i2cText += std::string(")") + kCrLf;
  }
  AddLinesTag(templ, kMain2, SpiLine(0) + SpiLine(1));
  AddLinesTag(templ, kInit1, i2cText);
}

}  // namespace wiz
