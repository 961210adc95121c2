// The RTOS Tasks window's model on the fake driver and a scripted watch
// library: the task symbols, the chosen task's record and the current task.
#include <gtest/gtest.h>

#include <cstring>

#include "run_fixture.h"
#include "tasks_view.h"

namespace {

// Puts a canned symbol list and evaluator in place of the watch library's own functions and lets
// the fake driver's script answer the RAM reads. A test sets symbols, calls Halted to halt the
// session and swap in the two functions, then has the view build its task list, select a task and
// show it. The text lines, the dialog log and the driver's call log tell what happened.
std::string symbols;
uint16_t Symbols(uint32_t, uint32_t, uint32_t flags, char* buffer, uint32_t size) {
  if (flags == 1) std::snprintf(buffer, size, "%s", symbols.c_str());
  return 1;
}
// Task n's record at 0x20 + 8 (n - 1); the current task 0.
uint16_t EvaluateTaskRecords(uint32_t, uint32_t, const char* expr, char* output, uint32_t size, uint32_t, TReadRamCallback,
                  void*) {
  const std::string e = expr;
  if (e == "(@CURRENT_TASK[0])") return std::snprintf(output, size, "0"), 1;
  // Task 2 gives 0x20 + 8 = 0x28, which is the address 40 that the scripted read below answers. A
  // name outside T1 to T3 falls through to 4, which the view takes as a failure.
  for (int n = 1; n <= 3; ++n)
    if (e == "&(@TASKINFO_T" + std::to_string(n) + "[0])") return std::snprintf(output, size, "0x%X", 0x20 + 8 * (n - 1)), 1;
  return 4;
}

class TasksView : public dbgtest::RunFixture {
 protected:
  void Halted(const std::string& answers) {
    HaltedAt(0x10, answers);
    session->GetWatchProxy()->VIXWATCH_GET_SYMBOL_LIST = Symbols;
    session->GetWatchProxy()->VIXWATCH_EVALUATE2 = EvaluateTaskRecords;
  }
};

TEST_F(TasksView, RecordsOfTheChosenTask) {
  symbols = "counter\r\n@TASKINFO_T1\r\n@TASKINFO_T2\r\nmain\r\n@TASKINFO_T3\r\n";
  struct Row {
    uint8_t state;
    std::string first;
    size_t lines;
  } rows[] = {{0, "Process State:Ready", 7}, {128, "Process State:Disabled", 7}, {5, "Lower Minor Cycle Per Run:1", 6}};
  for (const Row& row : rows) {
    SCOPED_TRACE(int(row.state));
    // Writes the state byte as two hex digits, one per nibble: 128 gives "80" and 5 gives "05".
    // This holds only while both nibbles are below 10.
    Halted("[DBG_READ_RAM 40]\ndata = " + std::to_string(row.state / 16) + std::to_string(row.state % 16) +
           " 01 02 03 04 05 06\n");
    dbg::TTasksView view(*session);
    view.BuildTaskList();
    ASSERT_EQ(view.TaskSymbols(),
              (std::vector<std::string>{"@TASKINFO_T1", "@TASKINFO_T2", "@TASKINFO_T3"}));
    script.ClearLog();
    // The selection counts from 0, so 1 is the second task.
    view.Select(1);
    view.ShowTask();
    EXPECT_EQ(Calls("DBG_READ_RAM"), std::vector<std::string>{"vixmirelo DBG_READ_RAM 40 7"}) << "Task2's record";
    ASSERT_EQ(view.text.size(), row.lines);
    EXPECT_EQ(view.text[0], row.first);
    EXPECT_EQ(view.text.back(), "Upper PC:6");
    EXPECT_EQ(view.currentTask, "1") << "task index 0 is Task1";
  }
}

TEST_F(TasksView, NoTasksAndFailures) {
  symbols = "counter\r\nmain\r\n";
  Halted("");
  dbg::TTasksView view(*session);
  view.BuildTaskList();
  EXPECT_EQ(view.text, std::vector<std::string>{"No RTOS Tasks"});
  view.ShowTask();
  EXPECT_TRUE(dialogs.log.empty());

  // The evaluator knows no record for @TASKINFO_X, so showing the first task fails before any RAM
  // is read. The second symbol does have an address, and there the scripted read fails instead.
  symbols = "@TASKINFO_X\r\n@TASKINFO_T1\r\n";
  Halted("[DBG_READ_RAM]\nresult = 0\nerr = Could not read from target's RAM\n");
  view.BuildTaskList();
  view.ShowTask();
  EXPECT_EQ(dialogs.log, std::vector<std::string>{"error: Cannot find task info"});
  view.Select(1);
  view.ShowTask();
  EXPECT_EQ(dialogs.log.back(), "error: Could not read from target's RAM");
}

}  // namespace
