#pragma once
// The settings the IDE gives each editor control it shows (its main editor
// and its floating edit windows).
#include "memo_control.h"

namespace editor_qt {

void ConfigureLikeTheIde(editor::MemoControl& control);

}  // namespace editor_qt
