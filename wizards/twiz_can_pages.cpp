/*
 * Keeps the CAN settings of the options page and the interrupts page, stores them in the ini file
 * and turns them into template tags. The options page leads: it passes UseCanBus to the linked
 * interrupts page through EnablePage on linking, on a click and after loading, and the interrupts
 * page generates nothing unless Enabled. Devices live in two parallel lists, DeviceList and
 * DeviceItems, which must change together. The TPic16 classes work on the same state but emit
 * their own tags.
 */
#include "twiz_can_pages.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "teskwiz_state.h"
#include "utility.h"

namespace wiz {

namespace {

constexpr const char* kGenSection = "pic18wiz";
constexpr const char* kIntSection = "CAN-BUS-INT-WIZ";
// Index i here, in kPic16FilterRegisters, in kFilterControls and in HardwareFilter means the same
// register, so the four must keep one order; 0 and 3 are the masks.
const char* const kPic18FilterRegisters[8] = {"RX0MASK",   "RX0FILTER0", "RX0FILTER1", "RX1MASK",
                                              "RX1FILTER2", "RX1FILTER3", "RX1Filter4", "RX1Filter5"};
const char* const kPic16FilterRegisters[8] = {"RX0MASK",   "RX0FILTER0", "RX0FILTER1", "RX1MASK",
                                              "RX1FILTER2", "RX1FILTER3", "RX1FILTER4", "RX1FILTER5"};
// Names under which SettingsFields hands out the filter texts. They are spelled unevenly, but
// correcting one would part it from settings already saved.
const char* const kFilterControls[8] = {"Rx0Mask",    "Rx0Filter0", "Rx0filter1", "Rx1Mask",
                                        "Rx1Fitler2", "Rx1filter3", "Rx1Filter4", "Rx1filter5"};

Targ Arg(std::string_view pattern, std::string_view value) {
  Targ a;
  TwizTemplateFile::SetArg(a, pattern, value);
  return a;
}
Targ IntArg(std::string_view pattern, long long value) {
  Targ a;
  TwizTemplateFile::SetArgInt(a, pattern, value);
  return a;
}
Targ BoolArg(std::string_view pattern, bool value) {
  Targ a;
  TwizTemplateFile::SetArgBool(a, pattern, value);
  return a;
}

// Lines of a memo text; a final line end starts one more, empty line.
std::vector<std::string> MemoLines(std::string_view text) {
  // Starting with one line makes an empty text give one empty line. CR LF, a lone CR and a lone LF
  // each end a line, so "a\r\nb" gives "a" and "b".
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.emplace_back();
    } else {
      lines.back() += text[i];
    }
  }
  return lines;
}

std::string Defused(std::string line) {
  for (size_t at = line.find("*/"); at != std::string::npos; at = line.find("*/", at + 3)) line.insert(at + 1, " ");
  return line;
}

void AddInterrupt(TwizTemplateFile& templ, const char* tag, std::string_view name) { templ.AddTag(tag, {Arg("$001", name)}); }

}  // namespace

std::string WrapComment(std::string_view text) {
  std::string out = "/**\r\n";
  for (const std::string& line : MemoLines(text)) out += " * " + Defused(line) + "\r\n";
  return out + " */";
}

// Reverses WrapComment, but a "* /" made by Defused stays as it is and all line ends come back as
// CR LF. Frame lines and prefixes that are absent are tolerated, so plain text passes through.
std::string UnwrapComment(std::string_view comment) {
  std::vector<std::string> lines = MemoLines(comment);
  if (!lines.empty() && lines.front() == "/**") lines.erase(lines.begin());
  if (!lines.empty() && lines.back() == " */") lines.pop_back();
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    if (line.starts_with(" * ")) line.remove_prefix(3);
    text += line;
    if (i + 1 < lines.size()) text += "\r\n";
  }
  return text;
}

// The spins hold segment lengths less one, and the sync segment adds one quantum, hence the + 4.
// At 20 MHz with prescale 4 a quantum is 2 * 5 / 20 = 0.5 us; propagation 0 and phases 2 and 2
// make 8 quanta, 4 us, so 250000 bit/s. A zero clock gives 0, and a zero bit time gives -1, which
// BaudRateText shows as "N/A".
float CanBitRate(float clockHz, int prescale, int propagation, int phase1, int phase2) {
  if (clockHz == 0) return 0;
  const float tq = 2.0f * float(prescale + 1) / (clockHz / 1000000.0f);
  const float t = tq * float(propagation + phase1 + phase2 + 4) / 1000000.0f;
  return t == 0 ? -1.0f : 1.0f / t;
}

