/*
 * Turns semicolon-separated option descriptors into grid items and carries edited values back to
 * the ini file, the descriptors and the IDE options. LoadOptions collects the descriptors,
 * BuildItems makes the items with their stored values, ChangeItem alters an item alone, and
 * SaveOptions writes the items out. ApplyIdeOptions reads the descriptors rather than the items,
 * so a value has to reach its descriptor first. The ini section comes from the selected driver's
 * name, which is why the selection should be settled before options are loaded.
 */
#include "debug_configure.h"

#include <sys/stat.h>

#include <algorithm>

#include "dbg_proxy.h"
#include "driver_options.h"
#include "kx_dirs.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace dbg {

// GetOptionValue finds these by caption, and the caption also forms the ini key. Renaming one
// therefore orphans its stored value and makes ApplyIdeOptions miss it.
const char* const kIdeDescriptors[9] = {
    "Compile Reload;B;;True;When TRUE the target will be reloaded after every compile",
    "Mouse over eval;B;;True;When TRUE expresions will be evaluated when the mouse moves over them",
    "Timeout Mouse over;B;;True;When FALSE the move over hint dissapears only if the mouse is moved",
    "Mouse over radix;L;Default,Hexadecimal,Binary;Default;Set the radix used for mouse over evaluation",
    "Userstream enabled;B;;false;When True userstream is enabled pin b3 is used for userstream",
    "Echo on Monitor;B;;True;When True characters typed in are echoed on the monitor window",
    "Targettype;L;Normal PIC,JSeries PIC;Normal PIC;Set the target type",
    "Multiple Breakpoints Enabled;SR;;False;When True multiple software breakpoints are allowed on pic18s",
    "Monitor Font Size;I;;9;Font for the monitor screen",
};

namespace {

constexpr size_t kDescriptorLength = 255;
constexpr const char* kDebugSection = "teskdebug";
constexpr const char* kDebuggerTypeKey = "Debugger-type";

// Asks a library for its display name; empty when it cannot say.
std::string AskDriverName(const std::string& path) {
  // A library that cannot be opened, lacks the entry point or throws yields an empty name, so it
  // only drops out of the list and the remaining candidates are still asked.
  try {
    plat::DynamicLibrary library;
    if (!library.Open(path)) return "";
    auto name = library.Bind<decltype(&::DBG_NAME)>("DBG_NAME");
    if (!name) return "";
    // The name comes back with its length in byte 0 and its text from byte 1: 3,'A','B','C' gives
    // "ABC". A length byte is at most 255, so 256 bytes hold the longest name.
    uint8_t buffer[256] = {};
    name(buffer);
    return std::string(reinterpret_cast<const char*>(buffer + 1), buffer[0]);
  } catch (...) {
    return "";
  }
}

// A path that cannot be examined counts as writable, so ListDriverLibraries skips it. Only the
// permission bit for others is tested, not the group's.
bool WritableByOthers(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) != 0 || (st.st_mode & S_IWOTH) != 0;
}

// The R may stand anywhere, so both "SR" and "BR" are read-only; a lower-case r does not count.
bool IsWritable(const std::string& descriptorType) { return descriptorType.find('R') == std::string::npos; }

// True for "True"; the first letter decides, in either case.
bool IsTrue(const std::string& value) { return !value.empty() && plat::ToUpperAscii(value[0]) == 'T'; }

// Reduces free text to the two spellings the grid uses: "true" and "T" become "True", while "1",
// "yes" and empty text become "False".
std::string BooleanText(const std::string& value) { return IsTrue(value) ? "True" : "False"; }

// The added comma closes the last piece, so "Default,Hexadecimal,Binary" gives three choices.
// Empty text gives one empty choice, not an empty list.
std::vector<std::string> Choices(const std::string& values) {
  std::vector<std::string> choices;
  std::string rest = values + ",";
  for (size_t comma; (comma = rest.find(',')) != std::string::npos; rest.erase(0, comma + 1))
    choices.push_back(rest.substr(0, comma));
  return choices;
}

}  // namespace

// ---- the debugger box

void TDebugConfigure::ListDriverLibraries() {
  std::vector<std::string> candidates;
  kx::ListDebuggerDrivers(candidates);
  // Both lists grow in step, and selected_ indexes the two of them; an entry added to one alone
  // would pair a name with the wrong library.
  libraries_.clear();
  names_.clear();
  for (const std::string& path : candidates) {
    // This test has to precede AskDriverName, because opening a library can already run its code.
    if (WritableByOthers(path) || WritableByOthers(plat::FolderOf(path))) continue;
    const std::string name = AskDriverName(path);
    if (name.empty()) continue;
    libraries_.push_back(path);
    names_.push_back(name);
  }
  // Must follow the filling of the lists: the old selected_ may point past the end of the new
  // ones.
  LoadDebuggerType();
  Notify();
}

