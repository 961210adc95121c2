#pragma once
// The documents' tab set on a QTabBar: captions, images, close buttons and
// the document each tab stands for.
#include <QTabBar>

#include "editor_file.h"

namespace editor_qt {

class TabBarAdapter : public editor::TabSet {
 public:
  explicit TabBarAdapter(QTabBar& bar);
  int Count() const override { return bar_.count(); }
  int AddTab(const std::string& caption) override;
  void RemoveTab(int index) override;
  int CurrentIndex() const override { return bar_.currentIndex(); }
  void SetCurrentIndex(int index) override { bar_.setCurrentIndex(index); }
  std::string Caption(int index) const override;
  void SetCaption(int index, const std::string& caption) override;
  void SetImage(int index, int image) override;
  void SetCloseButton(int index, bool shown) override;
  editor::TeditorfileBase* Tag(int index) const override;
  void SetTag(int index, editor::TeditorfileBase* document) override;
  QTabBar& Bar() { return bar_; }

 private:
  QTabBar& bar_;
  bool removing_ = false;
};

}  // namespace editor_qt