// ---- the options page ----

TPic18Gen::TPic18Gen(unsigned creationNumber, const char* className) : TwizOpsPage(className, creationNumber) {}

float TPic18Gen::CanBitRate() const {
  return wiz::CanBitRate(Info.Clock, BaudRateSpin, PropSpin, PhaseSegSpin, PhaseSeg2Spin);
}

std::string TPic18Gen::BaudRateText() const {
  const float rate = CanBitRate();
  if (rate == -1.0f) return "N/A";
  char text[64];
  std::snprintf(text, sizeof text, "%.0f", double(rate));
  return text;
}

// Warns but leaves the spins as they are; a rate of exactly kMaxCanBitRate passes.
void TPic18Gen::SpinChanged() {
  if (CanBitRate() > kMaxCanBitRate) kx::ShowXMessageBox("Baud rate exceeds 1000000", kWizardCaption, 1);
}

// Hands over the current UseCanBus at once, so the page is right before the first click. A null
// `page` unlinks.
void TPic18Gen::LinkInterruptsPage(TPic18Int* page) {
  interrupts_ = page;
  if (interrupts_) interrupts_->EnablePage(UseCanBus);
}

void TPic18Gen::UseCanBusExecuted() {
  if (interrupts_) interrupts_->EnablePage(UseCanBus);
}

// The sign test must come before the cast, since -1 stands for no selection and would turn into a
// huge size_t.
bool TPic18Gen::EditRemoveEnabled() const {
  return UseCanBus && SelectedDevice >= 0 && size_t(SelectedDevice) < DeviceList.size();
}

// Without an EditDevice callback, or when it returns false, neither list changes.
void TPic18Gen::Add() {
  if (!AddEnabled()) return;
  TDevice device;
  if (!EditDevice || !EditDevice(device)) return;
  DeviceList.push_back(device);
  DeviceItems.push_back(device.Name);
}

void TPic18Gen::Edit() {
  if (!EditRemoveEnabled() || !EditDevice) return;
  // The callback works on a copy, so a cancelled edit leaves the stored device untouched.
  TDevice device = DeviceList[size_t(SelectedDevice)];
  if (!EditDevice(device)) return;
  DeviceList[size_t(SelectedDevice)] = device;
  DeviceItems[size_t(SelectedDevice)] = device.Name;
}

void TPic18Gen::Remove() {
  if (!EditRemoveEnabled()) return;
  DeviceList.erase(DeviceList.begin() + SelectedDevice);
  DeviceItems.erase(DeviceItems.begin() + SelectedDevice);
  // The index stays and so moves on to the next device, unless the last one went: removing index 2
  // of three selects 1, and removing the sole device gives -1.
  SelectedDevice = DeviceList.empty() ? -1 : std::min(SelectedDevice, int(DeviceList.size()) - 1);
}

void TPic18Gen::LoadSettings(const plat::IniFile& ini) {
  UseCanBus = ini.ReadBool(kGenSection, "UseCanBus", false);
  DocAll = ini.ReadBool(kGenSection, "DocumentAll", false);
  UseExtendedId = ini.ReadBool(kGenSection, "UseExtendedID", false);
  SamplebusLineChk = ini.ReadBool(kGenSection, "SampleBus", false);
  PhaseSegChk = ini.ReadBool(kGenSection, "Phase2Freely", false);
  CANFilterChk = ini.ReadBool(kGenSection, "CANFilterChk", true);
  auto spin = [&](const char* key, int& value, int low, int high) {
    // A key that is absent keeps the spin's present value. Clamping happens in long long before
    // the narrowing, so an oversized number ends at the limit instead of wrapping: a stored
    // prescale of 100 becomes 63.
    value = int(std::clamp<long long>(ini.ReadInteger(kGenSection, key, value), low, high));
  };
  spin("BaudRatePrescale", BaudRateSpin, 0, 63);
  spin("PropTime", PropSpin, 0, 7);
  spin("Phase1", PhaseSegSpin, 0, 7);
  spin("Phase2", PhaseSeg2Spin, 0, 7);
  spin("SyncJump", SyncJumpSpin, 0, 4);
  // A count beyond the devices stored (none of a device's keys there) reads
  // no more, so an absurd count costs nothing.
  const long long count = ini.ReadInteger(kGenSection, "DeviceCount", 0);
  DeviceList.clear();
  DeviceItems.clear();
  SelectedDevice = -1;
  for (long long n = 0; n < count; ++n) {
    const std::string key = "Device-" + std::to_string(n);
    if (!ini.ValueExists(kGenSection, key + "_name") && !ini.ValueExists(kGenSection, key + "_ID") &&
        !ini.ValueExists(kGenSection, key + "_DESC"))
      break;
    TDevice d{ini.ReadString(kGenSection, key + "_name"), ini.ReadString(kGenSection, key + "_ID"),
              SettingsValueToLines(ini.ReadString(kGenSection, key + "_DESC"))};
    DeviceItems.push_back(d.Name);
    DeviceList.push_back(std::move(d));
  }
  // The flag was set directly, without a click, so the interrupts page has to be told here.
  UseCanBusExecuted();
}

