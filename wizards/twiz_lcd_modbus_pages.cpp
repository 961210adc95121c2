/*
 * Turns the settings of the LCD and MODBUS pages into template tags, each with at most one
 * argument in "$001". A page adds nothing while its main check box is off, and blank texts and
 * unchosen pins add no tag. The pin lists are filled by DeviceChanged(), which has to run before a
 * pin can be chosen. The settings fields cover the checks, numbers and texts but not the pins.
 */
#include "twiz_lcd_modbus_pages.h"


namespace wiz {

namespace {

Targ FirstArg(std::string_view value) {
  Targ a;
  TwizTemplateFile::SetArg(a, "$001", value);
  return a;
}

bool Blank(const std::string& text) { return text.find_first_not_of(" \t") == std::string::npos; }

void AddPin(TwizTemplateFile& templ, const char* tag, const PinChoice& pin) {
  if (pin.Chosen()) templ.AddTag(tag, {FirstArg(pin.PinText())});
}

}  // namespace

void PinListPage::DeviceChanged() {
  // The chosen pins survive a repeated call for the same part. Without pins filledFor_ is left
  // alone, so a later call can still fill the lists.
  if (!Info.Pins || Info.Chip.bytes == filledFor_.bytes) return;
  for (PinChoice* list : PinLists()) {
    list->items = {"Default"};
    list->items.insert(list->items.end(), Info.Pins->begin(), Info.Pins->end());
    // The old position could name another pin in the new list, so the choice goes back to
    // "Default".
    list->index = 0;
  }
  filledFor_ = Info.Chip;
}

TLCDWizOpts::TLCDWizOpts(unsigned creationNumber) : PinListPage("TLCDWizOpts", creationNumber) { SectionName = "LCD-WIZ"; }

TwizOpsPage::Fields TLCDWizOpts::SettingsFields() {
  Fields f;
  f.checks = {{"UseLcdChkBox", &UseLcdChkBox}, {"IncludeExample", &IncludeExample}};
  f.numbers = {{"LCDType", &LCDType}};
  f.texts = {{"LCDPortAddress", &LCDPortAddress}, {"IRISAdd", &IRISAdd}};
  return f;
}

void TLCDWizOpts::GenerateCode(TwizTemplateFile& templ) {
  if (!UseLcdChkBox) return;
  templ.AddTag("USE_LCD");
  AddPin(templ, "LCD_ENABLE_PIN", LCDEnableBox);
  AddPin(templ, "LCD_RS_PIN", RSPin);
  AddPin(templ, "LCD_RW_PIN", RWPin);
  if (!Blank(LCDPortAddress)) templ.AddTag("LCD_DATA_PORT", {FirstArg(LCDPortAddress)});
  // LCDType counts from 0, so "2 Line" (1) gives the argument "2".
  templ.AddTag("LCD_TYPE", {FirstArg(std::to_string(LCDType + 1))});
  if (!Blank(IRISAdd)) templ.AddTag("LCD_TRIS_LOCATION", {FirstArg(IRISAdd)});
  templ.AddTag("LCD_INITIALIZE");
  if (IncludeExample) templ.AddTag("LCD_EXAMPLE");
}

TModBusWiz::TModBusWiz(unsigned creationNumber) : PinListPage("TModBusWiz", creationNumber) { SectionName = "MODBus_wiz"; }

TwizOpsPage::Fields TModBusWiz::SettingsFields() {
  Fields f;
  f.checks = {{"UseModBus", &UseModBus}, {"UseExtendedInt", &UseExtendedInt}, {"IncludeExample", &IncludeExample}};
  f.numbers = {{"RcvBufferSize", &RcvBufferSize}, {"ModType", &ModType}};
  f.texts = {{"SbaudRate", &SbaudRate}, {"MasterAdd", &MasterAdd}, {"Slaveadd", &Slaveadd}};
  return f;
}

void TModBusWiz::GenerateCode(TwizTemplateFile& templ) {
  if (!UseModBus) return;
  const bool slave = ModType == 1;
  templ.AddTag("MODBUS_BUS", {FirstArg("SERIAL")});
  templ.AddTag("MODBUS_TYPE", {FirstArg(slave ? "SLAVE" : "MASTER")});
  if (UseExtendedInt) templ.AddTag("MODBUS_SERIAL_USE_EXT_INT");
  if (RcvBufferSize != 0) templ.AddTag("MODBUS_SERIAL_RX_BUFFER_SIZE", {FirstArg(std::to_string(RcvBufferSize))});
  AddPin(templ, "MODBUS_SERIAL_RX_PIN", RevPin);
  AddPin(templ, "MODBUS_SERIAL_TX_PIN", XMITpin);
  AddPin(templ, "MODBUS_SERIAL_ENABLE_PIN", EnablePin);
  AddPin(templ, "MODBUS_SERIAL_RX_ENABLE", SerialRcvEnPin);
  if (!Blank(SbaudRate)) templ.AddTag("MODBUS_SERIAL_BAUD", {FirstArg(SbaudRate)});
  // The two addresses exclude each other: a slave gives only its own, a master only the remote
  // one, even when both were typed.
  if (slave && !Blank(Slaveadd)) templ.AddTag("MODBUS_OUR_ADDRESS", {FirstArg(Slaveadd)});
  if (!slave && !Blank(MasterAdd)) templ.AddTag("MODBUS_REMOTE_ADDRESS", {FirstArg(MasterAdd)});
  templ.AddTag("MODBUS_INCLUDE");
  templ.AddTag("MODBUS_INIT");
  if (IncludeExample) templ.AddTag(slave ? "MODBUS_SLAVE_EXAMPLE" : "MODBUS_MASTER_EXAMPLE");
}

}  // namespace wiz
