#include "advice.h"

#include "kx_dirs.h"
#include "platform/ini_file.h"
#include "platform/text.h"

namespace targetdiag {

const char* const kVerificationRequirementsLabel =
    "Make sure these requirements for connection from target to icd jack are satisfied:";
const std::vector<std::string> kVerificationRequirements = {
    "MCLR,VDD,GRND,ICSPCLK and ICSPDATA pins are connected to ICD jack.",
    "MCLR has a 47K resistor to VDD.",
    "There is no capacitor connected to the MCLR pin.",
    "ICSP CLK and ISCP DATA are not connected to anything else.",
    "If using ICSP DATA and CLK in code take care when using nomclr and intrc ",
    "fuses as certain conditions might prevent ICSP entry.",
    "No more than 12 inches cable from ICD jack to target.",
};
const char* const kOtherSuggestionsLabel = "Other suggestions:";
const std::vector<std::string> kVerificationSuggestions1 = {
    "If all the read values are $3fff for 14 bit pics or $ffff for 16 bit pics or the read ",
    "values differ from the expected values,check the following:",
    "1. Target is present and is properly connected to the icd jack",
    "2. Try switching the modular cable",
    "3. Check for noise on the VDD, MCLR, CLK and DATA lines",
    "4. Try switching the chip",
};
const std::vector<std::string> kVerificationSuggestions2 = {
    "If you get verification errors only for a few locations but all the other locations ",
    "were properly programmed check the hex file for duplicate values",
    "If the expected values are all 0000s then check if the chip is code protected. If ",
    "so make sure it can be bulk erased(vdd requirement for the bulk ",
    "erase is satisfied and bulk erase is selected in the options)",
};
const char* const kRunFullDiagnostic = "Run the full diagnostic";

const char* const kClockHelpLabel =
    "Check the target oscillator and MCLR. Make sure the target clock match the clock fuse and that the target is "
    "oscillating. Used View | Valid fuses to find the correct clock fuse.Most commonly used clock fuses are:";
const std::vector<ClockFuse> kClockFuses = {
    {"LP ", "Low power osc < 200 khz"},
    {"XT", "Crystal osc <= 4mhz"},
    {"HS ", "High speed Osc (> 4mhz)"},
    {"RC", "Resistor/Capacitor Osc with CLKOUT"},
    {"H4", "High speed osc with HW enabled 4X PLL"},
    {"EC", "External clock with CLKOUT"},
    {"EC_IO", "External clock"},
    {"RC_IO", "Resistor/Capacitor Osc"},
    {"INTRC", "Internal RC Osc"},
    {"INTRC_IO", "Internal RC Osc, no CLKOUT"},
};
const char* const kAlsoCheckLabel = "Also check the following:";
const std::vector<std::string> kAlsoCheck = {
    "MCLR, VDD, GRND,ISCPCLK and ICSP DATA are connected to the ICD ",
    "MCLR has a 47K resistor to VDD",
    "No capacitor is connected to MCLR",
    "ICSP CLK and ICSP DATA are not connected to anything else.",
    "No more than 12 inches cable from ICD to target.",
    "If using userstream connect b3 to the ICD ",
    "ICSP CLK and ICSP data not used in user code",
};

namespace {
constexpr const char* kWarningsSection = "ICD-WARNINGS";
constexpr const char* kWarningsKey = "warnings";
}  // namespace

bool DriverWarningsOn() {
  const plat::IniFile settings(kx::GetSettingsFileName());
  return plat::EqualsIgnoreCase(settings.ReadString(kWarningsSection, kWarningsKey, "on"), "on");
}

void SetDriverWarningsOn(bool on) {
  plat::IniFile settings(kx::GetSettingsFileName());
  settings.WriteString(kWarningsSection, kWarningsKey, on ? "on" : "off");
}

uint8_t TDriverWarning::Finish(bool continued, bool showWarnings) const {
  SetDriverWarningsOn(showWarnings);
  return continued ? 0 : 1;
}

SupportContacts ReadSupportContacts() {
  const plat::IniFile settings(kx::GetSettingsFileName());
  SupportContacts contacts;
  contacts.webPage = settings.ReadString("Support", "WebPage", "https://www.example.com");
  contacts.phone = settings.ReadString("Support", "Phone", "555-0100");
  contacts.email = settings.ReadString("Support", "Email", "support@example.com");
  return contacts;
}

}  // namespace targetdiag