// Keys and section must match LoadSettings. Higher-numbered "Device-" keys from an earlier, longer
// list are not erased here; DeviceCount is what keeps them from being read.
void TPic18Gen::SaveSettings(plat::IniFile& ini) {
  ini.WriteBool(kGenSection, "UseCanBus", UseCanBus);
  ini.WriteBool(kGenSection, "DocumentAll", DocAll);
  ini.WriteBool(kGenSection, "UseExtendedID", UseExtendedId);
  ini.WriteBool(kGenSection, "SampleBus", SamplebusLineChk);
  ini.WriteBool(kGenSection, "Phase2Freely", PhaseSegChk);
  ini.WriteBool(kGenSection, "CANFilterChk", CANFilterChk);
  ini.WriteInteger(kGenSection, "BaudRatePrescale", BaudRateSpin);
  ini.WriteInteger(kGenSection, "PropTime", PropSpin);
  ini.WriteInteger(kGenSection, "Phase1", PhaseSegSpin);
  ini.WriteInteger(kGenSection, "Phase2", PhaseSeg2Spin);
  ini.WriteInteger(kGenSection, "SyncJump", SyncJumpSpin);
  ini.WriteInteger(kGenSection, "DeviceCount", static_cast<long long>(DeviceList.size()));
  for (size_t n = 0; n < DeviceList.size(); ++n) {
    const std::string key = "Device-" + std::to_string(n);
    ini.WriteString(kGenSection, key + "_name", DeviceList[n].Name);
    ini.WriteString(kGenSection, key + "_ID", DeviceList[n].Id);
    ini.WriteString(kGenSection, key + "_DESC", LinesToSettingsValue(DeviceList[n].Comment));
  }
}

void TPic18Gen::AddDeviceTags(TwizTemplateFile& templ) const {
  for (const TDevice& d : DeviceList) templ.AddTag("New Device", {Arg("$001", d.Comment), Arg("$002", d.Name), Arg("$003", d.Id)});
}

void TPic18Gen::GenerateCode(TwizTemplateFile& templ) {
  if (!UseCanBus) return;
  templ.AddTag("Use CAN Bus");
  templ.AddTag("Initialize CAN");
  templ.AddTag("Use Extended ID", {BoolArg("$001", UseExtendedId)});
  // The timing values go out only with CustomBaud; the device tags below do not depend on it.
  if (CustomBaud) {
    templ.AddTag("Using Baud");
    templ.AddTag("Baud Rate Prescalar", {IntArg("$001", BaudRateSpin)});
    templ.AddTag("Baud Rate Propagation Time", {IntArg("$001", PropSpin)});
    templ.AddTag("Baud Rate Phase Segment 1", {IntArg("$001", PhaseSegSpin)});
    templ.AddTag("Baud Rate phase Segment 2", {IntArg("$001", PhaseSeg2Spin)});
    templ.AddTag("Baud Rate Synch Jump Width", {IntArg("$001", SyncJumpSpin)});
    templ.AddTag("Baud Rate Sample", {BoolArg("$001", SamplebusLineChk)});
    templ.AddTag("Baud Rate Phase Segment 2 Time Select", {BoolArg("$001", PhaseSegChk)});
    templ.AddTag("Baud Rate Wake filter", {BoolArg("$001", CANFilterChk)});
  }
  AddDeviceTags(templ);
}

