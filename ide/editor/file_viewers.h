#pragma once
// The file viewer registry: which document kind serves a file name. The
// modules that define document kinds register them by a start-up call; the
// host asks the registry whenever it opens a file without naming a kind.
#include <string>
#include <vector>

#include "editor_file.h"

namespace editor {

// A document kind: its name and how to create one.
struct ViewerClass {
  std::string name;
  DocumentFactory create;
};

enum class MatchKind : uint8_t { Extension = 0, WholeName = 1, Default = 2 };

struct TViewer_info {
  ViewerClass viewer;
  MatchKind kind = MatchKind::Extension;
  std::string pattern;  // extension with its dot, or a file name without folder
};

// Appends a registration; nothing is validated or replaced.
void RegisterFileViewer(const ViewerClass& viewer, const std::string& pattern, MatchKind kind);
// The kind for a file name: the first extension or whole-name match in
// registration order, else the last default passed on the way; none (an
// empty name) when nothing matches and there is no default.
ViewerClass FindFileViewer(const std::string& fileName);
// Empties the registry (the program's end; tests).
void ClearFileViewers();
const std::vector<TViewer_info>& FileViewers();

}  // namespace editor
