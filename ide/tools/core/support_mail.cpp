/*
 * Puts together a support request and hands it to the desktop's mail program. The subject, the
 * body, the attachment choices and the private temporary folder are independent pieces that a
 * caller combines in a SupportMail, whose attachment may be an archive from WriteZipArchive. That
 * archive is built wholly in memory and reaches the disk only after every input file has been
 * read. ComposeMail, the last step, turns the mail into arguments, starts xdg-email and watches it
 * briefly for a refusal. Steps that can fail return false and put the message in `error`.
 */
#include "support_mail.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>

#include "kx_dirs.h"
#include "platform/ini_file.h"
#include "platform/process.h"
#include "platform/safe_file.h"
#include "utility.h"

namespace tools {

std::string BuildSupportSubject(const std::string& compiler, bool trackingRequested, const std::string& title) {
  return "TESK Support for " + compiler + (trackingRequested ? "{?}" : "") + "   " + title;
}

SupportAddresses ReadSupportAddresses() {
  const plat::IniFile ini(kx::GetSettingsFileName());
  // The values fill SupportAddresses by position. All four members are strings, so a changed order
  // here or in the struct would still compile and mix up the addresses.
  return {ini.ReadString("support", "mailbox", "support@example.com"),
          ini.ReadString("support", "trackingmailbox", "support-tracking@example.com"),
          ini.ReadString("support", "faq", "https://www.example.com/faq"),
          ini.ReadString("support", "forum", "https://www.example.com/forum")};
}

std::vector<std::string> AttachmentChoices(const std::vector<std::string>& projectFiles,
                                           const std::vector<std::string>& outputFiles) {
  std::vector<std::string> choices = projectFiles;
  for (const std::string& file : outputFiles) {
    // The match is case-sensitive and may fall anywhere in the path: "a.sym.bak" is wanted,
    // "A.SYM" gets the "~". The mark becomes part of the string and must come off before the entry
    // is used as a path.
    const bool wanted = file.find(".sym") != std::string::npos || file.find(".lst") != std::string::npos ||
                        file.find(".err") != std::string::npos;
    choices.push_back(wanted ? file : "~" + file);
  }
  return choices;
}

// ---- zip

namespace {

// The CRC-32 that zip readers check, computed bytewise from a table built on the first call. Empty
// data gives 0, and "123456789" gives 0xCBF43926.
uint32_t Crc32(const std::string& data) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : data) crc = table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

// Low byte first whatever the host's byte order, as zip requires: Put32 of 0x04034B50 writes 50 4B
// 03 04, the "PK" signature.
void Put16(std::string& out, uint32_t v) {
  out += char(v & 0xFF);
  out += char((v >> 8) & 0xFF);
}
void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// "name (n).ext" for the n-th file of one bare name.
std::string UniqueName(const std::string& bare, std::map<std::string, int>& seen) {
  // A second "a.txt" becomes "a (2).txt". If a file of that name was already stored, the recursion
  // numbers it in turn, giving "a (2) (2).txt". The made-up name is recorded too, so a later file
  // really called that cannot collide with it.
  const int n = ++seen[bare];
  if (n == 1) return bare;
  const std::filesystem::path p(bare);
  std::string name = p.stem().string() + " (" + std::to_string(n) + ")" + p.extension().string();
  return seen.count(name) ? UniqueName(name, seen) : (++seen[name], name);
}

struct Entry {
  std::string name;
  uint32_t crc, size, offset;
};

// One local header (stored, no compression, fixed date) with its data.
void AddLocal(std::string& zip, const Entry& e, const std::string& data) {
  Put32(zip, 0x04034B50);
  Put16(zip, 20);
  Put16(zip, 0);
  Put16(zip, 0);
  Put16(zip, 0);
  Put16(zip, (1 << 5) | 1);  // 1980-01-01
  Put32(zip, e.crc);
  // Compressed and uncompressed size are equal because the data is stored as is.
  Put32(zip, e.size);
  Put32(zip, e.size);
  Put16(zip, uint32_t(e.name.size()));
  Put16(zip, 0);
  zip += e.name;
  zip += data;
}

// Repeats the local header's CRC, sizes and name, which must agree with it, and adds the offset by
// which readers find that header.
void AddCentral(std::string& zip, const Entry& e) {
  Put32(zip, 0x02014B50);
  Put16(zip, 20);
  Put16(zip, 20);
  Put16(zip, 0);
  Put16(zip, 0);
  Put16(zip, 0);
  Put16(zip, (1 << 5) | 1);
  Put32(zip, e.crc);
  Put32(zip, e.size);
  Put32(zip, e.size);
  Put16(zip, uint32_t(e.name.size()));
  for (int i = 0; i < 4; ++i) Put16(zip, 0);  // extra, comment, disk, internal attributes
  Put32(zip, 0);                              // external attributes
  Put32(zip, e.offset);
  zip += e.name;
}

}  // namespace

