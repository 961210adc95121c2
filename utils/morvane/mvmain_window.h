#pragma once
// The main window "Device Table Editor": six pages, the entry lists on the
// left drawn with the part-name colours and, beside them, each page's
// frame; "Select Device to Edit" stands where no entry is shown.
// Everything it shows comes from mv::MainModel.
#include <QMainWindow>

#include <array>

#include "mvmain.h"

class QFrame;
class QLabel;
class QListWidget;
class QStackedWidget;
class QTabWidget;

namespace mv {

class PartFrame;
class SfrFrame;
class IcdFrameView;
class MemoryFrameView;
class SelectFrameView;
class ErrataFrameView;

class Treviewdev : public QMainWindow {
 public:
  explicit Treviewdev(MainModel& model, QWidget* parent = nullptr);
  // Shows the model's state.
  void Refresh();

  QTabWidget* tabs() const { return tabs_; }
  QListWidget* list(int list) const { return lists_.at(size_t(list)); }
  PartFrame* frame8() const { return frame8_; }
  PartFrame* frame16() const { return frame16_; }
  SfrFrame* registers() const { return registers_; }
  IcdFrameView* interfaces() const { return icd_; }
  MemoryFrameView* memoryParts() const { return memory_; }
  SelectFrameView* selection() const { return select_; }
  ErrataFrameView* errata() const { return errata_; }
  QFrame* banner() const { return banner_; }
  QLabel* placeholder(int page) const { return placeholders_.at(size_t(page)); }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* BuildPage(int page);
  QWidget* BuildBanner(QWidget* parent);
  void OnListClicked(int list, int row);
  void OnPageChanged(int page);

  MainModel& model_;
  QTabWidget* tabs_ = nullptr;
  std::array<QListWidget*, kListCount> lists_{};
  std::array<QLabel*, kPageCount> placeholders_{};
  std::array<QStackedWidget*, kPageCount> stacks_{};
  PartFrame* frame8_ = nullptr;
  PartFrame* frame16_ = nullptr;
  SfrFrame* registers_ = nullptr;
  IcdFrameView* icd_ = nullptr;
  MemoryFrameView* memory_ = nullptr;
  SelectFrameView* select_ = nullptr;
  ErrataFrameView* errata_ = nullptr;
  QFrame* banner_ = nullptr;
  QLabel* bannerText_ = nullptr;
  bool filling_ = false;
};

}  // namespace mv
