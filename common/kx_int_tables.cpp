/*
 * Turns compact per-family text lists into interrupt entries and keeps the tables a program's
 * interrupts need: flag and enable bits, priority order, handlers and options. The texts are
 * parsed once, on the first request for a family, and an entry's position in its list plus one is
 * its interrupt number. INIT_INTERRUPT_TABLES selects the list and resets the flags, enables,
 * priorities and handlers, so it comes before handlers are set or priorities changed. Names are
 * then resolved to numbers through a set of permitted interrupts, because one name can stand at
 * several numbers in a family.
 */
#include "kx_int_tables.h"

#include <cstdio>
#include <map>

namespace kx {

namespace {

// One family letter with its whole list as text. Interrupt numbers come from the position in the
// text, so a new item belongs at the end: inserting one earlier renumbers all that follow it.
struct FamilyText {
  char family;
  const char* text;
};

// Each family's list in interrupt-number order: "NAME flag/enable[/priority]"
// with register (hex) "." bit, "NAME (code)" for family D, names alone for S.
const FamilyText kFamilyTexts[] = {
    {'S',
     "RB0,RB1,RB2,RB3,RB4,RB5,RB6,RB7,RB,RTCC,TIMER1,T1_CAPT,T1_COMP,TIMER2,T2_CAPT,T2_COMP"
    },
    {'M',
     "RTCC 0B.2/0B.5,RB 0B.0/0B.3,RC 0C.2/8C.2,EXT 0B.1/0B.4,AD 08.1/0B.6,AD 0C.1/8C.1,AD 0C.6/8C.6,"
     "ADOF 0C.0/8C.0,TBE 0C.4/8C.4,RDA 0C.5/8C.5,TIMER1 0C.0/8C.0,TIMER2 0C.1/8C.1,CCP1 0C.2/8C.2,"
     "CCP1 0C.6/8C.6,CCP2 0D.0/8D.0,SSP 0C.3/8C.3,I2C 0C.3/8C.3,PSP 0C.7/8C.7,LCD 0C.7/8C.7,"
     "COMP 0C.7/8C.7,COMP 0C.6/8C.6,BUTTON 0C.4/8C.4,BUSCOL 0D.3/8D.3,LOWVOLT 0D.7/8D.7,"
     "EEPROM 0D.4/8D.4,EEPROM 88.4/0B.6,USB 0C.3/8C.3,TIMER0 0B.2/0B.5,EEPROM 0C.7/8C.7,"
     "COMP 0C.3/8C.3,RA 0B.0/0B.3,COMP 0D.6/8D.6,OSC_FAIL 0D.7/8D.7,CCP1 0C.5/8C.5,COMP2 0C.4/8C.4,"
     "OSC_FAIL 0C.2/8C.2,TBE 0C.1/8C.1,LOWVOLT 0D.5/8D.5,CCP3 0D.1/8D.1,LOWVOLT 0C.6/8C.6,"
     "CR 0C.5/8C.5,LCD 0D.4/8D.4,LOWVOLT 0D.2/8D.2,COMP 0D.5/8D.5,COMP2 0D.6/8D.6,COMP1 0C.4/8C.4,"
     "COMP2 0C.5/8C.5,ULPWU 0D.2/8D.2"
    },
    {'E',
     "RC 0B.0/0B.3,EXT 0B.1/0B.4,TIMER0 0B.2/0B.5,TIMER1 11.0/91.0,TIMER2 11.1/91.1,CCP1 11.2/91.2,"
     "SSP 11.3/91.3,TBE 11.4/91.4,RDA 11.5/91.5,AD 11.6/91.6,TIMER1_GATE 11.7/91.7,CCP1 12.0/92.0,"
     "SPARE 12.1/92.1,LCD 12.2/92.2,BUSCOL 12.3/92.3,EEPROM 12.4/92.4,COMP 12.5/92.5,COMP2 12.6/92.6,"
     "OSC_FAIL 12.7/92.7,SPARE 13.0/93.0,TIMER4 13.1/93.1,SPARE 13.2/93.2,TIMER6 13.3/93.3,"
     "CCP3 13.4/93.4,CCP4 13.5/93.5,CCP5 13.6/93.6,SPARE 13.7/93.7"
    },
    {'H',
     "RTCC FF2.2/FF2.5/FF1.2,TIMER0 FF2.2/FF2.5/FF1.2,TIMER1 F9E.0/F9D.0/F9F.0,"
     "TIMER2 F9E.1/F9D.1/F9F.1,TIMER3 FA1.1/FA0.1/FA2.1,EXT FF2.1/FF2.4/00.0,EXT1 FF0.0/FF0.3/FF0.6,"
     "EXT2 FF0.1/FF0.4/FF0.7,EXT3 FF0.2/FF0.5/00.0,RB FF2.0/FF2.3/FF1.0,PSP F9E.7/F9D.7/F9F.7,"
     "AD F9E.6/F9D.6/F9F.6,RDA F9E.5/F9D.5/F9F.5,TBE F9E.4/F9D.4/F9F.4,SSP F9E.3/F9D.3/F9F.3,"
     "CCP1 F9E.2/F9D.2/F9F.2,CCP2 FA1.0/FA0.0/FA2.0,BUSCOL FA1.3/FA0.3/FA2.3,"
     "LOWVOLT FA1.2/FA0.2/FA2.2,CANIRX FA4.7/FA3.7/FA5.7,CANWAKE FA4.6/FA3.6/FA5.6,"
     "CANERR FA4.5/FA3.5/FA5.5,COMP FA1.6/FA0.6/FA2.6,EEPROM FA1.4/FA0.4/FA2.4,TBE0 FA4.2/FA3.2/FA5.2,"
     "TBE1 FA4.3/FA3.3/FA5.3,TBE2 FA4.4/FA3.4/FA5.4,RDA0 FA4.0/FA3.0/FA5.0,RDA1 FA4.1/FA3.1/FA5.1,"
     "RDA2 FA4.5/FA3.5/FA5.5,TBE2 FA4.4/FA3.4/FA5.4,TIMER4 FA4.3/FA3.3/FA5.3,CCP3 FA4.0/FA3.0/FA5.0,"
     "CCP4 FA4.1/FA3.1/FA5.1,CCP5 FA4.2/FA3.2/FA5.2,CANTX2 FA4.4/FA3.4/FA5.4,CANTX1 FA4.3/FA3.3/FA5.3,"
     "CANTX0 FA4.2/FA3.2/FA5.2,CANRX1 FA4.1/FA3.1/FA5.1,CANRX0 FA4.0/FA3.0/FA5.0,"
     "OSCF FA1.7/FA0.7/FA2.7,LVD FA1.2/FA0.2/FA2.2,PWMTB FA4.4/FA3.4/FA5.4,IC3DR FA4.3/FA3.3/FA5.3,"
     "IC2QEI FA4.2/FA3.2/FA5.2,IC1 FA4.1/FA3.1/FA5.1,TIMER5 FA4.0/FA3.0/FA5.0,LCD FA4.6/FA3.6/00.0,"
     "SPP F9E.7/F9D.7/FA5.1,USB FA1.5/FA0.5/00.0,BUSCOL2 FA4.6/FA3.6/FA5.6,SSP2 FA4.7/FA3.7/F9F.7,"
     "EXT3 FF0.2/FF0.5/FF1.1,COMP0 F9E.1/F9D.1/F9F.1,COMP1 F9E.2/F9D.2/F9F.2,COMP2 F9E.3/F9D.3/F9F.3,"
     "TIMER5 FA4.0/FA3.0/FA5.0,CCP1 FA4.1/FA3.1/FA5.1,CCP2 FA4.2/FA3.2/FA5.2,ETH FA1.5/FA0.5/FA2.5,"
     "COMP2 FA1.5/FA0.5/FA2.5,PMP F9E.7/F9D.7/F9F.7,USB FA1.4/FA0.4/FA2.4,SSP2 FA4.7/FA3.7/FA5.7,"
     "USB FA1.2/FA0.2/FA2.2"
    },
    {'U',
     "STACK 06.0/07.0,TRAP 06.1/07.1,PORTA 06.2/07.2,DATA_EEPROM 06.3/07.3,PROGRAM_EEPROM 06.4/07.4,"
     "TIMER 08.0/09.0,SMBUS 08.1/09.1,OVER_CURRENT 08.2/09.2,ADC 08.3/09.3,POWER_FAIL 08.4/09.4,"
     "FUEL_GAUGE 08.5/09.5,WDT 08.6/09.6,TIMERAB 06.5/07.5,SPI 08.1/09.1,UART 08.7/09.7"
    },
    {'D',
     "OSCFAIL (1),ADDRERR (2),STACKERR (3),MATHERR (4),DMAERR (5),EXT0 (8),IC1 (9),OC1 (10),"
     "TIMER1 (11),IC2 (12),OC2 (13),TIMER2 (14),TIMER3 (15),SPI1 (16),RDA (17),TBE (18),ADC1 (19),"
     "EEPROM (20),SI2C (21),MI2C (22),CNI (23),EXT1 (24),EXT2 (25),IC7 (25),IC8 (26),PWMSEM (26),"
     "OC3 (27),PWM1 (27),OC4 (28),PWM2 (28),TIMER4 (29),PWM3 (29),TIMER5 (30),PWM4 (30),EXT2 (31),"
     "RDA2 (32),TBE2 (33),SPI2 (34),CAN1 (35),CNI (35),IC3 (36),IC4 (37),AC1 (37),IC5 (38),AC2 (38),"
     "IC6 (39),AC3 (39),OC5 (40),AC4 (40),OC6 (41),OC7 (42),OC8 (43),EXT3 (44),EX4 (45),ADCP0 (45),"
     "CAN2 (46),ADCP1 (46),PWM1 (47),ADCP2 (47),QEI (48),ADCP3 (48),DCI (49),ADCP4 (49),LOWVOLT (50),"
     "ADCP5 (50),FAULTA (51),unused (51),FAULTB (52),DMA0 (12),IC2 (13),OC2 (14),TIMER2 (15),"
     "TIMER3 (16),SPI1E (17),SPI1 (18),RDA (19),TBE (20),ADC1 (21),DMA1 (22),RESERVED (23),SI2C (24),"
     "MI2C (25),RESERVED (26),CNI (27),EXT1 (28),ADC2 (29),IC7 (30),IC8 (31),DMA2 (32),OC3 (33),"
     "OC4 (34),TIMER4 (35),TIMER5 (36),EXT2 (37),RDA2 (38),TBE2 (39),SPI2E (40),SPI2 (41),C1RX (42),"
     "CAN1 (43),DMA3 (44),IC3 (45),IC4 (46),IC5 (47),IC6 (48),OC5 (49),OC6 (50),OC7 (51),OC8 (52),"
     "RESERVED (53),DMA4 (54),TIMER6 (55),TIMER7 (56),SI2C2 (57),MI2C2 (58),TIMER8 (59),TIMER9 (60),"
     "EXT3 (61),EXT4 (62),C2RX (63),CAN2 (64),PMP (65),QEI (66),DCIE (67),DCI (68),DMA5 (69),"
     "RESERVED (70),FAULTA (71),FAULTB (72),UART1E (73),UART2E (74),RESERVED (75),DMA6 (76),DMA7 (77),"
     "C1TX (78),C2TX (79),RESERVED (80),PMP2 (81),FAULTA2 (82),EX1 (28),UART3E (89),RDA3 (90),"
     "TBE3 (91),UART4E (95),RDA4 (96),TBE4 (97),USB (94),RESERVED (82),RESERVED (12),SPIE (17),"
     "RESERVED (22),COMP (26),RESERVED (29),RESERVED (30),RESERVED (31),RESERVED (32),RESERVED (42),"
     "RESERVED (43),RESERVED (44),RESERVED (48),RESERVED (50),RESERVED (51),RESERVED (52),PMP (53),"
     "RESERVED (54),RESERVED (55),RESERVED (56),RESERVED (59),RESERVED (60),RESERVED (63),"
     "RESERVED (64),RESERVED (69),RTC (70),CRC (75),RESERVED (76),RESERVED (77),RESERVED (78),"
     "RESERVED (79),LVD (80)"
    },
};

// Packs a register and bit into one number, register * 8 + bit. The register is read as hex and
// the bit as decimal: "0B.2" gives 11 * 8 + 2 = 90. "00.0" gives 0, the same as text without a
// dot.
uint16_t BitAddress(const std::string& text) {
  const size_t dot = text.find('.');
  if (dot == std::string::npos) return 0;
  const unsigned reg = unsigned(std::stoul(text.substr(0, dot), nullptr, 16));
  const unsigned bit = unsigned(std::stoul(text.substr(dot + 1)));
  return uint16_t(reg * 8 + bit);
}

InterruptEntry ParseEntry(const std::string& item) {
  InterruptEntry e;
  // An item without a blank is a bare name, as in family S: substr up to npos then takes all of
  // it, and the bit fields keep their initial values.
  const size_t blank = item.find(' ');
  e.name = item.substr(0, blank);
  if (blank == std::string::npos) return e;
  std::string rest = item.substr(blank + 1);
  if (rest[0] == '(') {
    // stoul stops at the closing bracket, so "(35)" yields 35.
    e.code = uint8_t(std::stoul(rest.substr(1)));
    return e;
  }
  // The order of these pointers is the order of the parts between slashes. With only two parts the
  // loop ends early and the priority is left untouched.
  uint16_t* fields[] = {&e.flag, &e.enable, &e.priority};
  size_t start = 0;
  for (uint16_t* field : fields) {
    if (start > rest.size()) break;
    // For the last part slash is npos, and the oversized length this gives substr is cut at the
    // end of the text.
    const size_t slash = rest.find('/', start);
    *field = BitAddress(rest.substr(start, slash - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return e;
}

std::map<char, std::vector<InterruptEntry>> BuildLists() {
  std::map<char, std::vector<InterruptEntry>> lists;
  for (const FamilyText& f : kFamilyTexts) {
    std::vector<InterruptEntry>& list = lists[f.family];
    const std::string text = f.text;
    for (size_t start = 0; start <= text.size();) {
      size_t comma = text.find(',', start);
      // The last item has no comma after it. Using the text's end instead moves start past the
      // size, which ends the loop.
      if (comma == std::string::npos) comma = text.size();
      list.push_back(ParseEntry(text.substr(start, comma - start)));
      start = comma + 1;
    }
  }
  return lists;
}

std::string Hex2(unsigned v) {
  char b[16];
  std::snprintf(b, sizeof b, "%02X", v);
  return b;
}

// Reverses BitAddress: 90 becomes "0B.2". Registers above FF simply take three digits, as in
// "FF2.5".
std::string BitText(uint16_t address) { return Hex2(address / 8u) + "." + std::to_string(address % 8u); }

}  // namespace

// An unknown letter gets a shared empty list. Both statics live until the program exits, so the
// tables can keep a pointer to the result.
const std::vector<InterruptEntry>& FamilyInterrupts(char family) {
  static const std::map<char, std::vector<InterruptEntry>> lists = BuildLists();
  static const std::vector<InterruptEntry> none;
  auto it = lists.find(family);
  return it == lists.end() ? none : it->second;
}

void InterruptTables::INIT_INTERRUPT_TABLES(char family) {
  family_ = family;
  list_ = &FamilyInterrupts(family);
  flags_.fill(0);
  enables_.fill(0);
  // Family S lists names alone, so its flags and enables stay 0. INTERRUPT_NAME relies on that to
  // recognise it.
  const bool bits = family != 'S';
  for (size_t i = 0; bits && i < list_->size() && i < 255; ++i) {
    const InterruptEntry& e = (*list_)[i];
    // For family D this slot holds the vector code and not a bit address. Index 0 stays unused
    // because interrupt numbers start at 1.
    flags_[i + 1] = family == 'D' ? e.code : e.flag;
    enables_[i + 1] = e.enable;
  }
  // Starts with each interrupt at the priority equal to its own number.
  for (unsigned k = 0; k < 256; ++k) priority_[k] = uint8_t(k);
  handlers_.fill(0);
}

// The name must match exactly, case included. Where a family repeats a name, such as EXT3 in H,
// the set decides which number is meant, and the lowest permitted one wins.
uint8_t InterruptTables::FIND_INTERRUPT(std::string_view name, const InterruptSet& set) const {
  for (size_t i = 0; i < list_->size() && i < 255; ++i)
    if ((*list_)[i].name == name && InSet(set, unsigned(i + 1))) return uint8_t(i + 1);
  return kNoInterrupt;
}

// Moves the listed interrupts to the front in the order given, and the others keep their relative
// order behind them. With priorities 1,2,3,4,5 and a list naming numbers 4 and 2, the first step
// gives 4,1,2,3,5 and the second 4,2,1,3,5. The result is empty on success, otherwise an error
// text; moves made before the bad item stay in place.
std::string InterruptTables::SET_INTERRUPT_PRIORITY(std::string text, const InterruptSet& set) {
  std::string compact;
  for (char c : text)
    if (c != ' ' && c != '\t') compact += c;
  if (compact.empty()) return "No interrupts listed";
  unsigned k = 1;
  size_t start = 0;
  while (start < compact.size()) {
    size_t comma = compact.find(',', start);
    if (comma == std::string::npos) comma = compact.size();
    std::string item = compact.substr(start, comma - start);
    start = comma + 1;
    if (item.size() >= 4) {
      std::string head = item.substr(0, 4);
      // Upper-cases a copy, so the prefix is accepted in either case while the rest of the name is
      // looked up as written.
      for (char& c : head) c = char(c >= 'a' && c <= 'z' ? c - 32 : c);
      if (head == "INT_") item.erase(0, 4);
    }
    const uint8_t n = FIND_INTERRUPT(item, set);
    unsigned old = 0;
    // The search starts at k, behind the interrupts already placed, so a name listed twice is not
    // found again and is reported as invalid.
    for (unsigned s = k; n != kNoInterrupt && s <= 255 && old == 0; ++s)
      if (priority_[s] == n) old = s;
    if (n == kNoInterrupt || old == 0 || k > 255) return "Invalid interrupt: " + item;
    // Shifts from the back so that no entry is overwritten before it is copied. Slots 1 to 255
    // therefore still hold each number once.
    for (unsigned s = old; s > k; --s) priority_[s] = priority_[s - 1];
    priority_[k++] = n;
  }
  return std::string();
}

std::string InterruptTables::INTERRUPT_NAME(unsigned n) const {
  if (n < 1 || n > list_->size() || n > 255) return std::string();
  const InterruptEntry& e = (*list_)[n - 1];
  if (flags_[1] == 0) return e.name;
  // Codes from 8 up are shown as vectors counted from 0 and lower ones as traps: EXT0 (8) reads
  // "v0" and OSCFAIL (1) reads "t1".
  if (family_ == 'D')
    return e.name + "   " + (e.code > 7 ? "v" + std::to_string(e.code - 8) : "t" + std::to_string(e.code));
  std::string text = e.name + "   " + BitText(flags_[n]) + "/" + BitText(enables_[n]);
  if (family_ == 'H') text += "/" + BitText(e.priority);
  return text;
}

// A function value of 0 clears the slot, since 0 means no handler throughout this class. Numbers
// outside -1 to 255 are ignored.
void InterruptTables::SET_INTERRUPT_HANDLER(int n, uint16_t function) {
  if (n >= -1 && n <= 255) handlers_[Slot(n)] = function;
}

uint16_t InterruptTables::INTERRUPT_HANDLER(int n) const { return n >= -1 && n <= 255 ? handlers_[Slot(n)] : 0; }

// Checks just the groups asked for, so with all three arguments false the answer is false. Numbers
// from 1 up count as specific.
bool InterruptTables::ANY_INTERRUPT_HANDLER(bool ask_default, bool ask_global, bool ask_specific) const {
  if (ask_default && handlers_[Slot(kIntDefault)]) return true;
  if (ask_global && handlers_[Slot(kIntGlobal)]) return true;
  for (int n = 1; ask_specific && n <= 255; ++n)
    if (handlers_[Slot(n)]) return true;
  return false;
}

int InterruptTables::INTERRUPT_OF_FUNCTION(uint16_t function) const {
  // Without this test, 0 would match the empty slots.
  if (function == 0) return kNotAHandler;
  int found = kNotAHandler;
  for (int n = -1; n <= 255; ++n)
    if (handlers_[Slot(n)] == function) found = n;
  return found;
}

void InterruptTables::SET_INTERRUPT_OPTIONS(int n, uint8_t options) {
  if (n >= -1 && n <= 255) options_[Slot(n)] = options;
}

uint8_t InterruptTables::INTERRUPT_OPTIONS(uint16_t n) const {
  // 0xFFFF is -1 in 16 bits. It has to be handled before the range test, which would answer 0 for
  // it.
  if (n == 0xFFFF) return options_[Slot(kIntDefault)];
  return n <= 255 ? options_[Slot(n)] : 0;
}

}  // namespace kx
