#pragma once
// The editor's identifier rule, as the main window's editors lend it to the
// mouse-over hint.
#include <string>

#include "tesk_editor_events.h"
#include "value_hint.h"

namespace dbgqt {

inline dbg::HintWord EditorWordAt(const std::string& line, int column) {
  const shell::IdentifierAt id = shell::GetIdentifierAt(line, column, false);
  return {id.identifier, id.firstColumn};
}

}  // namespace dbgqt
