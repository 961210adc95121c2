#include "diagnostics_wizard.h"

#include "modal.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QPixmap>
#include <QVBoxLayout>

#include "utility.h"

namespace targetdiagqt {

namespace {

QString Latin1Text(const std::string& s) { return QString::fromLatin1(s.data(), int(s.size())); }

QString Lines(const std::vector<std::string>& lines) {
  QStringList list;
  for (const std::string& line : lines) list << Latin1Text(line);
  return list.join('\n');
}

// The picture in a window of the program's own, beside the wizard: no
// viewer of the desktop is needed.
void ShowPicture(QWidget* owner, const std::string& fileName) {
  const QPixmap picture(Latin1Text(fileName));
  if (picture.isNull()) {
    kx::ShowErrorDialog("The picture " + fileName + " could not be read.");
    return;
  }
  auto* window = new QDialog(owner);
  window->setObjectName("signalpicture");
  window->setWindowTitle(QFileInfo(Latin1Text(fileName)).fileName());
  window->setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(window);
  auto* label = new QLabel(window);
  label->setPixmap(picture);
  layout->addWidget(label);
  window->show();
}

// A button's action; nothing leaves into the event loop. A failure without
// a text is the end of the session the driver belongs to: quietly.
void Run(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& e) {
    if (*e.what()) kx::ShowErrorDialog(e.what());
  }
}

}  // namespace

using Diag = targetdiag::TTargetDiagnostics;

Tftargeterror::Tftargeterror(targetdiag::ITargetDriver& driver, Diag::ChipChooser chooser, QWidget* parent)
    : QDialog(parent),
      model_(std::make_unique<Diag>(driver, std::move(chooser),
                                    [this](const std::string& fileName) { ShowPicture(this, fileName); })),
      notebook_(new QTabWidget(this)) {
  setObjectName("Tftargeterror");
  setWindowTitle("VIX ICD Diagnostics");
  notebook_->setObjectName("testsnotebook");
  for (int i = 0; i < Diag::kPageCount; ++i) {
    auto* page = new QWidget(notebook_);
    auto* layout = new QVBoxLayout(page);
    auto* heading = new QLabel(Lines(Diag::Heading(i)), page);
    heading->setObjectName(QString("heading%1").arg(i));
    layout->addWidget(heading);
    notebook_->addTab(page, Diag::kPageCaptions[i]);
  }
  // Page 0: the guidelines.
  memos_[0] = new QPlainTextEdit(Lines(Diag::Recommendations()), Page(0));
  // Page 1: the supply voltage.
  AddButton(Page(1), "Read VDD", &Diag::ReadVdd);
  voltage_ = new QLabel(Page(1));
  Page(1)->layout()->addWidget(voltage_);
  // Page 2: the part.
  AddButton(Page(2), "Click to see if the chip is supported", &Diag::CheckSupport);
  // Page 3: the programming voltage.
  vpp_ = AddButton(Page(3), Diag::kVppCaption, &Diag::ToggleVpp);
  // Page 4: the device ID.
  readGroup_ = new QGroupBox("Read Device ID", Page(4));
  auto* group = new QVBoxLayout(readGroup_);
  expectedId_ = new QLabel(readGroup_);
  read_ = new QPushButton("Read", readGroup_);
  readResult_ = new QLabel(readGroup_);
  auto* row = new QHBoxLayout;
  row->addWidget(read_);
  row->addWidget(readResult_, 1);
  group->addWidget(expectedId_);
  group->addLayout(row);
  connect(read_, &QPushButton::clicked, this, [this] { Run([this] { model_->ReadDeviceId(); }); });
  Page(4)->layout()->addWidget(readGroup_);
  // Page 5: the signals.
  signals_ = AddButton(Page(5), Diag::kSignalCaption, &Diag::ToggleSignals);
  for (int i = 0; i < Diag::kPageCount; ++i) {
    if (!memos_[i]) memos_[i] = new QPlainTextEdit(Page(i));
    memos_[i]->setReadOnly(true);
    Page(i)->layout()->addWidget(memos_[i]);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    static_cast<QVBoxLayout*>(Page(i)->layout())->addLayout(buttons);
    if (i > 0) AddButton(Page(i), "Back", &Diag::Back, buttons);
    if (i < Diag::kPageCount - 1) AddButton(Page(i), "Next Step", &Diag::Next, buttons);
  }
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(notebook_);
  model_->Changed = [this] { ShowModel(); };
  // A tab chosen by hand is the model's page, so that a step's refresh
  // (the programming voltage switched on) keeps it.
  connect(notebook_, &QTabWidget::currentChanged, this, [this](int index) { model_->ShowPage(index); });
  resize(600, 420);
}

Tftargeterror::~Tftargeterror() = default;

QWidget* Tftargeterror::Page(int index) { return notebook_->widget(index); }

QPushButton* Tftargeterror::AddButton(QWidget* page, const QString& caption, void (Diag::*action)(), QLayout* into) {
  auto* button = new QPushButton(caption, page);
  connect(button, &QPushButton::clicked, this, [this, action] { Run([this, action] { ((*model_).*action)(); }); });
  (into ? into : page->layout())->addWidget(button);
  return button;
}

QPushButton* Tftargeterror::Button(int page, const QString& caption) const {
  for (QPushButton* button : notebook_->widget(page)->findChildren<QPushButton*>())
    if (button->text() == caption) return button;
  return nullptr;
}

void Tftargeterror::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  model_->Open();
}

void Tftargeterror::done(int result) {
  Run([this] { model_->Close(); });
  QDialog::done(result);
}

void Tftargeterror::ShowModel() {
  const Diag& m = *model_;
  notebook_->setCurrentIndex(m.Page());
  voltage_->setText(Latin1Text(m.voltageLabel));
  memos_[1]->setPlainText(Lines(m.vddMemo));
  memos_[2]->setPlainText(Lines(m.supportMemo));
  vpp_->setText(Latin1Text(m.vppCaption));
  vpp_->setEnabled(m.vppEnabled);
  memos_[3]->setPlainText(Lines(m.vppMemo));
  expectedId_->setText(Latin1Text(m.expectedIdLabel));
  readResult_->setText(Latin1Text(m.readResult));
  read_->setEnabled(m.readEnabled);
  memos_[4]->setPlainText(Lines(m.idMemo));
  signals_->setText(Latin1Text(m.signalCaption));
  memos_[5]->setPlainText(Lines(m.signalMemo));
}

void ShowTargetDiagnostics(targetdiag::ITargetDriver& driver, Diag::ChipChooser chooser) {
  Tftargeterror wizard(driver, std::move(chooser));
  ExecModal(wizard);
}

}  // namespace targetdiagqt
