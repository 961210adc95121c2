#pragma once
// The About box: the IDE's version and the installed compiler libraries.
#include <QDialog>

#include "tesk_about.h"

class QLabel;

namespace shell_qt {

class Tfteskabout : public QDialog {
 public:
  Tfteskabout(const shell::AboutContent& content, QWidget* parent);
  // The labels of the rows: name and version, the IDE's first.
  const std::vector<std::pair<QLabel*, QLabel*>>& Rows() const { return rows_; }

 private:
  std::vector<std::pair<QLabel*, QLabel*>> rows_;
};

// The About box's content for the running IDE: every compiler library that
// loads, its version; the IDE's selected library is selected again after.
shell::AboutContent CurrentAboutContent();

}  // namespace shell_qt
