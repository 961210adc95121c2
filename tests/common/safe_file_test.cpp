// Writing a user's file: the new text beside the old, then renamed. A
// failure at any step (injected through the writers' fault hook, or a real
// full file system) leaves the old file whole and says which file and why;
// links are written through, access rights kept, and what a killed writer
// left behind is cleaned up.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/safe_file.h"
#include "small_file_system.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using testsupport::ReadFile;

namespace {

std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

unsigned Mode(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class SafeFile : public ::testing::Test {
 protected:
  void TearDown() override { plat::SetFileFaultHook(nullptr); }
  // Fails the `nth` (from 1) time the writers reach `step`.
  static void FailAt(plat::FileStep step, int nth = 1) {
    auto seen = std::make_shared<int>(0);
    plat::SetFileFaultHook([=](plat::FileStep s) { return s == step && ++*seen == nth ? ENOSPC : 0; });
  }
  testsupport::TempDir dir;
};

TEST_F(SafeFile, AFailedStepLeavesTheOldFileWholeAndNamesIt) {
  const struct {
    plat::FileStep step;
    const char* name;
  } steps[] = {{plat::FileStep::CreateTemporary, "create"},
               {plat::FileStep::Write, "write"},
               {plat::FileStep::Flush, "flush"},
               {plat::FileStep::Rename, "rename"}};
  const std::string path = dir.Write("tesk.ini", "[Session]\nFile=main.c\n");
  ::chmod(path.c_str(), 0640);
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    FailAt(s.step);
    std::string error;
    EXPECT_FALSE(plat::WriteFileAtomically(path, "new", error));
    EXPECT_TRUE(Has(error, path) && Has(error, "No space left on device")) << error;
    FailAt(s.step);
    plat::IniFile ini(path);
    try {
      ini.WriteString("Session", "File", "other.c");
      ADD_FAILURE() << "a failed write reported as done";
    } catch (const plat::IniFileError& e) {
      EXPECT_TRUE(Has(e.what(), path) && Has(e.what(), "No space left on device")) << e.what();
    }
    if (s.step == plat::FileStep::Write || s.step == plat::FileStep::Flush) {
      FailAt(s.step);
      EXPECT_FALSE(plat::AppendToFile(path, "[More]\n", error));
    }
    EXPECT_EQ(ReadFile(path), "[Session]\nFile=main.c\n");
    EXPECT_EQ(Mode(path), 0640u);
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{"tesk.ini"}) << "no temporary file is left";
  }
  // The third of a run of settings writes fails: the second's text stays.
  FailAt(plat::FileStep::Write, 3);
  plat::IniFile ini(path);
  ini.WriteString("Session", "A", "1");
  ini.WriteString("Session", "B", "2");
  EXPECT_THROW(ini.WriteString("Session", "C", "3"), plat::IniFileError);
  EXPECT_EQ(ReadFile(path), "[Session]\nFile=main.c\nA=1\nB=2\n");
}

