// The SX wizard's code: three sections per page, assembled into the new
// project's main file and header, which are written through a temporary
// file each.
#include <algorithm>
#include <filesystem>

#include "platform/safe_file.h"
#include "sxwiz.h"

namespace tools {

namespace {

constexpr const char* kEol = "\r\n";

// Page order of the files; "Analog" has no page here and adds nothing.
constexpr const char* kCodePageOrder[] = {"General", "I/O Pins", "Analog",  "Communications",
                                          "Timers",  "Other",    "Drivers", "Interrupts"};

// Section code is built from such lines, so WriteTextLines later passes it on unchanged.
std::string Line(const std::string& text) { return text + kEol; }

// The identifiers of a pin's row, comma-separated.
std::vector<std::string> Identifiers(const std::string& text) {
  // Nothing is trimmed, and an empty text yields one empty entry, which callers must skip.
  std::vector<std::string> entries;
  size_t start = 0;
  for (size_t comma = text.find(','); ; comma = text.find(',', start)) {
    entries.push_back(text.substr(start, comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return entries;
}

// Eight numbers per port from 40 up: "A0" is 40, "B3" is 40 + 8 + 3 = 51, "E7" is 79. The name
// must be a capital letter and one digit.
int PinNumber(const std::string& pin) { return 40 + 8 * (pin[0] - 'A') + (pin[1] - '0'); }

std::string GeneralCode(int section, const SxWizardState& s) {
  if (section != 1) return "";
  std::string text;
  if (s.enable16.checked) text += Line("#device *=5");
  const std::string clock = std::to_string(s.np_clock);
  // The box counts only while it is enabled, so a tick left on a disabled control adds nothing.
  text += Line("#use delay(clock=" + clock + (s.delaywdt.checked && s.delaywdt.enabled ? ",RESTART_WDT)" : ")"));
  // An empty oscillator list leaves the watchdog word alone on the line.
  const std::string osc = s.osc.Text().substr(0, s.osc.Text().find(' '));
  // Both "Not used" (0) and no selection (-1) give NOWDT. Only the oscillator text before its
  // first blank was kept.
  text += Line("#fuses " + (osc.empty() ? "" : osc + ",") + (s.wdt.index <= 0 ? "NOWDT" : "WDT"));
  return text;
}

std::string SetModeArgument(const TSxPinRow* row) {
  // Indexed by SxIoType for its first five values; kSxNotUsed would run past the end and so
  // returns "0" beforehand. An "Input/Output" pin shares mTTLIN with "TTL Input", but its pull-up
  // is not written.
  static const char* const modes[] = {"mTTLIN", "mCMOSIN", "mSTIN", "mOUTPUT", "mTTLIN"};
  if (!row || row->ioType == kSxNotUsed) return "0";
  const std::string mode = modes[row->ioType];
  return row->pullUp && row->ioType <= kSxOutput ? mode + "|mPULLUP" : mode;
}

std::string IoPinsCode(int section, const SxWizardState& s) {
  const std::vector<TSxPinRow>& rows = s.pins.Rows();
  std::string text;
  if (section == 1) {
    for (const TSxPinRow& row : rows)
      for (const std::string& entry : Identifiers(row.identifiers)) {
        // Skips names such as "PIN_A0" and the bracketed function tags. Row A0 with
        // "PIN_A0,TX,(RS232_XMIT)" thus gives the single line "#define TX   40".
        const bool defaultName = entry.size() == 6 && entry.starts_with("PIN_");
        if (entry.empty() || entry[0] == '(' || defaultName) continue;
        text += Line("#define " + entry + "   " + std::to_string(PinNumber(row.name)));
      }
    return text;
  }
  for (char port = 'A'; port <= 'E'; ++port) {
    // Null for a bit the part lacks; both sections below rely on this to tell missing pins from
    // existing ones.
    const auto pin = [&](int bit) -> const TSxPinRow* {
      const int i = s.pins.Find(std::string(1, port) + char('0' + bit));
      return i < 0 ? nullptr : &rows[size_t(i)];
    };
    if (section == 2) {
      bool used = false, inOut = false;
      for (int bit = 0; bit < 8; ++bit)
        if (const TSxPinRow* row = pin(bit); row && row->ioType != kSxNotUsed) {
          used = true;
          inOut |= row->ioType == kSxInOut;
        }
      // One "Input/Output" pin is enough to turn the whole port to standard_io. A port whose pins
      // are all unused or missing gets no line.
      if (used) text += Line(std::string(inOut ? "#use standard_io(" : "#use fast_io(") + port + ")");
    } else if (section == 3 && pin(0)) {
      std::string args;
      // Bit 7 comes first and there are always eight arguments. A port with only bits 0 to 3, all
      // plain TTL inputs, gives "0,0,0,0,mTTLIN,mTTLIN,mTTLIN,mTTLIN".
      for (int bit = 7; bit >= 0; --bit) args += SetModeArgument(pin(bit)) + (bit > 0 ? "," : "");
      text += Line("   set_mode_" + std::string(1, port) + "(" + args + ");");
    }
  }
  return text;
}

// Pins are written by the first identifier of their row, not by the name in the list, so the text
// follows edits in the pin table. Parity is cut to its first letter: N, E or O.
std::string CommunicationsCode(int section, const SxWizardState& s) {
  if (section != 1) return "";
  std::string text;
  if (s.NP_RS232.checked)
    text += Line("#use rs232(baud=" + std::to_string(s.np_rs232_b) + ",parity=" + s.NP_rs232p.Text().substr(0, 1) +
                 ",xmit=" + s.pins.PinIdentifier(s.np_rs232_x.Text()) +
                 ",rcv=" + s.pins.PinIdentifier(s.np_rs232_r.Text()) + ")");
  if (s.NP_I2C.checked)
    text += Line("#use i2c(master,sda=" + s.pins.PinIdentifier(s.np_I2C_sda.Text()) +
                 ",scl=" + s.pins.PinIdentifier(s.np_I2C_scl.Text()) + ")");
  return text;
}

// The state is not const because GetCheckedRadioIndex checks the first item of a group that has
// none checked.
std::string TimersCode(int section, SxWizardState& s) {
  if (section != 3) return "";
  static const char* const divisions[] = {"",            "RTCC_DIV_2",  "RTCC_DIV_4",   "RTCC_DIV_8",  "RTCC_DIV_16",
                                          "RTCC_DIV_32", "RTCC_DIV_64", "RTCC_DIV_128", "RTCC_DIV_256"};
  static const char* const periods[] = {"",          "WDT_18MS",  "WDT_36MS",   "WDT_72MS",  "WDT_144MS",
                                        "WDT_288MS", "WDT_576MS", "WDT_1152MS", "WDT_2304MS"};
  std::string text = s.t0source.index <= 0 ? "   setup_counters(RTCC_INTERNAL" : "   setup_counters(RTCC_EXT_L_TO_H";
  if (s.intrtcc.checked) text += "|INT_RTCC";
  text += ",";
  const int wdt = GetCheckedRadioIndex(s.wdt);
  // One argument serves both the counter's division and the watchdog period. Up to index 1 ("18
  // ms") the resolution is written, for example RTCC_DIV_4 for index 2; from index 2 on the period
  // replaces it, so index 3 gives WDT_72MS whatever the resolution.
  text += wdt <= 1 ? divisions[GetCheckedRadioIndex(s.resolution)] : periods[wdt];
  return Line(text + ");");
}

// Builds one setup_timer call. PWM with the overflow interrupt, prescale index 3 and compare
// values 100 and 200 gives "setup_timer_1(tPWM|OVFL_INT,DIV_BY_8,100,200);". The edge matters only
// for capture and for an external source, and that source only in timer mode.
std::string TimerSetup(int number, SxTimerGroup& t, const CheckControl& overflow, const CheckControl& capture,
                       const CheckControl& compare) {
  const bool rising = t.edge.index == 1;
  std::string mode;
  switch (GetCheckedRadioIndex(t.mode)) {
    case 1: mode = "tPWM"; break;
    case 2: mode = std::string("tCC") + (rising ? "|CAPT_L2H" : "|CAPT_H2L"); break;
    default: mode = t.external.checked ? std::string("tEXT") + (rising ? "|EXT_L2H" : "|ext_H2L") : "tSW";
  }
  if (overflow.checked) mode += "|OVFL_INT";
  if (capture.checked) mode += "|CAPT_INT";
  if (compare.checked) mode += "|COMP_INT";
  return Line("   setup_timer_" + std::to_string(number) + "(" + mode + ",DIV_BY_" + std::to_string(t.Prescaler()) +
              "," + std::to_string(t.compare1) + "," + std::to_string(t.compare2) + ");");
}

std::string OtherCode(int section, SxWizardState& s) {
  if (section != 3) return "";
  static const char* const comparator[] = {"   read_comp(COMP_DISABLE);", "   read_comp(COMP_ENABLE);",
                                           "   read_comp(COMP_ENABLE|CMP_RB0);"};
  std::string text;
  // Timer 1's presence stands for both timers. The comparator line below is written for every
  // part.
  if (s.HasTimer1()) {
    text += TimerSetup(1, s.timer1, s.intt1, s.intt1capt, s.intt1comp);
    text += TimerSetup(2, s.timer2, s.intt2, s.intt2capt, s.intt2comp);
  }
  return text + Line(comparator[std::clamp(s.comparatorMode, 0, 2)]);
}

std::string DriversCode(int section, const SxWizardState& s) {
  std::string text;
  for (size_t item = 0; item < s.drivers.itemRecords.size(); ++item) {
    if (!s.driverlist.Checked(item)) continue;
    // A list position is not a record number: itemRecords translates it into an index of
    // `entries`.
    const wiz::TDriverEntry& d = s.drivers.entries[s.drivers.itemRecords[item]];
    if (section == 2) text += Line("#include <" + d.Header + ">");
    if (section == 3) text += Line("   " + d.InitCall);
  }
  return text;
}

// An empty handler framed by blank lines; "rb0" gives "#int_rb0" and "rb0_isr() {".
std::string Handler(const std::string& name) {
  return Line("") + Line("#int_" + name) + Line(name + "_isr() {") + Line("") + Line("}") + Line("");
}

std::string InterruptsCode(int section, const SxWizardState& s) {
  std::string text;
  if (section == 2) {
    // The common handler replaces the eight per-pin ones. The boxes of the single pins still
    // decide the setup_miwu line in section 3.
    if (s.intrb.checked) {
      text += Handler("rb");
    } else {
      for (int n = 0; n < 8; ++n)
        if (s.intrbn[size_t(n)].on.checked) text += Handler("rb" + std::to_string(n));
    }
    const std::pair<const CheckControl*, const char*> others[] = {
        {&s.intrtcc, "rtcc"},   {&s.intt1, "timer1"},    {&s.intt1comp, "t1_comp"}, {&s.intt1capt, "t1_capt"},
        {&s.intt2, "timer2"}, {&s.intt2comp, "t2_comp"}, {&s.intt2capt, "t2_capt"}};
    for (const auto& [box, name] : others)
      if (box->checked) text += Handler(name);
  } else if (section == 3) {
    bool any = false;
    std::string words;
    // Bit 7 comes first, as in the set_mode calls. With only pin 0 on and its falling edge
    // checked, the list is seven times miwuOFF, then miwuH2L. With no pin on, the line is left
    // out.
    for (int n = 7; n >= 0; --n) {
      const SxPinInterrupt& p = s.intrbn[size_t(n)];
      any |= p.on.checked;
      words += std::string(!p.on.checked ? "miwuOFF" : p.fallingEdge.checked ? "miwuH2L" : "miwuL2H") + (n > 0 ? "," : "");
    }
    if (any) text += Line("   setup_miwu(" + words + ");");
  }
  return text;
}

}  // namespace

// Captions must match exactly, because an unknown one silently yields no code. The "Timers" and
// "Other" pages may also change the state, by checking the first item of an unset group.
std::string SxWizard::PageCode(int section, std::string_view caption) {
  if (caption == "General") return GeneralCode(section, s);
  if (caption == "I/O Pins") return IoPinsCode(section, s);
  if (caption == "Communications") return CommunicationsCode(section, s);
  if (caption == "Timers") return TimersCode(section, s);
  if (caption == "Other") return OtherCode(section, s);
  if (caption == "Drivers") return DriversCode(section, s);
  if (caption == "Interrupts") return InterruptsCode(section, s);
  return "";  // "Analog" and anything else
}

std::string SxWizard::ViewCode(std::string_view caption) {
  static const char* const headings[] = {"Inserted into .h file:", "Inserted into .c file before main():",
                                         "Inserted into .c file in main():"};
  std::string text;
  for (int section = 1; section <= 3; ++section) {
    const std::string code = PageCode(section, caption);
    if (!code.empty()) text += std::string(kEol) + headings[section - 1] + kEol + kEol + code;
  }
  return text;
}

void WriteTextLines(std::string& out, std::string_view text) {
  while (!text.empty()) {
    const size_t cr = text.find('\r');
    // Without a CR the position is npos, and substr then takes all that is left.
    out += std::string(text.substr(0, cr)) + kEol;
    if (cr == std::string_view::npos) break;
    // Drops the CR and the character after it, and min covers a CR that ends the text. "a\r\n"
    // therefore gives one line, with no empty line after it.
    text.remove_prefix(std::min(cr + 2, text.size()));
  }
}

std::string SxWizard::MainFileText(const std::string& headerFile) {
  std::string out;
  WriteTextLines(out, "#include \"" + headerFile + "\"");
  for (const char* page : kCodePageOrder) WriteTextLines(out, PageCode(2, page));
  // Comes out as two blank lines, the opening of main and one more blank line. Section 2 code must
  // stand before it and section 3 code after it, up to the closing brace.
  WriteTextLines(out, "\r\n\r\nvoid main() {\r\n\r\n");
  for (const char* page : kCodePageOrder) WriteTextLines(out, PageCode(3, page));
  WriteTextLines(out, "\r\n}");
  return out;
}

std::string SxWizard::HeaderFileText() {
  std::string out;
  WriteTextLines(out, "#include <" + s.NP_DEVICE.Text() + ".h>");
  for (const char* page : kCodePageOrder) WriteTextLines(out, PageCode(1, page));
  WriteTextLines(out, "\r\n");
  return out;
}

std::string SxMainFileName(const std::string& chosen) {
  const std::filesystem::path path(chosen);
  // A dot anywhere in the file name counts: "/a.b/prog" becomes "/a.b/prog.c", while "prog.txt"
  // stays as it is.
  return path.filename().string().find('.') == std::string::npos ? chosen + ".c" : chosen;
}

std::string SxHeaderFileName(const std::string& mainFile) {
  return std::filesystem::path(mainFile).replace_extension(".h").string();
}

bool WriteSxProjectFiles(SxWizard& wizard, const std::string& mainFile, const std::string& headerFile,
                         std::string& error) {
  const std::string header = wizard.HeaderFileText();
  // The main file goes first, and when it fails the header is not touched. When only the header
  // fails, the new main file is already in place. `headerFile` enters the include line exactly as
  // passed, including any folder.
  return plat::WriteFileAtomically(mainFile, wizard.MainFileText(headerFile), error) &&
         plat::WriteFileAtomically(headerFile, header, error);
}

}  // namespace tools
