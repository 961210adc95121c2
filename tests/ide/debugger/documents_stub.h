/*
 * Stands in for the editor behind dbg::IEditorDocuments: run control's calls change plain public
 * fields, which a test presets, such as open files and cursor line, and reads back afterwards.
 */
#pragma once
// Editor documents that record what run control does to them: the open
// files with their execution line (-1: none), the active one and its cursor.
#include <map>
#include <string>
#include <vector>

#include "run_control.h"

namespace dbgtest {

class DocumentsStub : public dbg::IEditorDocuments {
 public:
  void ClearExecutionLines() override {
    for (auto& [file, line] : open) line = -1;
  }
  // Refuses a file that is not open and does not add it; marks in other files stay until
  // ClearExecutionLines.
  bool SetExecutionLine(const std::string& file, int line) override {
    auto it = open.find(file);
    if (it == open.end()) return false;
    it->second = line;
    return true;
  }
  bool IsOpen(const std::string& file) override { return open.count(file) != 0; }
  void Open(const std::string& file) override {
    log.push_back("open " + file);
    // emplace keeps the execution line of a file already open.
    open.emplace(file, -1);
    active = file;
  }
  std::string ActiveFile() override { return active; }
  int CursorLine() override { return cursorLine; }
  void Activate(const std::string& file) override {
    log.push_back("activate " + file);
    active = file;
  }

  std::vector<std::string> OpenFiles() override {
    std::vector<std::string> files;
    for (const auto& [file, line] : open) files.push_back(file);
    return files;
  }
  // Replaces the file's earlier marks, whether or not it is open.
  void SetBreakpointMarks(const std::string& file, const std::vector<int>& lines) override { marks[file] = lines; }

  std::map<std::string, int> open;
  std::map<std::string, std::vector<int>> marks;
  std::string active;
  int cursorLine = 0;
  // Only Open and Activate write here, in call order.
  std::vector<std::string> log;
};

}  // namespace dbgtest