TEST_F(SafeFile, ALinkIsWrittenThroughAndTheFileKeepsItsMode) {
  const std::string real = dir.Write("real/settings.ini", "[A]\nx=1\n");
  ::chmod(real.c_str(), 0600);
  fs::create_symlink("real/settings.ini", dir / "middle.ini");
  fs::create_symlink(dir / "middle.ini", dir / "link.ini");
  std::string error;
  ASSERT_TRUE(plat::WriteFileAtomically(dir / "link.ini", "[A]\nx=2\n", error)) << error;
  EXPECT_TRUE(fs::is_symlink(dir / "link.ini") && fs::is_symlink(dir / "middle.ini"));
  EXPECT_EQ(ReadFile(real), "[A]\nx=2\n");
  EXPECT_EQ(Mode(real), 0600u) << "a private file stays private";
  plat::IniFile(dir / "link.ini").WriteString("A", "x", "3");
  EXPECT_TRUE(fs::is_symlink(dir / "link.ini"));
  EXPECT_EQ(ReadFile(real), "[A]\nx=3\n");
  std::string target;
  ASSERT_TRUE(plat::ResolveWriteTarget(dir / "link.ini", target, error));
  EXPECT_EQ(target, dir / "real/settings.ini");

  // A read-only file is not replaced, unless the writer asks for it to
  // become writable as the editor does; a new file gets the mode asked for.
  ::chmod(real.c_str(), 0440);
  EXPECT_FALSE(plat::WriteFileAtomically(real, "ro", error));
  EXPECT_EQ(Mode(real), 0440u);
  plat::WriteOptions editor;
  editor.ownerMayWrite = true;
  ASSERT_TRUE(plat::WriteFileAtomically(real, "rw", error, editor));
  EXPECT_EQ(Mode(real), 0640u);
  ASSERT_TRUE(plat::WriteFileAtomically(dir / "new.zip", "z", error, 0600));
  EXPECT_EQ(Mode(dir / "new.zip"), 0600u);

  // A link to a file not yet there creates it; a loop of links is refused.
  fs::create_symlink("made.txt", dir / "dangling.txt");
  ASSERT_TRUE(plat::WriteFileAtomically(dir / "dangling.txt", "made", error)) << error;
  EXPECT_EQ(ReadFile(dir / "made.txt"), "made");
  fs::create_symlink("loop2", dir / "loop1");
  fs::create_symlink("loop1", dir / "loop2");
  EXPECT_FALSE(plat::WriteFileAtomically(dir / "loop1", "x", error));
  EXPECT_TRUE(Has(error, dir / "loop1") && Has(error, "symbolic links")) << error;
  EXPECT_TRUE(fs::is_symlink(dir / "loop1"));
}

// A writer killed half-way leaves its hidden temporary file; the next write
// of the same file removes it, but not one whose writer still runs.
TEST_F(SafeFile, TheTemporaryFileOfAKilledWriterIsRemoved) {
  const std::string path = dir.Write("big.c", "old");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    plat::SetFileFaultHook([](plat::FileStep step) {
      if (step == plat::FileStep::Write)
        for (;;) ::pause();
      return 0;
    });
    std::string error;
    plat::WriteFileAtomically(path, std::string(1 << 20, 'x'), error);
    ::_exit(0);
  }
  for (int i = 0; i < 500 && Names(dir.path()).size() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  const std::set<std::string> left = Names(dir.path());
  ASSERT_EQ(left.size(), 2u);
  const std::string leftover = *left.begin() == "big.c" ? *left.rbegin() : *left.begin();
  EXPECT_EQ(leftover.rfind(".big.c." + std::to_string(child) + ".", 0), 0u) << leftover;
  const std::string running = dir.Write(".big.c.1.abcdef", "a writer that still runs");

  std::string error;
  ASSERT_TRUE(plat::WriteFileAtomically(path, "new", error)) << error;
  EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"big.c", ".big.c.1.abcdef"}));
  EXPECT_EQ(ReadFile(path), "new");
}

// A log line that fits only in part is taken back whole.
TEST_F(SafeFile, AnAppendThatStopsHalfWayIsCutOff) {
  const std::string log = dir.Write("burn.log", std::string(100, 'l'));
  struct rlimit old {};
  ::getrlimit(RLIMIT_FSIZE, &old);
  const auto handler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 130;
  ::setrlimit(RLIMIT_FSIZE, &small);
  std::string error;
  const bool appended = plat::AppendToFile(log, std::string(100, 'n'), error);
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, handler);
  EXPECT_FALSE(appended);
  EXPECT_TRUE(Has(error, log)) << error;
  EXPECT_EQ(ReadFile(log), std::string(100, 'l'));
  ASSERT_TRUE(plat::AppendToFile(log, "x", error));
  EXPECT_EQ(ReadFile(log).size(), 101u);
  EXPECT_FALSE(plat::AppendToFile(dir.path(), "x", error)) << "a folder is no log";
}

