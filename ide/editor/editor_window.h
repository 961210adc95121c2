#pragma once
// What a floating editor window decides without its widgets: where it
// opens, its status bar texts, the order of its tabs, the end-of-line rule
// of its editor, the payload of a dragged document tab, and moving a
// document from one tab set to another.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "editor_file.h"

namespace editor {

struct WindowRect {
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const WindowRect&) const = default;
};
// Half the screen high, three quarters wide, a tenth in and a quarter down.
WindowRect EditorWindowGeometry(int screenWidth, int screenHeight);

// The status bar's eight panels.
struct StatusState {
  TeditorfileBase* document = nullptr;
  bool cursorKnown = false;  // the document serves ICursor
  int line = 0, column = 0;  // from 0
  TeditorFileList* list = nullptr;
  bool overwrite = false;
};
std::array<std::string, 8> StatusPanels(const StatusState& state);
// The typing mode panel's text: "Read Only" for a read-only document.
const char* EditModeText(const TeditorfileBase* document, bool overwrite);

// Sorts the tabs by caption ignoring case, moving captions, documents and
// images together; the current tab stays current.
void SortTabs(TabSet& tabs);

// The editor window's column-change rule: whether the cursor goes to
// column 0 of the next line.
bool WrapsToNextLine(int column, int line, int lastColumn, int lastLine, int lineCount, bool autoExpand);

// A dragged tab names its process and its document; a drop accepts only
// its own process's payload for a document of the list.
std::string DocumentTabPayload(long long process, const TeditorfileBase* document);
TeditorfileBase* DocumentFromPayload(const std::string& payload, long long process, const TeditorFileList& list);

// Moves a document's tab into `tabs` and attaches it to the window's
// controls. `tabRemoved` is told which tab set lost the tab.
bool MoveDocumentTo(TeditorfileBase& document, TabSet& tabs, const TcontrolOptions& controls, IactiveHelpers* host,
                    const std::function<void(TabSet&)>& tabRemoved);

}  // namespace editor
