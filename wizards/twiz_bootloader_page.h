#pragma once
// The "BOOT LOADER" node's page: whether a serial bootloader is used and
// whether it sits at the start or the end of program memory. It sets the
// wizard-wide flags the generated source and the run read; the bootloader
// header itself is written only by the run after OK.
#include <string>

#include "twiz_pages.h"

namespace wiz {

class TBootLoaderWiz : public TwizOpsPage {
 public:
  // `useBootloader` and `atEnd`: the wizard's flags, 0 or 1.
  TBootLoaderWiz(unsigned creationNumber, int& useBootloader, int& atEnd);
  std::string Get_tab_Caption() const override { return "Bootloader Options"; }
  void ShowStoredSettings() override {}
  void StoreControlSettings() override {}
  void GenerateCode(TwizTemplateFile& templ) override;
  void DeviceChanged() override;

  bool BootLdrCkBox1 = false;
  bool BootLdrRdBtn1 = false, BootLdrRdBtn2 = false;  // start, end of memory

  // Handlers: the check box (or the group) clicked, a radio button clicked.
  void BootLdrCkBox1Click();
  void BootLdrCkRdGrp1Click();

  // What the page shows.
  struct Label {
    std::string text;
    bool bold = false;
    bool visible = true;
  };
  Label BootLdrLbl1{"Boot Loader"}, BootLdrLbl2{"Application"};
  bool PictureVisible = true, PictureEnabled = true, GroupEnabled = true;
  int BarPosition = 20;
  uint32_t BarFill = 0xFFFF00, BarBackground = 0xFFFFFF;  // colour values as the page stores them
  bool NoteShown = false;
  static constexpr const char* kNote = "Serial Port Bootloader - Use Communications page to set RS-232 parameters";

 protected:
  Fields SettingsFields() override;

 private:
  void ShowLocation();
  int& useBootloader_;
  int& atEnd_;
};

}  // namespace wiz
