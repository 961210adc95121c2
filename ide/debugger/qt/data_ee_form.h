#pragma once
// "Data EE": the part's data EEPROM as a grid of hexadecimal cells with a
// Refresh button, or a notice for a part without one.
#include "data_ee_image.h"
#include "debug_dock_form.h"

class QPlainTextEdit;
class QPushButton;
class QTableView;

namespace dbgqt {

class HexGridModel;

class TDebugFormDataEE : public TDebugDockForm {
 public:
  TDebugFormDataEE(dbg::TDataEeImage& image, IDebugWindowHost& host);
  ~TDebugFormDataEE() override;

  void RefreshDebugView() override;
  bool ActivateSession() override;

  QTableView* eetable() const { return table_; }
  QPushButton* refreshButton() const { return refresh_; }
  QPlainTextEdit* notice() const { return notice_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ShowImage();

  dbg::TDataEeImage& image_;
  HexGridModel* model_;
  QWidget* panel_;
  QTableView* table_;
  QPushButton* refresh_;
  QPlainTextEdit* notice_;
};

}  // namespace dbgqt
