#pragma once
// Help: a program names its help file (or two, split by message number);
// topics, keywords, the index, the contents and the page of a compiler
// message are then shown. A help file "X.chm" in the help folder is the
// folder help/X/ of HTML pages; "X.chm::/p.htm" is the page help/X/p.htm.
#include <cstdint>
#include <string>

namespace kx {

enum class HelpCommand { DisplayTopic = 0, DisplayToc = 1, DisplayIndex = 2, KeywordLookup = 13, HelpContext = 15 };

// One request to the help viewer, in the terms of the help file.
struct HelpRequest {
  HelpCommand command = HelpCommand::DisplayTopic;
  std::string helpFile;  // full path of the ".chm" name
  std::string page;      // "::/..." part, may be empty
  std::string keyword;   // KeywordLookup
  uint32_t contextId = 0;
};

// Where requests go. The window layer installs one that shows pages; tests
// install a recording one. Show returns whether the help window opened.
class HelpBackend {
 public:
  virtual ~HelpBackend() = default;
  virtual bool Show(const HelpRequest& request) = 0;
};

// The page file that a request names, after the context and keyword maps
// (help/X/context.map: "number page" lines; help/X/keywords.map:
// "keyword=page" lines; a lookup may name several keywords separated by
// ";", the first one mapped wins); empty when there is no such page.
std::string HelpPageFile(const HelpRequest& request);

// With no backend installed (or no page), showing help does nothing.
void SetHelpBackend(HelpBackend* backend);
bool LoadHtmlHelp();
void UnloadHtmlHelp();

void SetHelpFile(const std::string& name);
void SetHelpFilePair(const std::string& first, uint32_t splitNumber, const std::string& second);
const std::string& ApplicationHelpFile();

bool ShowHelpIndex();
bool ShowHelpContents(bool useSecond);
bool ShowHelpTopic(const std::string& topic, bool useSecond);
bool ShowHelpKeyword(const std::string& keyword, bool useSecond);
bool ShowMessageHelp(uint32_t number);

}  // namespace kx
