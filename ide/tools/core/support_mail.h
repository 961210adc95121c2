#pragma once
// "Technical Support Information" without its window: the mail's subject,
// the mailboxes and pages of the settings, the list of project files to
// offer for attachment, the zip archive of the chosen files, and the mail
// handed to the user's mail program (xdg-email) for review.
#include <string>
#include <vector>

namespace tools {

// "TESK Support for " + compiler + "{?}" when a tracking number is asked
// for + three blanks + the problem title.
std::string BuildSupportSubject(const std::string& compiler, bool trackingRequested, const std::string& title);

// [support] of the IDE's settings: the support and tracking mailboxes and
// the FAQ and forum pages (placeholders until an installation sets them).
struct SupportAddresses {
  std::string mailbox, trackingMailbox, faq, forum;
};
SupportAddresses ReadSupportAddresses();

// The project's files followed by its output files; an output file whose
// name holds none of ".sym", ".lst" and ".err" is offered unchecked ("~").
std::vector<std::string> AttachmentChoices(const std::vector<std::string>& projectFiles,
                                           const std::vector<std::string>& outputFiles);

// Writes `files` (paths) into a zip archive at `archive`, each stored under
// its bare name (equal bare names become "name (2).ext", ...). The archive
// is written to a temporary file and renamed into place; false with
// `error` naming the file that failed.
bool WriteZipArchive(const std::string& archive, const std::vector<std::string>& files, std::string& error);
// The per-user folder for the archive (created, private to the user);
// false with `error` when it cannot be made or is not the user's own.
bool SupportTempFolder(std::string& folder, std::string& error);

// The mail's text: the problem report the dialog gathered (title,
// compiler, IDE version, the attached files) and room for the description.
std::string BuildSupportBody(const std::string& compiler, const std::string& title,
                             const std::vector<std::string>& attachedFiles);

// The mail handed to the mail program.
struct SupportMail {
  std::string recipient, subject, body, attachment;  // attachment: a file or empty
};
// xdg-email's arguments for the mail: each text is one argument.
std::vector<std::string> MailArguments(const SupportMail& mail);
// Opens the mail in the user's mail program for review; false with a
// message when xdg-email cannot start or soon ends with an error (its own
// words then in the message).
bool ComposeMail(const SupportMail& mail, std::string& error);

}  // namespace tools
