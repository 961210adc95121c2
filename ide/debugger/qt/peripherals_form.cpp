/*
 * Shows a report on one chosen peripheral, built from a copy of the target's RAM image. A choice
 * in the box goes to peripherals_, which holds the selection, and redraws the text. Session start
 * and settings load go the other way, from peripherals_ to the box, with its signals blocked.
 */
#include "peripherals_form.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "dbg_session.h"

namespace dbgqt {

TDebugFormPeripherals::TDebugFormPeripherals(dbg::TDbgSession& session, IDebugWindowHost& host)
    : TDebugDockForm("Peripherals", "TDebugFormPeripherals", host), session_(session) {
  auto* panel = new QWidget(this);
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(2, 2, 2, 2);
  selection_ = new QComboBox(panel);
  selection_->setObjectName("prselection");
  text_ = new QPlainTextEdit(panel);
  text_->setObjectName("periphtext");
  text_->setReadOnly(true);
  text_->setOverwriteMode(true);
  text_->setLineWrapMode(QPlainTextEdit::NoWrap);
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPointSize(8);
  text_->setFont(font);
  layout->addWidget(selection_);
  layout->addWidget(text_, 1);
  setWidget(panel);
  connect(selection_, &QComboBox::currentIndexChanged, this, [this](int index) {
    peripherals_.Select(index);
    ShowSection();
  });
}

bool TDebugFormPeripherals::ActivateSession() {
  peripherals_.SetupForPart(session_.chipRecord);
  // Unblocked, clear() and the first addItem() would emit currentIndexChanged with -1 and 0, and
  // the handler would overwrite the selection that is put back below.
  const QSignalBlocker blocker(selection_);
  selection_->clear();
  for (const std::string& caption : peripherals_.Captions()) selection_->addItem(QString::fromStdString(caption));
  selection_->setCurrentIndex(peripherals_.Selected());
  return TDebugDockForm::ActivateSession();
}

// Both early returns come before setPlainText(), so a failed read or report leaves the previous
// text standing.
void TDebugFormPeripherals::ShowSection() {
  RunHandler([this] {
    dbg::TRamImage& ram = session_.Ram();
    if (!ram.ReadAllRam(false)) return;
    std::vector<uint8_t> image(size_t(ram.Size()));
    for (int a = 0; a < ram.Size(); ++a) image[size_t(a)] = ram.Byte(a, dbg::TRamImage::kImage);
    std::vector<std::string> report;
    if (!peripherals_.ShowSection(image, report)) return;
    QString text;
    for (const std::string& line : report) text += QString::fromStdString(line) + "\n";
    text_->setPlainText(text);
    text_->moveCursor(QTextCursor::Start);
  });
}

bool TDebugFormPeripherals::LoadWindowSettings(plat::IniFile& ini) {
  peripherals_.LoadSettings(ini);
  // Blocked because a load only restores the choice; the handler would also run ShowSection() and
  // ask for a RAM read.
  const QSignalBlocker blocker(selection_);
  selection_->setCurrentIndex(peripherals_.Selected());
  return true;
}

bool TDebugFormPeripherals::SaveWindowSettings(plat::IniFile& ini) {
  peripherals_.SaveSettings(ini);
  return true;
}

}  // namespace dbgqt
