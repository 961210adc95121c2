/*
 * Holds what the wizard pages have in common: settings storage driven by a page's field list, and
 * a container that passes load, save, generate and part changes to its pages in order. In the base
 * class the keys start with the instance name, so stored settings are found again only when the
 * page gets the same class name and creation number. SettingsFields() gives pointers into the
 * page, through which values are both read and written.
 */
#include "twiz_pages.h"

#include <cctype>
#include <cstdio>

namespace wiz {

// Only the digits count, so "20,000,000" gives 20000000 and a text without digits gives 0.
float ClockFromEntry(std::string_view text) {
  double value = 0;
  for (char c : text)
    if (std::isdigit(static_cast<unsigned char>(c))) value = value * 10 + (c - '0');
  return static_cast<float>(value);
}

std::string InstanceName(std::string_view className, unsigned creationNumber) {
  // Room for eight hex digits and the final NUL: creation number 10 gives "0000000A".
  char digits[9];
  std::snprintf(digits, sizeof digits, "%08X", creationNumber);
  return std::string(className) + digits;
}

std::string LinesToSettingsValue(std::string_view text) {
  std::string value;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      value += c == '\r' ? "\\r" : "\\n";
      continue;
    }
    value += c;
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    // A backslash is doubled only where SettingsValueToLines() would otherwise take it for an
    // escape: "C:\new" is stored as "C:\\new", while "C:\temp" and a final backslash stay as they
    // are.
    if (c == '\\' && std::string_view("rn\\\r\n").find(next) != std::string_view::npos) value += '\\';
  }
  return value;
}

std::string SettingsValueToLines(std::string_view value) {
  std::string text;
  for (size_t i = 0; i < value.size(); ++i) {
    const char next = i + 1 < value.size() ? value[i + 1] : '\0';
    if (value[i] != '\\' || (next != 'r' && next != 'n' && next != '\\')) {
      text += value[i];
      continue;
    }
    text += next == 'r' ? '\r' : next == 'n' ? '\n' : '\\';
    ++i;
  }
  return text;
}

TwizOpsPage::TwizOpsPage(std::string className, unsigned creationNumber)
    : name_(InstanceName(className, creationNumber)) {}

void TwizOpsPage::LoadSettings(const plat::IniFile& ini) {
  Fields f = SettingsFields();
  for (auto& [control, value] : f.checks) *value = ini.ReadBool(SectionName, name_ + "_" + control, false);
  for (auto& [control, value] : f.numbers) *value = ini.ReadInteger(SectionName, name_ + "_" + control, 0);
  for (auto& [control, value] : f.texts) *value = ini.ReadString(SectionName, name_ + "_" + control, "");
}

void TwizOpsPage::SaveSettings(plat::IniFile& ini) {
  Fields f = SettingsFields();
  for (auto& [control, value] : f.checks) ini.WriteBool(SectionName, name_ + "_" + control, *value);
  for (auto& [control, value] : f.numbers) ini.WriteInteger(SectionName, name_ + "_" + control, *value);
  for (auto& [control, value] : f.texts) ini.WriteString(SectionName, name_ + "_" + control, *value);
}

void TwizOptsContainer::LoadSettings(const plat::IniFile& ini) {
  for (auto& p : pages_) p->LoadSettings(ini);
}

void TwizOptsContainer::SaveSettings(plat::IniFile& ini) {
  for (auto& p : pages_) p->SaveSettings(ini);
}

void TwizOptsContainer::GenerateCode(TwizTemplateFile& templ) {
  for (auto& p : pages_) p->GenerateCode(templ);
}

std::vector<std::string> TwizOptsContainer::TabCaptions() const {
  std::vector<std::string> tabs;
  for (const auto& p : pages_) tabs.push_back(p->Get_tab_Caption());
  // This tab has no page behind it, so there is one more caption than pages.
  tabs.push_back("Code");
  return tabs;
}

void TwizOptsContainer::Select(std::string_view clockEntry, const std::vector<std::string>& pins,
                               const kx::TChipRecord& chip) {
  for (auto& p : pages_) {
    p->Info.SetClock(ClockFromEntry(clockEntry));
    p->Info.SetPins(pins);
    p->Info.SetChip(chip);
    // Info has to be complete first, as DeviceChanged() may read the pins and the chip from it.
    p->DeviceChanged();
  }
}

int FamilyOfPart(std::string_view partName) { return partName.find("PIC16") != std::string_view::npos ? 0 : 1; }

}  // namespace wiz
