// The floating editor window's rules.
#include "editor_window.h"

#include <cmath>
#include <sstream>

#include "platform/paths.h"
#include "platform/text.h"

namespace editor {

// Only the left edge is rounded; the other three values drop their fraction. A 1366 by 768 screen
// gives left 137 (from 136.6), top 192, width 1024 (from 1024.5) and height 384.
WindowRect EditorWindowGeometry(int screenWidth, int screenHeight) {
  return {int(std::lround(0.1 * screenWidth)), screenHeight / 4, int(0.75 * screenWidth), screenHeight / 2};
}

// Panels 0 and 3 stay empty. Without a list, panels 2, 5 and 6 stay empty too, so the typing mode
// shows only when a list is given, even if there is a document.
std::array<std::string, 8> StatusPanels(const StatusState& s) {
  std::array<std::string, 8> p;
  p[1] = s.document && s.cursorKnown ? std::to_string(s.line + 1) + ":" + std::to_string(s.column + 1) : "   ";
  p[4] = !s.document ? "   " : s.document->IsModified() ? "Modified" : " ";
  p[7] = s.document ? s.document->FileName : "   ";
  if (s.list) {
    p[2] = EditModeText(s.document, s.overwrite);
    p[5] = "Pjt: " + plat::NameOf(s.list->ProjectPath);
    p[6] = "Unit: " + s.list->UnitFile;
  }
  return p;
}

// Read-only wins over the overwrite flag; a null document counts as writable.
const char* EditModeText(const TeditorfileBase* document, bool overwrite) {
  return document && document->ReadOnly ? "Read Only" : overwrite ? "Overwrite" : "Insert";
}

void SortTabs(TabSet& tabs) {
  // The current tab is remembered by its document, because the swaps below change what each index
  // holds.
  TeditorfileBase* current = tabs.CurrentIndex() >= 0 ? tabs.Tag(tabs.CurrentIndex()) : nullptr;
  for (int i = 0; i < tabs.Count(); ++i)
    for (int j = i + 1; j < tabs.Count(); ++j) {
      // Equal captions are not swapped, so "Main.c" and "MAIN.C" do not trade places when compared
      // with each other.
      if (plat::UpperCase(tabs.Caption(j)) >= plat::UpperCase(tabs.Caption(i))) continue;
      const std::string caption = tabs.Caption(i);
      TeditorfileBase* document = tabs.Tag(i);
      tabs.SetCaption(i, tabs.Caption(j));
      tabs.SetTag(i, tabs.Tag(j));
      tabs.SetCaption(j, caption);
      tabs.SetTag(j, document);
      for (int k : {i, j})
        if (tabs.Tag(k)) tabs.SetImage(k, tabs.Tag(k)->ImageIndex);
    }
  if (current) tabs.SetCurrentIndex(tabs.IndexOfTag(current));
}

bool WrapsToNextLine(int column, int line, int lastColumn, int lastLine, int lineCount, bool autoExpand) {
  return column == lastColumn && !autoExpand && line == lastLine && line < lineCount - 1 && (column > 0 || line > 0);
}

std::string DocumentTabPayload(long long process, const TeditorfileBase* document) {
  return std::to_string(process) + ":" + std::to_string(reinterpret_cast<uintptr_t>(document));
}

TeditorfileBase* DocumentFromPayload(const std::string& payload, long long process, const TeditorFileList& list) {
  std::istringstream in(payload);
  long long pid = 0;
  uintptr_t id = 0;
  char colon = 0;
  // An address means something only in the process that made it, so another process's payload is
  // refused before the address is compared.
  if (!(in >> pid >> colon >> id) || colon != ':' || pid != process) return nullptr;
  // Only the address of a document of the list is taken; nothing else is touched.
  for (int i = 0; i < list.Count(); ++i)
    if (reinterpret_cast<uintptr_t>(list.GetItem(i)) == id) return list.GetItem(i);
  return nullptr;
}

bool MoveDocumentTo(TeditorfileBase& document, TabSet& tabs, const TcontrolOptions& controls, IactiveHelpers* host,
                    const std::function<void(TabSet&)>& tabRemoved) {
  if (document.Tabs == &tabs) return false;
  // The old tab has to go while `document.Tabs` still names the old set; after the reassignment
  // below that set could no longer be reached through the document.
  if (TabSet* old = document.Tabs; old && document.TabIndex() >= 0) {
    old->RemoveTab(document.TabIndex());
    if (old->OnChange) old->OnChange(old->CurrentIndex());
    if (tabRemoved) tabRemoved(*old);
  }
  document.Tabs = &tabs;
  const int index = tabs.AddTab("");
  // The new tab starts with an empty caption and gets its document first, so the caption update
  // below comes when tab and document are already linked.
  tabs.SetTag(index, &document);
  document.AttachControls(controls, host);
  document.UpdateTabCaption();
  tabs.SetCurrentIndex(index);
  tabs.SetImage(index, document.ImageIndex);
  tabs.SetCloseButton(index, true);
  ActivateEditorFile(document);
  return true;
}

}  // namespace editor
