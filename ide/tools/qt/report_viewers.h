#pragma once
// The compiler's call tree (.TRE) and statistics (.STA) files in the
// editor area: TTreFileHelper shows the tree of functions with their page,
// ROM and RAM; TSTAfileHelper the statistics page of five collapsible
// sections with percentage bars.
#include <QPointer>
#include <QWidget>
#include <array>
#include <string>

#include "compiler_reports.h"
#include "document_widget.h"
#include "editor_file.h"

class QLabel;
class QScrollArea;
class QTableWidget;
class QToolButton;
class QTreeWidget;

namespace tools_qt {

class TtreViewer : public QWidget {
 public:
  explicit TtreViewer(QWidget* parent = nullptr);
  // An empty name loads the file loaded last again.
  void Load(const std::string& fileName);
  QTreeWidget& Tree() { return *trvMain_; }

 private:
  std::string fileName_;
  QTreeWidget* trvMain_;
};

class TstaViewer : public QWidget {
 public:
  enum Section { kMemory, kFiles, kFunctions, kMetrics, kSegments, kSections };
  explicit TstaViewer(QWidget* parent = nullptr);
  void Load(const std::string& fileName);
  // A click on the section's sizer: collapses or expands it.
  void ToggleSection(int section);
  bool Expanded(int section) const;
  QWidget& SectionPanel(int section) { return *sections_[size_t(section)].panel; }
  QToolButton& Sizer(int section) { return *sections_[size_t(section)].sizer; }
  QTableWidget& Grid(int section) { return *sections_[size_t(section)].grid; }
  QLabel& MemoryLabel(int i) { return *memory_[size_t(i)]; }
  QScrollArea& ScrollBox() { return *scroll_; }

 private:
  struct SectionParts {
    QWidget* panel = nullptr;
    QToolButton* sizer = nullptr;
    QWidget* body = nullptr;
    QTableWidget* grid = nullptr;  // none in the memory section
  };
  void Show(const tools::StaFile& sta);
  void FitGrid(QTableWidget& grid);
  std::string fileName_;
  QScrollArea* scroll_;
  std::array<SectionParts, kSections> sections_;
  std::array<QLabel*, 7> memory_{};  // ROM 1-4, RAM 1-2, stack
  QLabel *linesTotal_ = nullptr, *statementsTotal_ = nullptr;
};

// The documents: the viewer takes the text control's place.
template <class Viewer>
class TReportFileHelper : public editor::TeditorfileBase, public editor_qt::IDocumentWidget {
 public:
  explicit TReportFileHelper(editor::OwnerNotify notify = {})
      : editor::TeditorfileBase(std::move(notify)), viewer_(new Viewer) {
    viewer_->hide();
  }
  ~TReportFileHelper() override { delete viewer_.data(); }
  bool LoadFromFile(const std::string& name, std::string& error) override {
    editor::TeditorfileBase::LoadFromFile(name, error);
    if (viewer_) viewer_->Load(FullName);
    UpdateTabCaption();
    return true;
  }
  QWidget* DocumentWidget() override { return viewer_; }
  Viewer* ViewerFrame() { return viewer_; }

 private:
  QPointer<Viewer> viewer_;
};
using TTreFileHelper = TReportFileHelper<TtreViewer>;
using TSTAfileHelper = TReportFileHelper<TstaViewer>;

// Registers the documents for ".TRE" and ".STA".
void RegisterReportFileViewers();

}  // namespace tools_qt
