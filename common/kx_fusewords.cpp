// The #fuses vocabulary.
#include "kx_fusewords.h"

#include "platform/text.h"

namespace kx {

// The state column holds the level of the configuration bits, not whether the feature is on: WDT
// has 1 and PUT has 0, yet both enable their timer. Two words can mean the same and differ only in
// the field they set, as PUT (PWRTE) and PUT_HI (PWRTEN) do, so pick a word by its field and not
// by its description. The number in a word is not always the ratio either: WDT4 is 1:4, but WPOST4
// is 1:8, because WPOSTn stands for 1:2^(n-1). A new word whose value is not the same on each part
// needs state -1.
const std::vector<FuseWord>& FuseWords() {
  // Built once, on the first call, and never changed afterwards. The lookups below hand out
  // pointers to its elements, and those stay valid only because nothing adds to or reorders the
  // vector after it is built. The order of the rows is visible to callers too, since
  // FuseWordsOfField returns its matches in that order.
  static const std::vector<FuseWord> words = {
      // Oscillator selection: the values differ from part to part.
      {"LP", "FOSC", -1, "Low-power crystal"},
      {"XT", "FOSC", -1, "Crystal or resonator"},
      {"HS", "FOSC", -1, "High-speed crystal or resonator"},
      {"RC", "FOSC", -1, "External resistor-capacitor"},
      {"RC_IO", "FOSC", -1, "External resistor-capacitor, clock-out pin used as I/O"},
      {"EC", "FOSC", -1, "External clock input"},
      {"EC_IO", "FOSC", -1, "External clock, clock-out pin used as I/O"},
      {"INTRC", "FOSC", -1, "Internal RC oscillator, clock out"},
      {"INTRC_IO", "FOSC", -1, "Internal RC oscillator, clock-out pin used as I/O"},
      {"EXTRC", "FOSC", -1, "External RC oscillator, clock out"},
      {"EXTRC_IO", "FOSC", -1, "External RC oscillator, clock-out pin used as I/O"},
      {"H4", "FOSC", -1, "High-speed crystal with 4x PLL"},
      {"HSPLL", "FOSC", -1, "High-speed crystal with PLL"},
      {"FRC", "FOSC", -1, "Fast internal RC oscillator"},
      {"PRIMARY", "FOSC", -1, "Primary oscillator"},
      // The internal 4 MHz RC oscillator of the SX parts and its divided clocks.
      {"INT4MHZ", "FOSC", -1, "Internal RC oscillator, 4 MHz"},
      {"INT2MHZ", "FOSC", -1, "Internal RC oscillator, 2 MHz"},
      {"INT1MHZ", "FOSC", -1, "Internal RC oscillator, 1 MHz"},
      {"INT500KHZ", "FOSC", -1, "Internal RC oscillator, 500 kHz"},
      {"INT250KHZ", "FOSC", -1, "Internal RC oscillator, 250 kHz"},
      {"INT125KHZ", "FOSC", -1, "Internal RC oscillator, 125 kHz"},
      {"INT62KHZ", "FOSC", -1, "Internal RC oscillator, 62.5 kHz"},
      {"INT31KHZ", "FOSC", -1, "Internal RC oscillator, 31.25 kHz"},
      // Watchdog timer.
      {"WDT", "WDTE", 1, "Watchdog timer enabled"},
      {"NOWDT", "WDTE", 0, "Watchdog timer disabled"},
      // Watchdog postscale of PIC18 parts: the values differ from part to part.
      {"WDT1", "WDTPS", -1, "Watchdog timer postscale 1:1"},
      {"WDT2", "WDTPS", -1, "Watchdog timer postscale 1:2"},
      {"WDT4", "WDTPS", -1, "Watchdog timer postscale 1:4"},
      {"WDT8", "WDTPS", -1, "Watchdog timer postscale 1:8"},
      {"WDT16", "WDTPS", -1, "Watchdog timer postscale 1:16"},
      {"WDT32", "WDTPS", -1, "Watchdog timer postscale 1:32"},
      {"WDT64", "WDTPS", -1, "Watchdog timer postscale 1:64"},
      {"WDT128", "WDTPS", -1, "Watchdog timer postscale 1:128"},
      // Code protection (active low).
      {"PROTECT", "CP", 0, "Code protected from reads"},
      {"NOPROTECT", "CP", 1, "Code not protected"},
      {"CPD", "CPD", 0, "Data memory protected"},
      {"NOCPD", "CPD", 1, "Data memory not protected"},
      // Master clear pin.
      {"MCLR", "MCLRE", 1, "Master clear pin enabled"},
      {"NOMCLR", "MCLRE", 0, "Master clear pin used as I/O"},
      // Internal oscillator frequency.
      {"IOSCFS_8", "IOSCFS", 1, "Internal oscillator at 8 MHz"},
      {"IOSCFS_4", "IOSCFS", 0, "Internal oscillator at 4 MHz"},
      // Weak pull-up on the master clear pin (active low).
      {"PULLUP", "MCPU", 0, "Pull-up on the master clear pin enabled"},
      {"NOPULLUP", "MCPU", 1, "Pull-up on the master clear pin disabled"},
      // Power-up timer (active low on the 14-bit core).
      {"PUT", "PWRTE", 0, "Power-up timer enabled"},
      {"NOPUT", "PWRTE", 1, "Power-up timer disabled"},
      {"PUT_HI", "PWRTEN", 0, "Power-up timer enabled"},
      {"NOPUT_HI", "PWRTEN", 1, "Power-up timer disabled"},
      // Brown-out reset.
      {"BROWNOUT", "BOREN", 1, "Reset when brownout detected"},
      {"NOBROWNOUT", "BOREN", 0, "Brown-out reset disabled"},
      // Device reset timer.
      {"DRT", "DRTEN", 1, "Device reset timer enabled"},
      {"NODRT", "DRTEN", 0, "Device reset timer disabled"},
      // Parity bit kept in the configuration word by some parts.
      {"PARITY_SET", "PARITY", 1, "Configuration parity bit set"},
      {"PARITY_CLEAR", "PARITY", 0, "Configuration parity bit clear"},
      // Low-voltage programming.
      {"LVP", "LVP", 1, "Low Voltage Programming on B3(PIC16) or B5(PIC18)"},
      {"NOLVP", "LVP", 0, "Low-voltage programming disabled"},
      // In-circuit debugger.
      {"DEBUG", "DEBUG", 0, "Debug mode enabled"},
      {"NODEBUG", "DEBUG", 1, "Debug mode disabled"},
      // Flash self-write.
      {"WRT", "WRT", 0, "Program memory writes protected"},
      {"NOWRT", "WRT", 1, "Program memory writable"},
      // PIC18 specific.
      {"STVREN", "STVREN", 1, "Stack overflow causes a reset"},
      {"NOSTVREN", "STVREN", 0, "Stack overflow does not reset"},
      {"OSCSEN", "OSCSEN", 0, "Oscillator switching enabled"},
      {"NOOSCSEN", "OSCSEN", 1, "Oscillator switching disabled"},
      {"FCMEN", "FCMEN", 1, "Fail-safe clock monitor enabled"},
      {"NOFCMEN", "FCMEN", 0, "Fail-safe clock monitor disabled"},
      {"IESO", "IESO", 1, "Internal-external switch-over enabled"},
      {"NOIESO", "IESO", 0, "Internal-external switch-over disabled"},
      {"PBADEN", "PBADEN", 1, "Port B pins start as analog inputs"},
      {"NOPBADEN", "PBADEN", 0, "Port B pins start as digital I/O"},
      {"XINST", "XINST", 1, "Extended instruction set enabled"},
      {"NOXINST", "XINST", 0, "Extended instruction set disabled"},
      {"VREGEN", "VREGEN", 1, "USB voltage regulator enabled"},
      {"NOVREGEN", "VREGEN", 0, "USB voltage regulator disabled"},
      // PIC24/dsPIC specific.
      {"JTAG", "JTAGEN", 1, "JTAG port enabled"},
      {"NOJTAG", "JTAGEN", 0, "JTAG port disabled"},
      {"CKSFSM", "FCKSM", -1, "Clock switching and monitor enabled"},
      {"NOCKSFSM", "FCKSM", -1, "Clock switching and monitor disabled"},
      // Watchdog prescalers and postscalers of PIC24/dsPIC parts, which the
      // wizard writes from its watchdog page: the values differ from part to part.
      {"WSPA1", "FWPSA", -1, "Watchdog prescaler A 1:1"},
      {"WSPA8", "FWPSA", -1, "Watchdog prescaler A 1:8"},
      {"WSPA64", "FWPSA", -1, "Watchdog prescaler A 1:64"},
      {"WSPA512", "FWPSA", -1, "Watchdog prescaler A 1:512"},
      {"WSPB1", "FWPSB", -1, "Watchdog prescaler B 1:1"},
      {"WSPB2", "FWPSB", -1, "Watchdog prescaler B 1:2"},
      {"WSPB3", "FWPSB", -1, "Watchdog prescaler B 1:3"},
      {"WSPB4", "FWPSB", -1, "Watchdog prescaler B 1:4"},
      {"WSPB5", "FWPSB", -1, "Watchdog prescaler B 1:5"},
      {"WSPB6", "FWPSB", -1, "Watchdog prescaler B 1:6"},
      {"WSPB7", "FWPSB", -1, "Watchdog prescaler B 1:7"},
      {"WSPB8", "FWPSB", -1, "Watchdog prescaler B 1:8"},
      {"WSPB9", "FWPSB", -1, "Watchdog prescaler B 1:9"},
      {"WSPB10", "FWPSB", -1, "Watchdog prescaler B 1:10"},
      {"WSPB11", "FWPSB", -1, "Watchdog prescaler B 1:11"},
      {"WSPB12", "FWPSB", -1, "Watchdog prescaler B 1:12"},
      {"WSPB13", "FWPSB", -1, "Watchdog prescaler B 1:13"},
      {"WSPB14", "FWPSB", -1, "Watchdog prescaler B 1:14"},
      {"WSPB15", "FWPSB", -1, "Watchdog prescaler B 1:15"},
      {"WSPB16", "FWPSB", -1, "Watchdog prescaler B 1:16"},
      {"WPRES8", "FWPSA", -1, "Watchdog prescaler 1:8"},
      {"WPRES32", "FWPSA", -1, "Watchdog prescaler 1:32"},
      {"WPRES128", "FWPSA", -1, "Watchdog prescaler 1:128"},
      {"WPRES512", "FWPSA", -1, "Watchdog prescaler 1:512"},
      {"WPOST1", "WDTPS24", -1, "Watchdog postscaler 1:1"},
      {"WPOST2", "WDTPS24", -1, "Watchdog postscaler 1:2"},
      {"WPOST3", "WDTPS24", -1, "Watchdog postscaler 1:4"},
      {"WPOST4", "WDTPS24", -1, "Watchdog postscaler 1:8"},
      {"WPOST5", "WDTPS24", -1, "Watchdog postscaler 1:16"},
      {"WPOST6", "WDTPS24", -1, "Watchdog postscaler 1:32"},
      {"WPOST7", "WDTPS24", -1, "Watchdog postscaler 1:64"},
      {"WPOST8", "WDTPS24", -1, "Watchdog postscaler 1:128"},
      {"WPOST9", "WDTPS24", -1, "Watchdog postscaler 1:256"},
      {"WPOST10", "WDTPS24", -1, "Watchdog postscaler 1:512"},
      {"WPOST11", "WDTPS24", -1, "Watchdog postscaler 1:1024"},
      {"WPOST12", "WDTPS24", -1, "Watchdog postscaler 1:2048"},
      {"WPOST13", "WDTPS24", -1, "Watchdog postscaler 1:4096"},
      {"WPOST14", "WDTPS24", -1, "Watchdog postscaler 1:8192"},
      {"WPOST15", "WDTPS24", -1, "Watchdog postscaler 1:16384"},
      {"WPOST16", "WDTPS24", -1, "Watchdog postscaler 1:32768"},
  };
  return words;
}

// Scans the table from the top and returns the first entry whose word matches. Each word occurs
// once in the table, so the order does not affect the result today; a second row with the same
// word would never be found here. Only the word column is searched: "WDTE" is a field and gives
// nullptr, while "LVP" is both a word and a field and gives the entry of the word. The pointer
// belongs to the table, so callers must not delete it.
const FuseWord* FindFuseWord(std::string_view word) {
  // The loop variable has to be a reference. Its address is returned, and with a copy that address
  // would point to a local that is gone once the function ends.
  for (const auto& w : FuseWords())
    if (plat::EqualsIgnoreCase(w.word, word)) return &w;
  // An unknown word is an ordinary result and not an error here, so callers have to test for
  // nullptr before they read the field or the state.
  return nullptr;
}

// Collects the alternatives for one field, which for a two-way field is the pair that sets and
// clears it: "WDTE" gives WDT and NOWDT. The whole field name is compared, so "WDTE", "WDTPS" and
// "WDTPS24" stay three separate groups. Rows of one field need not be adjacent: "FWPSA" gives the
// four WSPA words and then the four WPRES words, although the WSPB rows lie between them. The
// result covers the whole vocabulary, not what one particular part supports.
std::vector<const FuseWord*> FuseWordsOfField(std::string_view field) {
  std::vector<const FuseWord*> out;
  // Taken by reference for the same reason as in FindFuseWord: the stored addresses must be those
  // of the table's rows.
  for (const auto& w : FuseWords())
    if (plat::EqualsIgnoreCase(w.field, field)) out.push_back(&w);
  // Empty when no row names the field. The vector is the caller's own, but the entries it points
  // to remain the table's, and none of the pointers is null.
  return out;
}

}  // namespace kx
