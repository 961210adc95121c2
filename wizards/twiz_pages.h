#pragma once
// Option pages of the wizards: a page learns the chosen part through its
// device-information record, shows its options and adds tags to the
// template reader of its container. A container is one node of the
// navigation tree. Free of windows: a page's window binds to its fields.
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "kx_chipr.h"
#include "platform/ini_file.h"
#include "twiz_template.h"

namespace wiz {

struct TWizDeviceInfo {
  float Clock = 0;
  const std::vector<std::string>* Pins = nullptr;  // not owned
  kx::TChipRecord Chip;
  void SetClock(float value) { Clock = value; }
  void SetPins(const std::vector<std::string>& list) { Pins = &list; }
  void SetChip(const kx::TChipRecord& record) { Chip = record; }
};

// The clock entry read as a number: its decimal digits in order.
float ClockFromEntry(std::string_view text);

// Page and control names of the settings: the class name and eight hex
// digits of the creation number, so that one run finds its own keys again.
std::string InstanceName(std::string_view className, unsigned creationNumber);

// Text of several lines kept as one settings value: a line break is stored
// as \r or \n and a backslash before r, n, a backslash or a line break is
// doubled;
// any other backslash stays as it is, so values saved before read the same.
std::string LinesToSettingsValue(std::string_view text);
std::string SettingsValueToLines(std::string_view value);

class TwizOpsPage {
 public:
  TwizOpsPage(std::string className, unsigned creationNumber);
  virtual ~TwizOpsPage() = default;
  const std::string& Name() const { return name_; }
  std::string SectionName;
  TWizDeviceInfo Info;

  virtual std::string Get_tab_Caption() const = 0;
  // Default load and save: the page's check boxes, numbers and texts under
  // page name + "_" + control name in section SectionName.
  virtual void LoadSettings(const plat::IniFile& ini);
  virtual void SaveSettings(plat::IniFile& ini);
  virtual void ShowStoredSettings() = 0;
  virtual void StoreControlSettings() = 0;
  virtual void GenerateCode(TwizTemplateFile& templ) = 0;
  virtual void DeviceChanged() {}

 protected:
  // The controls the default load and save handle.
  struct Fields {
    std::vector<std::pair<std::string, bool*>> checks;
    std::vector<std::pair<std::string, long long*>> numbers;
    std::vector<std::pair<std::string, std::string*>> texts;
  };
  virtual Fields SettingsFields() { return {}; }

 private:
  std::string name_;
};

class TwizOptsContainer {
 public:
  std::string Caption;
  TwizTemplateFile* Template = nullptr;  // not owned
  std::set<int> Families;                // 0: parts named "PIC16...", 1: the others
  void AddPage(std::unique_ptr<TwizOpsPage> page) { pages_.push_back(std::move(page)); }
  size_t PageCount() const { return pages_.size(); }
  TwizOpsPage& Page(size_t i) { return *pages_[i]; }
  void LoadSettings(const plat::IniFile& ini);
  void SaveSettings(plat::IniFile& ini);
  void GenerateCode(TwizTemplateFile& templ);
  // Tabs: the page captions, then "Code".
  std::vector<std::string> TabCaptions() const;
  // Selecting the node: every page learns the clock, the pins and the part.
  void Select(std::string_view clockEntry, const std::vector<std::string>& pins, const kx::TChipRecord& chip);

 private:
  std::vector<std::unique_ptr<TwizOpsPage>> pages_;
};

// The family bit of a part name: 0 when it contains "PIC16", else 1.
int FamilyOfPart(std::string_view partName);

}  // namespace wiz
