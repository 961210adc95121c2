#pragma once
// What the documentation generator's window does, without the window: the
// File menu's commands with their dialogs and questions (through the
// shared message-box provider) and the state the two pages show.
#include <string>

#include "orvane_symbols.h"

namespace orvane {

class DocumentSession {
 public:
  // "Load Template File...": asks for a template and shows it.
  void LoadTemplateFile();
  // "Load Symbol File...": asks for a symbol map, asks "Include NOLIST?"
  // and reads the extended symbol file of the same name.
  void LoadSymbolFile();
  // "Save...": asks for the output file (and before replacing one) and
  // writes the merged bytes.
  void Save();

  const std::string& StatusText() const { return status_; }
  const std::string& TemplateRtf() const { return templateRtf_; }
  const std::string& MergedRtf() const { return mergedRtf_; }
  bool SaveEnabled() const { return saveEnabled_; }

 private:
  void MergeIntoView();

  TVIXDocumentationSymbols symbols_;
  std::string templatePath_;
  std::string symbolPath_;
  bool templateLoaded_ = false;
  bool symbolsLoaded_ = false;
  std::string status_;
  std::string templateRtf_;
  std::string mergedRtf_;
  bool saveEnabled_ = false;
};

}  // namespace orvane
