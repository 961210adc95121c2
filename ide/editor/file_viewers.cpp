/*
 * Keeps an ordered list of registrations and answers lookups by walking it from the front.
 * Registration order therefore decides between competing matches, while a default entry is only
 * remembered and the walk goes on. The list is shared by all the functions here and has no lock.
 */
#include "file_viewers.h"

#include "platform/paths.h"
#include "platform/text.h"

namespace editor {

namespace {

// The list is created on first use, so registrations made during static initialisation of other
// modules find it ready.
std::vector<TViewer_info>& Registry() {
  static std::vector<TViewer_info> registry;
  return registry;
}

// The extension with its dot, empty when the name has none.
std::string ExtensionOf(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

}  // namespace

void RegisterFileViewer(const ViewerClass& viewer, const std::string& pattern, MatchKind kind) {
  Registry().push_back({viewer, kind, pattern});
}

ViewerClass FindFileViewer(const std::string& fileName) {
  const std::string bare = plat::NameOf(fileName);
  // Only the last dot counts: "a.tar.gz" is looked up as ".GZ", and a name without a dot has an
  // empty extension.
  const std::string extension = plat::UpperCase(ExtensionOf(bare));
  const std::string lowerName = plat::LowerCase(bare);
  ViewerClass answer;
  for (const TViewer_info& info : Registry()) {
    switch (info.kind) {
      case MatchKind::Extension:
        if (plat::UpperCase(info.pattern) == extension) return info.viewer;
        break;
      case MatchKind::WholeName:
        if (plat::LowerCase(info.pattern) == lowerName) return info.viewer;
        break;
      case MatchKind::Default:
        // No return here: a specific match registered after the default must still win.
        answer = info.viewer;
        break;
    }
  }
  return answer;
}

void ClearFileViewers() { Registry().clear(); }

const std::vector<TViewer_info>& FileViewers() { return Registry(); }

}  // namespace editor
