#pragma once
// Editor documents on a control of fixed 8x16 cells: a tab set without a
// window, timers on virtual time, message boxes that record and answer as
// scripted, and files in a temporary folder.
#include <gtest/gtest.h>

#include <deque>

#include "control_fixture.h"
#include "document_hooks.h"
#include "editor_file.h"
#include "file_viewers.h"
#include "temp_dir.h"
#include "text_documents.h"
#include "utility.h"

namespace editor_test {

// Timers that run on a virtual clock advanced by the test.
class VirtualTimers {
 public:
  class FakeTimer : public editor::Timer {
   public:
    explicit FakeTimer(VirtualTimers& owner) : owner_(owner) {}
    ~FakeTimer() override { owner_.Forget(this); }
    uint64_t due = 0;

   protected:
    void Changed() override { due = owner_.now + uint64_t(Interval()); }

   private:
    VirtualTimers& owner_;
  };

  std::unique_ptr<editor::Timer> Create() {
    auto timer = std::make_unique<FakeTimer>(*this);
    timers_.push_back(timer.get());
    return timer;
  }
  // Moves the clock on, firing every timer that falls due on the way.
  void Advance(uint64_t ms) {
    const uint64_t target = now + ms;
    for (;;) {
      FakeTimer* next = nullptr;
      for (FakeTimer* t : timers_)
        if (t->Enabled() && t->due <= target && (!next || t->due < next->due)) next = t;
      if (!next) break;
      now = next->due;
      next->due = now + uint64_t(next->Interval());
      next->Fire();
    }
    now = target;
  }
  void Forget(FakeTimer* t) { timers_.erase(std::remove(timers_.begin(), timers_.end(), t), timers_.end()); }
  uint64_t now = 0;

 private:
  std::vector<FakeTimer*> timers_;
};

// Message boxes: every text is kept; questions take the scripted answers
// (No when none is left).
class RecordingMessages : public kx::MessageBoxProvider {
 public:
  int Show(const std::string& message, const std::string&, kx::MessageButtons) override {
    shown.push_back(message);
    if (answers.empty()) return 2;
    const int a = answers.front();
    answers.pop_front();
    return a;
  }
  void ShowError(const std::string& message) override { shown.push_back(message); }
  std::vector<std::string> shown;
  std::deque<int> answers;
};

constexpr int kYes = 3, kNo = 2;

struct DocumentFixture : ControlFixture {
  DocumentFixture() {
    kx::SetMessageBoxProvider(&messages);
    editor::Hooks().CreateTimer = [this] { return timers.Create(); };
    editor::ClearFileViewers();
    editor::RegisterEditorFileViewers();
    memo.SetFont(&metrics);
    Size(40, 10);
  }
  ~DocumentFixture() override {
    for (int i = list.Count() - 1; i >= 0; --i) editor::CloseDocument(list.GetItem(i), list);
    memo.SetMemoSource(nullptr);
    editor::Hooks() = {};
    kx::SetMessageBoxProvider(nullptr);
    editor::ClearFileViewers();
  }
  editor::TeditorfileBase* Open(const std::string& path, editor::DocumentFactory factory = {}) {
    editor::OpenRequest r;
    r.fileName = path;
    r.list = &list;
    r.tabs = &tabs;
    r.controls = {&memo, &styler};
    r.factory = std::move(factory);
    return editor::OpenDocument(r);
  }
  template <class T>
  T* OpenAs(const std::string& path) {
    return dynamic_cast<T*>(Open(path, [](editor::OwnerNotify n) -> editor::TeditorfileBase* { return new T(n); }));
  }

  testsupport::TempDir dir;
  VirtualTimers timers;
  RecordingMessages messages;
  editor::TAdvCustomMemoStyler styler = editor::CreateCStyler();
  editor::MemoryTabSet tabs;
  editor::TeditorFileList list;
};

}  // namespace editor_test