// Falls back to the first listed driver when the saved name is not there, and to -1 when the list
// is empty.
void TDebugConfigure::LoadDebuggerType() {
  const plat::IniFile settings(kx::GetSettingsFileName());
  const std::string saved = settings.ReadString(kDebugSection, kDebuggerTypeKey, kUsbDriverName);
  const auto match = std::find_if(names_.begin(), names_.end(),
                                  [&](const std::string& n) { return plat::EqualsIgnoreCase(n, saved); });
  if (match != names_.end()) selected_ = int(match - names_.begin());
  else selected_ = names_.empty() ? -1 : 0;
}

void TDebugConfigure::SaveDebuggerType() {
  plat::IniFile settings(kx::GetSettingsFileName());
  // The display name is stored rather than the index, so the choice survives a change in the order
  // or number of libraries.
  settings.WriteString(kDebugSection, kDebuggerTypeKey, GetDebuggerName());
}

std::string TDebugConfigure::GetDebuggerName() const { return selected_ >= 0 ? names_[size_t(selected_)] : ""; }

void TDebugConfigure::GetDriverLibraryPath(std::string& path) const {
  if (selected_ >= 0) path = libraries_[size_t(selected_)];
}

// Looks for a case-sensitive part of the name, whereas IsSimulator compares the whole name and
// ignores case.
bool TDebugConfigure::IsMplabSelected() const { return GetDebuggerName().find("MPLAB") != std::string::npos; }

bool TDebugConfigure::IsSimulator() const { return plat::EqualsIgnoreCase(GetDebuggerName(), "Simulator"); }

void TDebugConfigure::DebuggerChanged(int index) {
  if (index < 0 || index >= int(names_.size())) return;
  selected_ = index;
  // A failed save is reported, but the new choice stands for this run and the restart goes ahead.
  try {
    SaveDebuggerType();
  } catch (const plat::IniFileError& e) {
    session_.ReportError(e.what());
  }
  Notify();
  // Enabling is passed as the callback because the old session has to be over before a new one
  // starts.
  session_.StopDebugger(false, [this] { session_.EnableDebugger(); });
}

// ---- descriptors

std::string TDebugConfigure::GetOptionField(int index, int field) const {
  // Fields count from 1: BuildItems reads caption 1, type 2, choices 3 and value 4, and SelectItem
  // reads hint 5.
  if (index < 0 || index >= int(descriptors_.size())) return "";
  return kx::DescriptorField(descriptors_[size_t(index)], field);
}

// Replaces field 4 by stepping over three semicolons and adding those that are absent: "A;B" with
// the value True becomes "A;B;;True". The index is not checked, so callers must pass one that
// exists.
void TDebugConfigure::RewriteValue(int index, const std::string& value) {
  std::string& d = descriptors_[size_t(index)];
  size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    const size_t semicolon = d.find(';', start);
    if (semicolon == std::string::npos) {
      d += ";";
      start = d.size();
    } else {
      start = semicolon + 1;
    }
  }
  const size_t end = d.find(';', start);
  d = d.substr(0, start) + value + (end == std::string::npos ? "" : d.substr(end));
  // Cutting takes from the end, so the hint is shortened before the value is touched.
  if (d.size() > kDescriptorLength) d.resize(kDescriptorLength);
}

void TDebugConfigure::ClearOptions() {
  items_.clear();
  descriptors_.clear();
  selectedItem_ = -1;
  hint_.clear();
}

void TDebugConfigure::LoadOptions() {
  ClearOptions();
  descriptors_.assign(std::begin(kIdeDescriptors), std::end(kIdeDescriptors));
  if (TDbgProxy* proxy = session_.GetDbgProxy()) proxy->GetOptions(descriptors_);
  // An absent option reads as one blank, which the length test rejects before the fifth character
  // is looked at. "1234B" would pass. The extra descriptor must be added before BuildItems to get
  // a grid item.
  const std::string firmware = GetOptionValue("ICD F/W");
  if (GetDebuggerName() == kUsbDriverName && firmware.size() >= 5 && firmware[4] == 'B')
    descriptors_.push_back("Brevan Supplies Vdd;B;;False;When True Brevan supplies vdd(5V) to target");
  BuildItems(false);
}

// Keeps the descriptors, so replacements made by SetOptionValue survive; edits not yet saved are
// dropped with the items.
void TDebugConfigure::RebuildOptionGrid() {
  items_.clear();
  selectedItem_ = -1;
  BuildItems(true);
}