TEST_F(SafeFile, PrivateTemporaryFilesAreNewAndOnlyTheUsers) {
  const std::string folder = dir.MakeDir("tmp");
  const char* before = std::getenv("TMPDIR");
  const std::string saved = before ? before : "";
  ::setenv("TMPDIR", folder.c_str(), 1);
  fs::create_symlink(dir / "victim", folder + "/tesk-debug-snapshot.txt");  // a fixed name would follow this
  std::string error;
  const std::string one = plat::WritePrivateTemporaryFile("tesk-debug-snapshot", ".txt", "one", error);
  const std::string two = plat::WritePrivateTemporaryFile("tesk-debug-snapshot", ".txt", "two", error);
  before ? ::setenv("TMPDIR", saved.c_str(), 1) : ::unsetenv("TMPDIR");
  ASSERT_FALSE(one.empty() || two.empty()) << error;
  EXPECT_NE(one, two);
  EXPECT_EQ(plat::FolderOf(one), folder + "/");
  EXPECT_EQ(one.substr(one.size() - 4), ".txt");
  EXPECT_EQ(Mode(one), 0600u);
  EXPECT_EQ(ReadFile(two), "two");
  EXPECT_FALSE(fs::exists(dir / "victim"));
}

// The same on a real file system that is full.
TEST_F(SafeFile, AFullFileSystemLeavesTheOldFileWhole) {
  testsupport::SmallFileSystem disk(dir / "disk", 16 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << "no small file system can be mounted here";
  const std::string ini = disk.path() + "/desktops.ini", text = "[Desktop]\nName=Debug\n" + std::string(3000, ';');
  std::string error;
  ASSERT_TRUE(plat::WriteFileAtomically(ini, text, error)) << error;
  disk.Fill();
  EXPECT_THROW(plat::IniFile(ini).WriteString("Desktop", "Name", "Edit"), plat::IniFileError);
  EXPECT_FALSE(plat::WriteFileAtomically(ini, text + "more", error));
  EXPECT_TRUE(Has(error, ini) && Has(error, "No space left on device")) << error;
  EXPECT_EQ(ReadFile(ini), text);
  EXPECT_EQ(Names(disk.path()), (std::set<std::string>{"desktops.ini", ".filler"}));
}

}  // namespace

// Renaming beside a file needs only its folder's permission: a file the user
// may not write is still not replaced, whether it is read-only for everyone
// or writable only by its owner and written by someone else (run as the
// user "nobody" where the test may change users). A file the editor was told
// to make writable again is.
TEST_F(SafeFile, AFileTheUserMayNotWriteIsNotReplaced) {
  ::chmod(dir.path().c_str(), 0777);
  const std::string readOnly = dir.Write("ro.pjt", "[PROJECT]\n");
  const std::string othersFile = dir.Write("other.ini", "[A]\n");
  ::chmod(readOnly.c_str(), 0444);
  ::chmod(othersFile.c_str(), 0644);
  const pid_t child = fork();
  if (child == 0) {
    constexpr uid_t kNobody = 65534;
    const bool asOther = geteuid() == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0;
    int failures = 0;
    std::string error;
    const plat::FileEdit edit = [](const std::string&, std::string&) { return true; };
    for (const std::string& path : {readOnly, asOther ? othersFile : readOnly}) {
      failures += plat::WriteFileAtomically(path, "new", error) || !Has(error, path);
      failures += plat::EditFileAtomically(path, edit, error) || !Has(error, path);
      try {
        plat::IniFile(path).WriteString("A", "x", "1");
        ++failures;
      } catch (const plat::IniFileError& e) {
        failures += !Has(e.what(), path);
      }
    }
    failures += !Has((plat::WriteFileAtomically(readOnly, "new", error), error), "read-only");
    _exit(failures);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadFile(readOnly), "[PROJECT]\n");
  EXPECT_EQ(ReadFile(othersFile), "[A]\n");
  plat::WriteOptions told;
  told.ownerMayWrite = true;
  std::string error;
  EXPECT_TRUE(plat::WriteFileAtomically(readOnly, "saved", error, told)) << error;
  EXPECT_EQ(ReadFile(readOnly), "saved");
}
