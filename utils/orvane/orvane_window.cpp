/*
 * Shows the documentation generator's window and leaves the work on documents to a session object.
 * Menu actions pass a session method to Run, which calls it and then refreshes the status bar, the
 * pages and the Save action from the session's state. The pages are read-only views: nothing is
 * read back from them.
 */
#include "orvane_window.h"

#include <QMenuBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextEdit>
#include <vector>

#include "rtf_document.h"

namespace orvane {

namespace {

// Latin-1 maps each byte to one character, so no byte is refused whatever the text holds.
QString FromBytes(const std::string& s) { return QString::fromLatin1(s.data(), int(s.size())); }

// Shows `rtf` as a document; bytes that are no RTF show as they stand.
void Show(QTextEdit& page, const std::string& rtf) {
  // Only the result decides between formatted and plain text; the listed problems are dropped.
  std::vector<std::string> problems;
  if (!rtf::ReadRtf(rtf, *page.document(), problems)) page.setPlainText(FromBytes(rtf));
}

QTextEdit* Page(QTabWidget* tabs, const char* name, const char* caption) {
  auto* page = new QTextEdit(tabs);
  page->setObjectName(name);
  page->setReadOnly(true);
  tabs->addTab(page, caption);
  return page;
}

}  // namespace

TMainForm::TMainForm() {
  setObjectName("MainForm");
  setWindowTitle("Documentation Generator");
  pgcMain_ = new QTabWidget(this);
  pgcMain_->setObjectName("pgcMain");
  rheTemplate_ = Page(pgcMain_, "rheTemplate", "Template");
  rheMerged_ = Page(pgcMain_, "rheMerged", "Merged");
  setCentralWidget(pgcMain_);
  statusBar()->setObjectName("stbMain");
  QMenu* file = menuBar()->addMenu("&File");
  loadTemplate_ = file->addAction("Load &Template File...", this, [this] { Run(&DocumentSession::LoadTemplateFile); });
  loadSymbols_ = file->addAction("Load S&ymbol File...", this, [this] { Run(&DocumentSession::LoadSymbolFile); });
  save_ = file->addAction("&Save...", this, [this] { Run(&DocumentSession::Save); });
  save_->setEnabled(false);
  file->addSeparator();
  exit_ = file->addAction("E&xit", this, &QWidget::close);
  resize(700, 500);
}

void TMainForm::Run(void (DocumentSession::*command)()) {
  // Copies taken before the command let Run redraw just the page whose text changed, so the other
  // keeps its scroll position.
  const std::string before = session_.MergedRtf();
  const std::string templateBefore = session_.TemplateRtf();
  (session_.*command)();
  statusBar()->showMessage(FromBytes(session_.StatusText()));
  if (session_.TemplateRtf() != templateBefore) Show(*rheTemplate_, session_.TemplateRtf());
  if (session_.MergedRtf() != before) Show(*rheMerged_, session_.MergedRtf());
  save_->setEnabled(session_.SaveEnabled());
}

}  // namespace orvane
