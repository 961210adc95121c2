#pragma once
// Intel HEX files in the editor area: the document TEditorFileHex shows
// the file as a grid of program-memory words (TFrmMemory), cells grouped by
// the compiler family chosen when it was loaded, lets the user overtype
// them and saves them back into the file's own records.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "document_widget.h"
#include "editor_file.h"
#include "hexedit_model.h"

class QTableView;

namespace tools_qt {

class HexGridModel;

// The grid over a document model: the headings "Address", "00".. as the
// header, then one row for every row of the file that holds data.
class TFrmMemory : public QWidget {
 public:
  explicit TFrmMemory(QWidget* parent = nullptr);
  ~TFrmMemory() override;
  // Reads the file with the cells of `layout`; false with `error`.
  bool LoadHexFile(const std::string& path, tools::CellLayout layout, std::string& error);
  bool SaveHexFile(const std::string& path, std::string& error);
  tools::HexDocumentModel& Model() { return *model_; }
  QTableView& DataGrid() { return *grid_; }
  void SetReadOnly(bool on);
  // A key that would change a cell of a read-only grid says so.
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Called after a cell was changed by an edit.
  std::function<void()> OnEdited;

 private:
  std::unique_ptr<tools::HexDocumentModel> model_;
  HexGridModel* gridModel_;
  QTableView* grid_;
};

// The grid takes the text control's place: the hosting window shows the
// document's widget (document_widget.h) instead of its text control.
class TEditorFileHex : public editor::TeditorfileBase, public editor::IEditorSave, public editor_qt::IDocumentWidget {
 public:
  explicit TEditorFileHex(editor::OwnerNotify notify = {});
  ~TEditorFileHex() override;
  bool IsModified() override;
  bool HasSelection() override { return false; }
  bool CanPaste() override { return false; }
  void SetReadOnly(bool on) override;
  // The layout follows the compiler family the window reports now.
  bool LoadFromFile(const std::string& name, std::string& error) override;
  void SetFocus() override;
  bool Save() override;
  QWidget* DocumentWidget() override { return frame_; }
  TFrmMemory* Frame() { return frame_; }

 private:
  QPointer<TFrmMemory> frame_;
};

// Registers the document for ".HEX" in the editor's file viewer registry.
void RegisterHexFileViewer();

}  // namespace tools_qt
