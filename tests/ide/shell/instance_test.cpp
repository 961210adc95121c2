// Two real IDE processes: the single instance and its hand-over.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/safe_file.h"
#include <QProcess>
#include "temp_dir.h"

namespace {

const std::string kProgram = SUITE_ROOT_DIR "/tesk";

class TwoIdes : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    settingsFolder = dir / "config/suite";
  }
  void TearDown() override {
    for (QProcess* p : {&first, &second}) {
      p->kill();
      p->waitForFinished();
    }
  }
  bool Start(QProcess& p, const QStringList& args) {
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QString::fromStdString(kProgram), args);
    return p.waitForStarted();
  }
  std::string Socket() const { return settingsFolder + "/tesk.instance"; }
  // Waits until the running IDE listens (its restore has begun).
  bool WaitForListener(QProcess& p) {
    for (int i = 0; i < 300; ++i) {
      if (plat::PathExists(Socket())) return true;
      if (p.state() == QProcess::NotRunning) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // Waits until an IDE started with "+DEBUG" shows its main window: its
  // trace has the window's checkpoint (a termination then closes it).
  bool WaitForWindow(QProcess& p) {
    const std::string trace = settingsFolder + "/teskdbg.txt";
    for (int i = 0; i < 600; ++i) {
      std::string text, error;
      if (plat::ReadWholeFile(trace, text, error) && text.find("\nEmfs\n") != std::string::npos) return true;
      if (p.state() == QProcess::NotRunning) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // Ends an IDE the way a session end does, and returns its exit code.
  int Terminate(QProcess& p) {
    p.terminate();
    if (!p.waitForFinished(20000)) return -1;
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
  }
  // Waits for an exit; -1 when it still runs after `ms`.
  int ExitWithin(QProcess& p, int ms) {
    if (!p.waitForFinished(ms)) return -1;
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
  }

  testsupport::TempDir dir;
  std::string settingsFolder;
  QProcess first, second;
};

TEST_F(TwoIdes, TheSecondHandsOverItsFilesAndEnds) {
  const std::string file = dir.Write("work/Main.c", "void main() {}\n");
  ASSERT_TRUE(Start(first, {}));
  ASSERT_TRUE(WaitForListener(first));
  ASSERT_TRUE(Start(second, {QString::fromStdString(file), "+CLEAR_SETTINGS"}));
  EXPECT_EQ(ExitWithin(second, 30000), 0);  // a loaded machine starts slowly
  // The second start deleted nothing of the running IDE's.
  EXPECT_TRUE(plat::FileExists(settingsFolder + "/tesk.ini"));
  EXPECT_TRUE(plat::FileExists(settingsFolder + "/desktops.ini"));
  EXPECT_EQ(Terminate(first), 0);
  plat::IniFile settings(settingsFolder + "/tesk.ini");
  EXPECT_EQ(settings.ReadInteger("openfiles", "count", -1), 1);
  EXPECT_EQ(settings.ReadString("openfiles", "f1"), file);
}

TEST_F(TwoIdes, ForceNewRunsTwo) {
  ASSERT_TRUE(Start(first, {}));
  ASSERT_TRUE(WaitForListener(first));
  ASSERT_TRUE(Start(second, {"+FORCE_NEW", "+DEBUG"}));
  // The second comes up to its window beside the first instead of handing over.
  ASSERT_TRUE(WaitForWindow(second));
  EXPECT_EQ(second.state(), QProcess::Running);
  EXPECT_EQ(Terminate(second), 0);
  EXPECT_EQ(Terminate(first), 0);
}

TEST_F(TwoIdes, AStartBeforeTheFirstListensRunsAlone) {
  // An IDE still in its start-up does not answer yet: its socket is not
  // listening. The new start goes on alone and takes the socket over.
  ASSERT_TRUE(plat::CreateDirectories(settingsFolder));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", Socket().c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
  // The first comes up to its window (having taken the socket over) however
  // slowly a loaded machine starts it.
  ASSERT_TRUE(Start(first, {"+DEBUG"}));
  ASSERT_TRUE(WaitForWindow(first));
  const std::string file = dir.Write("work/b.c", "int b;\n");
  ASSERT_TRUE(Start(second, {QString::fromStdString(file)}));
  EXPECT_EQ(ExitWithin(second, 30000), 0);  // a loaded machine starts slowly
  EXPECT_EQ(Terminate(first), 0);
  plat::IniFile settings(settingsFolder + "/tesk.ini");
  EXPECT_EQ(settings.ReadString("openfiles", "f1"), file);
}

}  // namespace
