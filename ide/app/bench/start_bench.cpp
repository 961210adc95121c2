// The IDE's start: from starting the program to its main window shown (the
// trace's "Emfs" checkpoint), offscreen, with no documents and reopening
// ten. Run by hand: build/ide/app/tesk_start_bench.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

namespace {

const QString kProgram = SUITE_ROOT_DIR "/tesk";

class Home {
 public:
  Home() {
    setenv("XDG_CONFIG_HOME", QFile::encodeName(dir_.path()).constData(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  QString Trace() const { return dir_.path() + "/suite/teskdbg.txt"; }
  QString Write(const QString& name) {
    QFile file(dir_.path() + "/" + name);
    file.open(QIODevice::WriteOnly);
    for (int i = 0; i < 300; ++i) file.write("int value_" + QByteArray::number(i) + " = 0x1F; /* a line */\n");
    return file.fileName();
  }

 private:
  QTemporaryDir dir_;
};

bool TraceHas(const QString& path, const QByteArray& line) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) && file.readAll().contains("\n" + line + "\n");
}

// Starts the IDE, waits for its window, and ends it (the close saves the session).
bool RunOnce(Home& home, const QStringList& args, benchmark::State* state) {
  QFile::remove(home.Trace());
  QProcess ide;
  ide.start(kProgram, QStringList{"+DEBUG"} + args);
  if (!ide.waitForStarted()) return false;
  while (!TraceHas(home.Trace(), "Emfs")) {
    if (ide.state() == QProcess::NotRunning) return false;
    QThread::usleep(500);
  }
  if (state) state->PauseTiming();
  ide.terminate();
  ide.waitForFinished(20000);
  if (state) state->ResumeTiming();
  return true;
}

void StartEmpty(benchmark::State& state) {
  Home home;
  RunOnce(home, {}, nullptr);  // the first start writes the default desktops
  for (auto _ : state)
    if (!RunOnce(home, {}, &state)) state.SkipWithError("tesk did not start");
}
BENCHMARK(StartEmpty)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

void StartReopeningTen(benchmark::State& state) {
  Home home;
  QStringList files;
  for (int i = 0; i < 10; ++i) files << home.Write(QString("file%1.c").arg(i));
  RunOnce(home, files, nullptr);  // the close records the ten documents
  for (auto _ : state)
    if (!RunOnce(home, {}, &state)) state.SkipWithError("tesk did not start");
}
BENCHMARK(StartReopeningTen)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