bool WriteZipArchive(const std::string& archive, const std::vector<std::string>& files, std::string& error) {
  std::string zip;
  std::vector<Entry> entries;
  std::map<std::string, int> seen;
  for (const std::string& file : files) {
    std::string data;
    if (!plat::ReadWholeFile(file, data, error)) return false;
    // Sizes and offsets have 32 bits in this format and the entry count 16. Testing data.size()
    // first keeps the subtraction from wrapping.
    if (data.size() >= 0xFFFFFFFFu || zip.size() >= 0xFFFFFFFFu - data.size() || entries.size() >= 0xFFFF) {
      error = "Too large for a zip archive: " + file;
      return false;
    }
    // The offset is the archive's length before AddLocal runs. After a 10-byte "a.txt" as first
    // file, the next entry starts at 30 + 5 + 10 = 45.
    const Entry e{UniqueName(std::filesystem::path(file).filename().string(), seen), Crc32(data), uint32_t(data.size()),
                  uint32_t(zip.size())};
    AddLocal(zip, e, data);
    entries.push_back(e);
  }
  const uint32_t directory = uint32_t(zip.size());
  for (const Entry& e : entries) AddCentral(zip, e);
  const uint32_t directorySize = uint32_t(zip.size()) - directory;
  // The end record, by which readers find the directory. With no files it is the whole archive, 22
  // bytes.
  Put32(zip, 0x06054B50);
  Put16(zip, 0);
  Put16(zip, 0);
  Put16(zip, uint32_t(entries.size()));
  Put16(zip, uint32_t(entries.size()));
  Put32(zip, directorySize);
  Put32(zip, directory);
  Put16(zip, 0);
  return plat::WriteFileAtomically(archive, zip, error, 0600);
}

bool SupportTempFolder(std::string& folder, std::string& error) {
  std::error_code ec;
  const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  folder = (base / ("tesk-support-" + std::to_string(::getuid()))).string();
  ::mkdir(folder.c_str(), 0700);
  // Only a real folder of our own, closed to others, is used.
  struct stat st {};
  // The result of mkdir is ignored since the folder may remain from an earlier run; this test
  // decides. lstat does not follow a symbolic link, so a link fails S_ISDIR. Mode 0755 fails too,
  // as 0755 & 077 is 055.
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0) {
    error = "Cannot use the temporary folder " + folder;
    return false;
  }
  return true;
}

std::vector<std::string> MailArguments(const SupportMail& mail) {
  std::vector<std::string> args{"--subject", mail.subject, "--body", mail.body};
  if (!mail.attachment.empty()) args.insert(args.end(), {"--attach", mail.attachment});
  args.push_back(mail.recipient);
  return args;
}

std::string BuildSupportBody(const std::string& compiler, const std::string& title,
                             const std::vector<std::string>& attachedFiles) {
  // Only bare file names enter the text, not the user's folders.
  std::string body = "Problem: " + title + "\nCompiler: " + compiler + "\nIDE version: " + kx::GetExeVersionText() +
                     "\nAttached files:";
  if (attachedFiles.empty()) body += " none";
  for (const std::string& file : attachedFiles) body += "\n  " + std::filesystem::path(file).filename().string();
  return body + "\n\nWhat I did, what I expected and what happened:\n\n";
}

namespace {

// What a program wrote to its standard error (`file`), trimmed to its
// first line.
std::string FirstLineOf(FILE* file) {
  std::string text;
  // The mailer wrote through the same open file, so the position stands at the end of its output.
  std::rewind(file);
  for (int c; (c = std::fgetc(file)) != EOF && c != '\n';) text += char(c);
  return text;
}

}  // namespace

bool ComposeMail(const SupportMail& mail, std::string& error) {
  // Without a temporary file the mail is still attempted; only the program's own words are missing
  // from a later message.
  std::unique_ptr<FILE, int (*)(FILE*)> said(std::tmpfile(), &std::fclose);
  plat::Process mailer;
  if (said) mailer.SetErrorFile(fileno(said.get()));
  if (!mailer.Start("xdg-email", MailArguments(mail))) {
    error = "No mail program could be started (xdg-email). ERROR: " + mailer.Error().substr(0, 100);
    return false;
  }
  // xdg-email ends at once with an error when it refuses the mail or the
  // desktop names no mail program; one that opened the mail may keep running.
  for (int i = 0; i < 60 && mailer.Running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Reached after at most 60 waits of 50 ms, about 3 seconds. A mailer still running counts as
  // success, and the exit code is read only once it has ended.
  if (mailer.Running() || mailer.ExitCode() == 0) return true;
  // xdg-email's code 3: no program to hand the mail to.
  error = mailer.ExitCode() == 3 ? "No mail program was found to send the mail"
                                 : "The mail program did not take the mail";
  error += " (xdg-email ended with code " + std::to_string(mailer.ExitCode()) + ")";
  const std::string words = said ? FirstLineOf(said.get()) : std::string();
  error += words.empty() ? "." : ": " + words;
  return false;
}

}  // namespace tools