void TPic16Gen::GenerateCode(TwizTemplateFile& templ) {
  if (!UseCanBus) return;
  templ.AddTag("Use CAN Bus");
  templ.AddTag("Initialize CAN");
  templ.AddTag("Use Extended ID", {BoolArg("$001", UseExtendedId)});
  if (CustomBaud) {
    // TPic16Int::GenerateCode adds this same tag for hardware filters, as either feature needs it.
    templ.AddTag("Use hardware Filter or baud");
    // One tag carries all eight values, where TPic18Gen uses a tag for each. The pattern numbers
    // do not follow the order of the list, so match a value by its "$" number and not by its
    // place.
    templ.AddTag("CAN_Use_Baud", {IntArg("$001", BaudRateSpin), IntArg("$003", PropSpin), IntArg("$004", PhaseSegSpin),
                                  IntArg("$007", PhaseSeg2Spin), IntArg("$002", SyncJumpSpin),
                                  BoolArg("$005", SamplebusLineChk), BoolArg("$006", PhaseSegChk),
                                  BoolArg("$008", CANFilterChk)});
  }
  AddDeviceTags(templ);
}

// ---- the interrupts page ----

TPic18Int::TPic18Int(unsigned creationNumber, const char* className) : TwizOpsPage(className, creationNumber) {
  // Has to be the section that the filter list code reaches through kIntSection, so that the
  // page's settings stay together.
  SectionName = kIntSection;
}

bool TPic18Int::RemoveFilterEnabled() const {
  return FilterListEnabled() && SelectedFilter >= 0 && size_t(SelectedFilter) < SoftwareFilterList.size();
}

void TPic18Int::SetNewSwFilter(std::string_view text) {
  NewSwFilter.assign(text);
  // The cast is needed because toupper is undefined for negative char values, which bytes above
  // 127 can be.
  for (char& c : NewSwFilter) c = char(std::toupper(static_cast<unsigned char>(c)));
}

void TPic18Int::AddFilter() {
  if (AddFilterEnabled()) SoftwareFilterList.push_back(NewSwFilter);
}

void TPic18Int::RemoveFilter() {
  if (!RemoveFilterEnabled()) return;
  SoftwareFilterList.erase(SoftwareFilterList.begin() + SelectedFilter);
  // Unlike the device list, the selection is cleared, so a second removal needs a new choice.
  SelectedFilter = -1;
}

// The entries point at the page's own members, so they are valid only as long as the page.
TwizOpsPage::Fields TPic18Int::SettingsFields() {
  Fields f;
  f.checks = {{"UseRcvInt", &UseRcvInt},     {"UseSoftRcvBuffer", &UseSoftRcvBuffer}, {"UseTransMitInt", &UseTransMitInt},
              {"UseSWTranBuffer", &UseSWTranBuffer}, {"UseWakeInt", &UseWakeInt},   {"InvalidMsgReq", &InvalidMsgReq},
              {"ErrorInt", &ErrorInt},       {"useHardwareFilter", &useHardwareFilter}, {"UseSWFilter", &UseSWFilter}};
  f.numbers = {{"NumrcvBuf", &NumrcvBuf}, {"TransBufferCnt", &TransBufferCnt}};
  for (int i = 0; i < 8; ++i) f.texts.push_back({kFilterControls[i], &HardwareFilter[size_t(i)]});
  return f;
}

void TPic18Int::LoadSettings(const plat::IniFile& ini) {
  TwizOpsPage::LoadSettings(ini);
  const long long count = ini.ReadInteger(kIntSection, "SW_int_COUNT", 0);
  SoftwareFilterList.clear();
  SelectedFilter = -1;
  // Stops at the first absent key, so a count that is too high does no harm and a gap ends the
  // list: with count 5 and keys 0, 1 and 3 stored, two filters are read.
  for (long long n = 0; n < count && ini.ValueExists(kIntSection, "SW_int-" + std::to_string(n)); ++n)
    SoftwareFilterList.push_back(ini.ReadString(kIntSection, "SW_int-" + std::to_string(n)));
}

void TPic18Int::SaveSettings(plat::IniFile& ini) {
  TwizOpsPage::SaveSettings(ini);
  ini.WriteInteger(kIntSection, "SW_int_COUNT", static_cast<long long>(SoftwareFilterList.size()));
  for (size_t n = 0; n < SoftwareFilterList.size(); ++n) ini.WriteString(kIntSection, "SW_int-" + std::to_string(n), SoftwareFilterList[n]);
}

void TPic18Int::AddHardwareFilterTags(TwizTemplateFile& templ, const char* const names[8]) const {
  for (int i = 0; i < 8; ++i) templ.AddTag("can_set_id", {Arg("$001", names[i]), Arg("$002", HardwareFilter[size_t(i)])});
}

// "1A" and "2B" give "1A,2B"; an empty list gives an empty text.
std::string TPic18Int::JoinedFilters() const {
  std::string joined;
  for (const std::string& f : SoftwareFilterList) joined += (joined.empty() ? "" : ",") + f;
  return joined;
}