void TDebugConfigure::BuildItems(bool rebuild) {
  const plat::IniFile settings(kx::GetSettingsFileName());
  section_ = kx::DebuggerIniSection(GetDebuggerName());
  for (int i = 0; i < int(descriptors_.size()); ++i) {
    const std::string type = GetOptionField(i, 2);
    // Descriptors of other types get no item, so item and descriptor positions can differ;
    // item.descriptor keeps the link.
    if (type.empty() || std::string("BISL").find(type[0]) == std::string::npos) continue;
    OptionItem item;
    item.caption = GetOptionField(i, 1);
    item.kind = type[0];
    item.readOnly = !IsWritable(type);
    item.descriptor = i;
    if (item.kind == 'L') item.choices = Choices(GetOptionField(i, 3));
    const std::string declared = GetOptionField(i, 4);
    if (item.readOnly) {
      item.value = declared;
    } else {
      // On a rebuild these two keep the descriptor's value, since the stored one would overwrite
      // what SetOptionValue put there for Targettype.
      const bool ownValue = rebuild && (item.caption == "Userstream enabled" || item.caption == "Targettype");
      item.value = ownValue ? declared : settings.ReadString(section_, kx::DebuggerIniSection(item.caption), declared);
      if (item.kind == 'B') item.value = BooleanText(item.value);
      // Puts the value in effect into the descriptor, where the ApplyIdeOptions call after the
      // loop looks for it.
      RewriteValue(i, item.value);
    }
    items_.push_back(std::move(item));
  }
  ApplyIdeOptions();
  applyEnabled_ = abortEnabled_ = false;
  Notify();
}

// Only the three names below are replaced, and only when a descriptor for them exists. The IDE
// options follow at the next ApplyIdeOptions, for instance through RebuildOptionGrid.
void TDebugConfigure::SetOptionValue(const std::string& name, const std::string& value) {
  const auto it = std::find_if(descriptors_.begin(), descriptors_.end(), [&](const std::string& d) {
    return plat::EqualsIgnoreCase(kx::DescriptorField(d, 1), name);
  });
  if (it == descriptors_.end()) return;
  if (plat::EqualsIgnoreCase(name, "Processor")) {
    *it = "Processor;SR;;" + value + ";The target microcontroller part number";
  } else if (plat::EqualsIgnoreCase(name, "Multiple Breakpoints Enabled")) {
    *it = "Multiple Breakpoints Enabled;BR;;true;When True multiple software breakpoints are allowed on pic18s";
  } else if (plat::EqualsIgnoreCase(name, "Targettype")) {
    // A part name such as "18F67J50" holds a J and selects JSeries PIC.
    const bool jSeries = value.find_first_of("Jj") != std::string::npos;
    *it = std::string("Targettype;L;Normal PIC,JSeries PIC;") + (jSeries ? "JSeries PIC" : "Normal PIC") +
          ";Set the target type";
  }
}

// The first match wins. The blank returned for an unknown name reads as false in IsTrue and equals
// no radix or target name.
std::string TDebugConfigure::GetOptionValue(const std::string& name) const {
  for (const std::string& d : descriptors_)
    if (plat::EqualsIgnoreCase(kx::DescriptorField(d, 1), name)) return kx::DescriptorField(d, 4);
  return " ";
}

// The booleans are set afresh on each call, while radix, font size and target type keep their
// previous value when the text is not recognised.
void TDebugConfigure::ApplyIdeOptions() {
  ide_.reloadAfterCompile = IsTrue(GetOptionValue("Compile Reload"));
  ide_.mouseOverEval = IsTrue(GetOptionValue("Mouse over eval"));
  ide_.hintTimeout = IsTrue(GetOptionValue("Timeout Mouse over"));
  ide_.userStream = IsTrue(GetOptionValue("Userstream enabled"));
  ide_.monitorEcho = IsTrue(GetOptionValue("Echo on Monitor"));
  ide_.multipleBreakpoints = IsTrue(GetOptionValue("Multiple Breakpoints Enabled"));
  const std::string radix = GetOptionValue("Mouse over radix");
  if (radix == "Default") ide_.mouseOverRadix = 0;
  else if (radix == "Hexadecimal") ide_.mouseOverRadix = 1;
  else if (radix == "Binary") ide_.mouseOverRadix = 2;
  long long size = 0;
  const std::string font = GetOptionValue("Monitor Font Size");
  // The range is checked before narrowing: 3000000000 fits a long long but not an int32_t, so it
  // leaves the size unchanged.
  if (!font.empty() && font[0] != '$' && plat::ParseInteger(font, size) && size >= INT32_MIN && size <= INT32_MAX)
    ide_.monitorFontSize = int32_t(size);
  const std::string target = GetOptionValue("Targettype");
  if (target == "Normal PIC") ide_.targetType = 0;
  else if (target == "JSeries PIC") ide_.targetType = 1;
  if (session_.IsDebuggerEnabled()) {
    std::string err;
    // An enabled session has a bound driver, so the proxy is used without a null test. If the
    // driver refuses, the font size is not passed on, though ide_ already holds the new values.
    if (!session_.GetDbgProxy()->Set18FJChip(ide_.targetType == 1, err)) {
      session_.ReportError(err);
      return;
    }
  }
  session_.SetMonitorFontSize(ide_.monitorFontSize);
}

