#pragma once
// The widgets of the template-driven nodes' pages (CAN bus options and
// interrupts, LCD, MODBUS, bootloader) and the CAN device dialog. Each
// widget writes its page's field and shows the page's enabling rules.
#include <QDialog>
#include <QString>
#include <string>

#include "teskwiz_pageviews.h"
#include "twiz_can_pages.h"
#include "twiz_pages.h"

class QLineEdit;
class QPlainTextEdit;

namespace wiz {

// The wizard's texts are Latin-1, in the page state as in the widgets.
inline QString Q(const std::string& s) { return QString::fromLatin1(s.data(), int(s.size())); }
inline std::string S(const QString& s) { return s.toLatin1().toStdString(); }

// The view of one option page; nullptr for a page of another kind.
QWidget* BuildOptionPageView(PageBinder& b, TwizOpsPage& page);
// The same for the pages of the PIC24 wizard.
QWidget* BuildJaskOptionPageView(PageBinder& b, TwizOpsPage& page);

// The device dialog: caption "Edit" for a device with a name, else "Add";
// the comment memo shows the stored comment unwrapped.
class TFrmNewDevice : public QDialog {
 public:
  TFrmNewDevice(QWidget* parent, const TDevice& device);
  // The edits' values, the comment wrapped again.
  TDevice Device() const;
  QLineEdit* NameEdit() const { return name_; }
  QLineEdit* IdEdit() const { return id_; }
  QPlainTextEdit* CommentMemo() const { return comment_; }

 private:
  QLineEdit* name_;
  QLineEdit* id_;
  QPlainTextEdit* comment_;
};

}  // namespace wiz
