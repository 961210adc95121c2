#pragma once
// The RTOS Tasks window without its controls: the tasks of a program built
// with the compiler's RTOS, found by their "@TASKINFO" symbols, the chosen
// task's record read from target RAM, and the current task.
#include <string>
#include <vector>

namespace dbg {

class TDbgSession;

class TTasksView {
 public:
  explicit TTasksView(TDbgSession& session) : session_(session) {}

  // The task symbols of the program; "No RTOS Tasks" when there are none.
  void BuildTaskList();
  const std::vector<std::string>& TaskSymbols() const { return tasks_; }
  int Selected() const { return selected_; }
  void Select(int index) { selected_ = index; }
  // Reads the selected task's record and the current task; failures are
  // reported and keep the previous text.
  void ShowTask();

  std::vector<std::string> text;  // the lines shown
  std::string currentTask;        // the current task's number, from 1

 private:
  // The integer an expression evaluates to; false when it does not.
  bool EvaluateNumber(const std::string& expression, long long& value);

  TDbgSession& session_;
  std::vector<std::string> tasks_;
  int selected_ = -1;
};

}  // namespace dbg
