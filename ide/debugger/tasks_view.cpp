/*
 * Finds the RTOS tasks in the watch library's symbol list and shows the selected task's seven-byte
 * record from target RAM. BuildTaskList has to run first, because ShowTask returns at once while
 * no task is selected. The watch library supplies a symbol's address as evaluated text, and the
 * debugger proxy then reads the bytes at that address.
 */
#include "tasks_view.h"

#include <cstdint>

#include "dbg_proxy.h"
#include "dbg_session.h"
#include "platform/text.h"
#include "watch_list.h"
#include "watch_proxy.h"

namespace dbg {

namespace {
constexpr uint32_t kTaskSymbolListSize = 102400;
constexpr uint32_t kResultSize = 256;
}  // namespace

void TTasksView::BuildTaskList() {
  tasks_.clear();
  selected_ = -1;
  TWatchProxy* watch = session_.GetWatchProxy();
  if (watch) {
    // The extra zero byte keeps the list terminated even when the library fills the whole size it
    // is given.
    std::vector<char> buffer(kTaskSymbolListSize + 1, 0);
    watch->VIXWATCH_GET_SYMBOL_LIST(uint32_t(session_.currentFile), uint32_t(session_.currentLine), 1, buffer.data(),
                                    kTaskSymbolListSize);
    for (std::string& entry : SplitSymbolList(buffer.data(), kTaskSymbolListSize))
      if (entry.compare(0, 9, "@TASKINFO") == 0) tasks_.push_back(std::move(entry));
  }
  if (tasks_.empty()) text = {"No RTOS Tasks"};
  else selected_ = 0;
}

bool TTasksView::EvaluateNumber(const std::string& expression, long long& value) {
  TWatchProxy* watch = session_.GetWatchProxy();
  std::vector<char> result(kResultSize, 0);
  if (!watch || watch->VIXWATCH_EVALUATE2(0, 0, expression.c_str(), result.data(), kResultSize, 0,
                                          &TRamImage::ReadMemoryForWatch, &session_.Ram()) != 1)
    return false;
  // Ends the text inside the buffer, so an answer that fills it can still be read as a C string.
  result.back() = 0;
  return plat::ParseInteger(plat::Trim(result.data()), value);
}

void TTasksView::ShowTask() {
  if (selected_ < 0 || selected_ >= int(tasks_.size())) return;
  TDbgProxy* proxy = session_.GetDbgProxy();
  long long address = 0;
  // The range is checked before the cast to uint16_t, since 65536 would otherwise wrap to 0 and
  // read the wrong RAM.
  if (!proxy || !EvaluateNumber("&(" + tasks_[size_t(selected_)] + "[0])", address) || address < 0 ||
      address > 0xFFFF) {
    session_.ReportError("Cannot find task info");
    return;
  }
  uint8_t record[7] = {};
  std::string err;
  if (!proxy->ReadRam(uint16_t(address), 7, record, err)) {
    session_.ReportError(err);
    return;
  }
  text.clear();
  // Any other state value adds no line, leaving just the six counter lines below.
  if (record[0] == 0) text.push_back("Process State:Ready");
  else if (record[0] == 128) text.push_back("Process State:Disabled");
  const char* const names[6] = {"Lower Minor Cycle Per Run:", "Upper Minor Cycle Per Run:",
                                "Lower Minor Cycle Counter:", "Upper Minor Cycle Counter:", "Lower PC:", "Upper PC:"};
  for (int i = 0; i < 6; ++i) text.push_back(names[i] + std::to_string(record[i + 1]));
  long long current = 0;
  // The target counts tasks from 0, so a stored 0 is shown as 1.
  if (EvaluateNumber("(@CURRENT_TASK[0])", current)) currentTask = std::to_string(current + 1);
  else session_.ReportError("Cannot find current task");
}

}  // namespace dbg