// A software buffer takes effect only together with its interrupt: UseSoftRcvBuffer without
// UseRcvInt adds no tag, and the same holds for the transmit pair.
void TPic18Int::GenerateCode(TwizTemplateFile& templ) {
  if (!Enabled) return;
  if (UseRcvInt) {
    templ.AddTag("Use Receive 0 Int");
    templ.AddTag("Use Receive 1 Int");
    AddInterrupt(templ, "Interrupts", "int_canrx0");
    AddInterrupt(templ, "Interrupts", "int_canrx1");
    if (UseSoftRcvBuffer) {
      templ.AddTag("Use Receive Buffer Def", {IntArg("$001", NumrcvBuf)});
      templ.AddTag("Use Receive Buffer");
      templ.AddTag("Receive Int function");
    }
  }
  if (UseTransMitInt) {
    for (const char* tag : {"Use Transmit 0 Int", "Use Transmit 1 Int", "Use Transmit 2 Int"}) templ.AddTag(tag);
    for (const char* name : {"int_cantx0", "int_cantx1", "int_cantx2"}) AddInterrupt(templ, "Interrupts", name);
    if (UseSWTranBuffer) {
      templ.AddTag("Use Transmit Buffer Def", {IntArg("$001", TransBufferCnt)});
      templ.AddTag("Transmit Int Function");
      templ.AddTag("Use Transmit Buffer");
    }
  }
  // Pairs each remaining flag with its template tag and the interrupt to enable; a further simple
  // interrupt needs just one more row.
  const std::pair<bool, std::pair<const char*, const char*>> singles[] = {
      {UseWakeInt, {"Use Wake Up Int", "int_canwake"}},
      {InvalidMsgReq, {"Use IRX int", "int_canirx"}},
      {ErrorInt, {"Use Error int", "int_canerr"}}};
  for (const auto& [on, tags] : singles) {
    if (!on) continue;
    templ.AddTag(tags.first);
    AddInterrupt(templ, "Interrupts", tags.second);
  }
  if (useHardwareFilter) {
    templ.AddTag("Use Hardware filter");
    AddHardwareFilterTags(templ, kPic18FilterRegisters);
  }
  if (UseSWFilter) {
    templ.AddTag("Use Software Filter");
    // "$001" is the number of filters and "$000" their joined list, so the two must come from the
    // same SoftwareFilterList.
    templ.AddTag("Use Software Filter Def",
                 {IntArg("$001", static_cast<long long>(SoftwareFilterList.size())), Arg("$000", JoinedFilters())});
  }
}

void TPic16Int::GenerateCode(TwizTemplateFile& templ) {
  if (!Enabled) return;
  bool any = false;
  // Adds the tags and interrupt names of one group if its flag is on, and records in `any` that at
  // least one group was.
  auto interrupts = [&](bool on, std::initializer_list<const char*> tags, std::initializer_list<const char*> names) {
    if (!on) return;
    any = true;
    for (const char* tag : tags) templ.AddTag(tag);
    for (const char* name : names) AddInterrupt(templ, "Enable CAN Interrupts", name);
  };
  interrupts(UseRcvInt, {"Use Receive Int", "Use Receive Int P"}, {"CAN_RX0_INT", "CAN_RX1_INT"});
  interrupts(UseTransMitInt, {"Use Transmit Int"}, {"CAN_TX0_INT", "CAN_TX1_INT"});
  interrupts(UseWakeInt, {"Use Wake Int"}, {"CAN_WAKE_INT"});
  interrupts(InvalidMsgReq, {"Use Message Error Int"}, {"CAN_MESERR_INT"});
  interrupts(ErrorInt, {"Use Error Int"}, {"CAN_ERROR_INT"});
  // The shared interrupt tags are added once, after all groups, however many of them are on.
  if (any) {
    templ.AddTag("Using Interrupts");
    templ.AddTag("Enable Interrupts");
  }
  if (useHardwareFilter) {
    templ.AddTag("Use hardware Filter or baud");
    AddHardwareFilterTags(templ, kPic16FilterRegisters);
  }
  if (UseSWFilter) {
    templ.AddTag("Software Filter IDs",
                 {IntArg("$001", static_cast<long long>(SoftwareFilterList.size())), Arg("$000", JoinedFilters())});
    for (const char* tag : {"Software Filter Function", "Software Filter Variables", "Software Filter Function Call"})
      templ.AddTag(tag);
  }
}

}  // namespace wiz
