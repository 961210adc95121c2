/*
 * Turns the check box and the two location buttons into the wizard's two shared flags and into
 * tags for the generated source. The flags are held by reference, so a click shows outside the
 * page at once and the flags must outlive it. Both click handlers end in DeviceChanged, which
 * brings the use flag and the picture in line with the check box. GenerateCode then picks the
 * start or end tags by `atEnd_`.
 */
#include "twiz_bootloader_page.h"

namespace wiz {

TBootLoaderWiz::TBootLoaderWiz(unsigned creationNumber, int& useBootloader, int& atEnd)
    : TwizOpsPage("TBootLoaderWiz", creationNumber), useBootloader_(useBootloader), atEnd_(atEnd) {}

TwizOpsPage::Fields TBootLoaderWiz::SettingsFields() {
  Fields f;
  f.checks = {{"BootLdrCkBox1", &BootLdrCkBox1}, {"BootLdrRdBtn1", &BootLdrRdBtn1}, {"BootLdrRdBtn2", &BootLdrRdBtn2}};
  return f;
}

void TBootLoaderWiz::BootLdrCkBox1Click() {
  if (BootLdrRdBtn1) {
    BootLdrLbl1.bold = true, BootLdrLbl2.bold = false, atEnd_ = 0;
  } else if (BootLdrRdBtn2) {
    BootLdrLbl1.bold = false, BootLdrLbl2.bold = true, atEnd_ = 1;
  }
  PictureVisible = PictureEnabled = BootLdrCkBox1;
  GroupEnabled = BootLdrCkBox1;
  // DeviceChanged hides the labels but does not show them again, so a newly ticked box must do it
  // here.
  BootLdrLbl1.visible = BootLdrLbl2.visible = BootLdrCkBox1;
  DeviceChanged();
}

void TBootLoaderWiz::BootLdrCkRdGrp1Click() {
  ShowLocation();
  DeviceChanged();
}

void TBootLoaderWiz::ShowLocation() {
  const bool atStart = BootLdrRdBtn1;
  BarFill = atStart ? 0xFFFF00 : 0xFFFFFF;
  BarBackground = atStart ? 0xFFFFFF : 0xFFFF00;
  BarPosition = atStart ? 20 : 80;
  // The whole label is replaced, so its visibility is carried over by hand.
  BootLdrLbl1 = {atStart ? "Bootloader" : "Application", atStart, BootLdrLbl1.visible};
  BootLdrLbl2 = {atStart ? "Application" : "Bootloader", !atStart, BootLdrLbl2.visible};
  atEnd_ = atStart ? 0 : 1;
}

void TBootLoaderWiz::DeviceChanged() {
  NoteShown = true;
  if (BootLdrCkBox1) {
    PictureVisible = PictureEnabled = GroupEnabled = true;
    useBootloader_ = 1;
    return;
  }
  PictureVisible = PictureEnabled = GroupEnabled = false;
  BootLdrLbl1.visible = BootLdrLbl2.visible = false;
  BootLdrRdBtn1 = true, BootLdrRdBtn2 = false;
  useBootloader_ = 0;
}

void TBootLoaderWiz::GenerateCode(TwizTemplateFile& templ) {
  if (!BootLdrCkBox1) return;
  const Targs empty = {Targ{}};
  templ.AddTag("USE_BOOTLOADER", empty);
  if (atEnd_ == 0) {
    templ.AddTag("BEFORE_BOOTLOADER", empty);
    templ.AddTag("LOAD_PROGRAM_START", empty);
  } else {
    templ.AddTag("LOAD_PROGRAM_END", empty);
  }
}

}  // namespace wiz