// ---- the grid

void TDebugConfigure::ChangeItem(int item, const std::string& value) {
  if (item < 0 || item >= int(items_.size()) || items_[size_t(item)].readOnly) return;
  OptionItem& it = items_[size_t(item)];
  // Only the item changes here; the descriptor and the ini file wait for SaveOptions, which lets
  // Abort discard the edit.
  it.value = it.kind == 'B' ? BooleanText(value) : value;
  applyEnabled_ = abortEnabled_ = true;
  Notify();
}

void TDebugConfigure::SelectItem(int item) {
  selectedItem_ = item >= 0 && item < int(items_.size()) ? item : -1;
  hint_ = selectedItem_ >= 0 ? GetOptionField(items_[size_t(selectedItem_)].descriptor, 5) : "";
  Notify();
}

void TDebugConfigure::SaveOptions() {
  try {
    plat::IniFile settings(kx::GetSettingsFileName());
    for (const OptionItem& item : items_) {
      if (item.readOnly) continue;
      // section_ dates from the last BuildItems, so values return to the section they were read
      // from even if another debugger has been selected since.
      settings.WriteString(section_, kx::DebuggerIniSection(item.caption), item.value);
      RewriteValue(item.descriptor, item.value);
    }
  } catch (const plat::IniFileError& e) {
    // Leaving here keeps Apply and Abort as they were, so the user can try again, and the IDE
    // options are not applied.
    session_.ReportError(e.what());
    Notify();
    return;
  }
  ApplyIdeOptions();
  applyEnabled_ = abortEnabled_ = false;
  Notify();
}

void TDebugConfigure::Abort() { LoadOptions(); }

void TDebugConfigure::UpdateForState(TDbgSessionState state) {
  // dsHaltedBusy is not usable here, although IsHaltedState accepts it.
  const bool usable = state == dsDisabled || state == dsNotReady || state == dsHalted || state == dsNoCommunication;
  gridEnabled_ = usable;
  gridGreyed_ = !usable;
  if (!usable) {
    selectedItem_ = -1;
    hint_.clear();
  }
  Notify();
}

// ---- buttons

void TDebugConfigure::EnableProfileButtons(bool on) {
  profileEnabled_ = on;
  Notify();
}

void TDebugConfigure::EnableSessionButtons(bool on) {
  sessionButtonsEnabled_ = on;
  Notify();
}

void TDebugConfigure::LoadProfile(const std::string& fileName) {
  session_.LoadDebugProfile(fileName);
  session_.LoadSnapshotSettings(fileName);
}

void TDebugConfigure::SaveProfile(const std::string& fileName) {
  session_.SaveDebugProfile(fileName);
  session_.SaveSnapshotSettings(fileName);
}

void TDebugConfigure::RunIcdProgram() {
  TDbgProxy* proxy = session_.GetDbgProxy();
  if (!proxy) return;
  try {
    const std::string folder = kx::GetCaldraDir();
    // Taken before dsBusy overwrites it, as it decides what follows the program: a halted session
    // is reloaded, another gets its former state back.
    const TDbgSessionState before = session_.SessionState();
    session_.SetSessionState(dsBusy);
    session_.SetStateText("ICD Control Running");
    session_.SetExecutionMarks();
    TLaunchConnection connection{};
    std::string err;
    proxy->LaunchConfiguration(folder, connection, err);
    if (before == dsHalted) session_.ReloadSession();
    else session_.SetSessionState(before);
  } catch (const TRequestUnloadException&) {}
}

void TDebugConfigure::ActivateSession() {
  profileEnabled_ = sessionButtonsEnabled_ = boxEnabled_ = gridEnabled_ = true;
  applyEnabled_ = abortEnabled_ = false;
  Notify();
}

void TDebugConfigure::DeactivateSession() {
  // Apply and Abort are left alone, so edits pending when the session ends can still be saved or
  // dropped.
  profileEnabled_ = sessionButtonsEnabled_ = boxEnabled_ = gridEnabled_ = true;
  Notify();
}

}  // namespace dbg
