/*
 * Shows the support texts in a tool box and turns the user's input into a mail handed to the mail
 * program. Next builds a problem report, with a zip archive of chosen files if asked for; the link
 * in one of the texts sends a status request instead. Both paths close the dialog only when
 * composing the mail succeeded, and otherwise show the error and leave the dialog open with its
 * input. The mailboxes are read from the settings at the time of sending.
 */
#include "support_dialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBox>
#include <QVBoxLayout>
#include <filesystem>

#include "caption_button.h"
#include "desktop.h"
#include "support_mail.h"
#include "teskchecklist.h"
#include "utility.h"

namespace tools_qt {

namespace {

constexpr uint32_t kSupportHelpContext = 20801;

// The sections' captions and texts; %FAQ% and %FORUM% are the pages of the
// settings.
const struct {
  const char* caption;
  const char* text;
} kSections[] = {
    {"   VIX e-mail support policy",
     "Support questions are answered by mail. Please send one mail per problem, written so that someone who "
     "has not seen your project can follow it, and keep the title short: it is how we find your report again."},
    {"   Reporting syntax problems",
     "When the compiler rejects code you believe is valid (or accepts code it should not), send the smallest "
     "source file that shows it, the exact error message and the compiler version from Help, About."},
    {"   Reporting code generation problems",
     "When a program compiles but does the wrong thing, attach the project files together with the list "
     "(.lst), symbol (.sym) and error (.err) files, and say which line misbehaves, what you expected and what "
     "you saw."},
    {"   Other support issues",
     "For installation, licence or IDE questions describe what you did, what you expected and what happened. "
     "Screenshots help with questions about windows and dialogs."},
    {"   Multiple problems",
     "Please report unrelated problems in separate mails: each report is tracked and answered on its own."},
    {"   How to know we got your report",
     "Tick \"Request tracking number ASAP\" and you receive a tracking number as soon as the report is "
     "logged. To ask for the status of your earlier reports click <a href=\"statusreport\">here</a>."},
    {"   When to expect a response",
     "Most reports are answered within two working days. Problems that need a compiler change are answered "
     "when the change is ready; the tracking number lets you follow it."},
    {"   Other technical support options",
     "Answers to common questions: <a href=\"%FAQ%\">%FAQ%</a><br>The user forum: "
     "<a href=\"%FORUM%\">%FORUM%</a>"},
};

QString Utf8(const std::string& s) { return QString::fromStdString(s); }

void Report(const std::string& error) { kx::ShowErrorDialog(error); }

}  // namespace

Tftesksupport::Tftesksupport(SupportContext context, QWidget* parent) : QDialog(parent), context_(std::move(context)) {
  setWindowTitle("Technical Support Information");
  setObjectName("ftesksupport");
  const tools::SupportAddresses addresses = tools::ReadSupportAddresses();
  auto* layout = new QVBoxLayout(this);
  sections_ = new QToolBox(this);
  for (const auto& section : kSections) {
    // replace changes every occurrence, so both the link target and the visible text get the
    // address.
    QString text = QString(section.text).replace("%FAQ%", Utf8(addresses.faq)).replace("%FORUM%", Utf8(addresses.forum));
    auto* label = new QLabel(text, sections_);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    label->setContentsMargins(8, 4, 8, 4);
    // A label emits this signal only while it does not open external links itself. "statusreport"
    // is a marker handled here; any other link goes to the desktop's opener.
    connect(label, &QLabel::linkActivated, this, [this](const QString& link) {
      if (link == "statusreport") RequestStatusReport();
      else if (std::string error; !tools::StartDesktopProgram("xdg-open", {link.toStdString()}, error)) Report(error);
    });
    sections_->addItem(label, section.caption);
  }
  layout->addWidget(sections_, 1);
  auto* form = new QFormLayout;
  ptitle_ = new QLineEdit(this);
  ptitle_->setObjectName("ptitle");
  form->addRow("Problem Title:", ptitle_);
  layout->addLayout(form);
  auto* row = new QHBoxLayout;
  zipup_ = new QCheckBox("Attach project\nfiles to e-mail", this);
  respond_ = new QCheckBox("Request tracking\nnumber ASAP", this);
  next_ = new QPushButton("Next >", this);
  row->addWidget(zipup_);
  row->addWidget(respond_);
  row->addStretch();
  row->addWidget(next_);
  layout->addLayout(row);
  connect(next_, &QPushButton::clicked, this, [this] { NextClicked(); });
  // Adding the first section already emits currentChanged, so this is connected after the sections
  // are filled and next_ exists.
  connect(sections_, &QToolBox::currentChanged, this, [this] { next_->setFocus(); });
  sections_->setCurrentIndex(0);
  shell_qt::AddHelpButton(*this, kSupportHelpContext);
  resize(560, 460);
}

// Works in stages: subject, optional archive, body, mail program. A failure returns early, so the
// user can correct the input and press Next again.
void Tftesksupport::NextClicked() {
  // The body stays empty for now because its text depends on which files end up attached.
  tools::SupportMail mail{
      tools::ReadSupportAddresses().mailbox,
      tools::BuildSupportSubject(context_.compiler, respond_->isChecked(), ptitle_->text().toStdString()), "", ""};
  std::vector<std::string> attached;
  if (zipup_->isChecked()) {
    std::vector<std::string> files =
        tools::AttachmentChoices(context_.projectFiles ? context_.projectFiles() : std::vector<std::string>{},
                                 context_.outputFiles ? context_.outputFiles() : std::vector<std::string>{});
    // The check list changes `files` to the user's choice, hence the second test: with nothing
    // left, the mail goes out without an attachment.
    if (!files.empty()) SelectFromCheckList(files, this);
    if (!files.empty()) {
      std::string folder, error;
      // The archive is tried only when the folder is there; whichever step fails leaves its
      // message in `error`.
      if (!tools::SupportTempFolder(folder, error) ||
          !tools::WriteZipArchive(folder + "/attachment.zip", files, error)) {
        Report(error);
        return;
      }
      // Set only after the archive was written, so the mail does not refer to a file that could
      // not be made.
      mail.attachment = folder + "/attachment.zip";
      attached = files;
    }
  }
  mail.body = tools::BuildSupportBody(context_.compiler, ptitle_->text().toStdString(), attached);
  if (std::string error; !tools::ComposeMail(mail, error)) {
    Report(error);
    return;
  }
  accept();
}

// Uses neither the title nor the check boxes: the subject and body are fixed and nothing is
// attached.
void Tftesksupport::RequestStatusReport() {
  const tools::SupportMail mail{tools::ReadSupportAddresses().trackingMailbox, "{*}",
                                "Request for trouble report status", ""};
  if (std::string error; !tools::ComposeMail(mail, error)) {
    Report(error);
    return;
  }
  accept();
}

// Modal: returns once the dialog is closed, so callbacks in `context` are called only during this
// call.
void ShowSupportInfo(SupportContext context, QWidget* parent) {
  Tftesksupport dialog(std::move(context), parent);
  dialog.exec();
}

}  // namespace tools_qt
