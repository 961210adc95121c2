/*
 * Turns calls for topics, keywords, contents or message numbers into requests and hands them to
 * the installed backend. One shared state holds the backend, the help file names and the number
 * that divides them, so a backend and a help file must be set before anything can be shown.
 * HelpPageFile is the other half: it resolves a request to a page on disk, using only the request
 * and the map files beside the pages.
 */
#include "teskhelp.h"

#include "kx_dirs.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/text.h"

#include <algorithm>
#include <fstream>

namespace kx {

namespace {

struct HelpState {
  HelpBackend* backend = nullptr;
  bool loaded = false;
  std::string applicationFile;
  std::string first;
  std::string second;
  // Message numbers below this use the first file, the others the second.
  uint32_t split = 99999;
};

HelpState& H() {
  static HelpState state;
  return state;
}

bool Send(HelpCommand command, const std::string& file, const std::string& page, uint32_t context = 0,
          const std::string& keyword = "") {
  HelpState& h = H();
  // An unset second file has an empty name, so requests for it end here with false.
  if (!h.backend || file.empty()) return false;
  HelpRequest r{command, file, page, keyword, context};
  return h.backend->Show(r);
}

const std::string& Chosen(bool useSecond) { return useSecond ? H().second : H().first; }

// help folder of "…/X.chm": "…/help/X/"
std::string HelpFolderOf(const std::string& chm) {
  std::string name = plat::NameOf(chm);
  size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  return plat::FolderOf(chm) + "help/" + name + "/";
}

// The first line with a matching key wins. Each line is split at its first separator, so "key=a=b"
// gives "a=b"; lines without one are skipped. A missing map and an unknown key both give an empty
// string.
std::string LookupMap(const std::string& file, const std::string& key, char separator) {
  auto found = plat::FindPathIgnoringCase(file);
  if (!found) return "";
  std::ifstream in(*found);
  std::string line;
  while (std::getline(in, line)) {
    size_t sep = line.find(separator);
    if (sep == std::string::npos) continue;
    if (plat::EqualsIgnoreCase(plat::Trim(line.substr(0, sep)), key)) return plat::Trim(line.substr(sep + 1));
  }
  return "";
}

}  // namespace

std::string HelpPageFile(const HelpRequest& r) {
  std::string folder = HelpFolderOf(r.helpFile);
  // Drops the "::/" so that the rest can be appended to the folder: "::/Warnings/Warnings.htm"
  // becomes "Warnings/Warnings.htm".
  std::string page = r.page.rfind("::/", 0) == 0 ? r.page.substr(3) : r.page;
  switch (r.command) {
    case HelpCommand::DisplayToc:
      page = "contents.htm";
      break;
    case HelpCommand::DisplayIndex:
      page = "index.htm";
      break;
    case HelpCommand::KeywordLookup:
      // A list of keywords separated by ";": the first one the map knows.
      for (size_t start = 0; page.empty() && start <= r.keyword.size();) {
        // With "foo; bar" the first round takes "foo" and the next starts at 4 and trims " bar".
        // At the last keyword `end` is the text's length, so `start` passes it and the loop stops.
        const size_t end = std::min(r.keyword.find(';', start), r.keyword.size());
        if (const std::string key = plat::Trim(r.keyword.substr(start, end - start)); !key.empty())
          page = LookupMap(folder + "keywords.map", key, '=');
        start = end + 1;
      }
      break;
    case HelpCommand::HelpContext:
      // A mapped number replaces the page in the request; an unmapped one keeps it, which is how
      // ShowMessageHelp falls back to its general page.
      if (std::string mapped = LookupMap(folder + "context.map", std::to_string(r.contextId), ' '); !mapped.empty())
        page = mapped;
      break;
    case HelpCommand::DisplayTopic:
      if (page.empty()) page = "index.htm";
      break;
  }
  // Mainly a keyword that no map line knows; the other lookups have a default or the request's own
  // page.
  if (page.empty()) return "";
  auto found = plat::FindPathIgnoringCase(folder + plat::ToInternalPath(page));
  return found && plat::FileExists(*found) ? *found : "";
}

void SetHelpBackend(HelpBackend* backend) { H().backend = backend; }

bool LoadHtmlHelp() {
  H().loaded = H().backend != nullptr;
  return H().loaded;
}

void UnloadHtmlHelp() { H().loaded = false; }

void SetHelpFile(const std::string& name) {
  HelpState& h = H();
  h.applicationFile = h.first = GetQuandelDir() + name + ".chm";
  // Resetting the split undoes an earlier pair, though the second file's name is kept.
  h.split = 99999;
}

void SetHelpFilePair(const std::string& first, uint32_t splitNumber, const std::string& second) {
  HelpState& h = H();
  h.second = GetQuandelDir() + second + ".chm";
  h.split = splitNumber;
  h.applicationFile = h.first = GetQuandelDir() + first + ".chm";
}

const std::string& ApplicationHelpFile() { return H().applicationFile; }

bool ShowHelpIndex() { return Send(HelpCommand::DisplayIndex, H().first, ""); }

bool ShowHelpContents(bool useSecond) {
  bool toc = Send(HelpCommand::DisplayToc, Chosen(useSecond), "");
  // The topic request stands before `||` so that it is sent even when the contents request
  // succeeded; either success counts.
  return Send(HelpCommand::DisplayTopic, Chosen(useSecond), "") || toc;
}

bool ShowHelpTopic(const std::string& topic, bool useSecond) {
  // "#use" asks for the page "::/_use.htm".
  return Send(HelpCommand::DisplayTopic, Chosen(useSecond), "::/" + plat::ReplaceAll(topic, "#", "_") + ".htm");
}

bool ShowHelpKeyword(const std::string& keyword, bool useSecond) {
  // Opens the file's default page first; its result is ignored and only the keyword request
  // decides the return value.
  Send(HelpCommand::DisplayTopic, Chosen(useSecond), "");
  return Send(HelpCommand::KeywordLookup, Chosen(useSecond), "", 0, keyword);
}

bool ShowMessageHelp(uint32_t number) {
  HelpState& h = H();
  const std::string& file = number < h.split ? h.first : h.second;
  // The last three digits choose the fallback page: 1199 leaves 199 and gives the errors page,
  // 1200 leaves 200 and gives the warnings page.
  const char* page = number % 1000 > 199 ? "::/Warnings/Warnings.htm" : "::/Error_Messages/Errors.htm";
  return Send(HelpCommand::HelpContext, file, page, number);
}

}  // namespace kx
