#pragma once
// Tfvixcchips: the list of all chips; a double click opens the part's
// register header file.
#include <QDialog>

#include "vixc_chips.h"

class QTreeWidget;

namespace vixc {

class Tfvixcchips : public QDialog {
 public:
  // Fills the list from `device_file`; headers are looked for in
  // `devices_dir` and handed to `opener`, by default the desktop's viewer,
  // whose ends are watched: a viewer that failed is reported, none is left
  // unreaped.
  Tfvixcchips(const std::string& device_file, std::string devices_dir, FileOpener opener = nullptr);

  QTreeWidget* list() const { return list_; }
  // The message of the last failure (the list or a header), "" when none.
  const std::string& lastError() const { return last_error_; }

 private:
  void OpenSelected();
  void Report(const std::string& message);

  QTreeWidget* list_;
  std::string devices_dir_;
  FileOpener opener_;
  DesktopViewers viewers_;
  std::string last_error_;
};

}  // namespace vixc
