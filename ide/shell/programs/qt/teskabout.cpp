/*
 * Lays out the About dialog at fixed pixel positions and gathers the content it shows. The content
 * comes from trying the compiler libraries one after another, which changes the process-wide
 * selected library for a while, so the earlier selection is put back before the content is
 * returned.
 */
#include "teskabout.h"

#include <QDate>
#include <QLabel>
#include <QPushButton>

#include "platform/paths.h"
#include "teskdll.h"
#include "utility.h"

namespace shell_qt {

namespace {
QFont ArialFont(int pixels, bool bold) {
  QFont font("Arial");
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

// No layout manages these labels, so each one is sized to its text here; the text is read as
// Latin-1, one character per byte.
QLabel* Label(QWidget* parent, const std::string& text, int x, int y, const QFont& font, const char* colour) {
  auto* label = new QLabel(QString::fromLatin1(text.c_str()), parent);
  label->setFont(font);
  label->setStyleSheet(QString("color: %1; background: transparent").arg(colour));
  label->move(x, y);
  label->adjustSize();
  return label;
}
}  // namespace

Tfteskabout::Tfteskabout(const shell::AboutContent& content, QWidget* parent) : QDialog(parent) {
  setWindowTitle("About");
  setFixedSize(433, 403);
  setAutoFillBackground(true);
  setStyleSheet("QDialog { background: white; }");
  auto* picture = new QLabel(this);
  picture->setGeometry(16, 16, 400, 290);
  picture->setStyleSheet(
      "background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #e8eef8, stop:1 #ffffff);"
      "border: 1px solid #c8d0e0");
  Label(this, content.title, 26, 30, ArialFont(21, true), "#808080");
  int top = shell::kAboutIdeRowTop;
  for (const auto& [name, version] : content.rows) {
    rows_.emplace_back(Label(this, name, 24, top, ArialFont(13, true), "#808080"),
                       Label(this, version, 64, top, ArialFont(13, true), "#808080"));
    // Each row sits one step below the last: the third starts at kAboutIdeRowTop + 2 *
    // kAboutRowStep.
    top += shell::kAboutRowStep;
  }
  auto* panel = new QWidget(this);
  // The panel starts at 403 - 81 = 322, which puts its lower edge on that of the dialog; the
  // notices in it follow at y 12, 30, 48.
  panel->setGeometry(0, 403 - 81, 441, 81);
  panel->setStyleSheet("background: rgb(233, 233, 233)");
  int y = 12;
  for (const std::string& notice : content.notices) {
    Label(panel, notice, 22, y, ArialFont(13, false), "black");
    y += 18;
  }
  auto* ok = new QPushButton("OK", panel);
  ok->setGeometry(319, 32, 87, 25);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, [this] { done(1); });
}

shell::AboutContent CurrentAboutContent() {
  const int selected = kx::LoadedCompilerIndex();
  shell::AboutContent content =
      shell::AboutBox(plat::ExecutablePath(), kx::GetExeVersionText(), QDate::currentDate().year(),
                      [](int index, std::string& version) {
                        // The file is tested first, so a library that is not installed is never
                        // selected.
                        if (!plat::FileExists(kx::CompilerLibraryPath(kx::CompilerTable()[size_t(index)].code)))
                          return false;
                        kx::SelectCompilerLibrary(index);
                        // Selecting can fail without a return value to tell so; the loaded index
                        // shows whether this library really became the current one.
                        if (kx::LoadedCompilerIndex() != index) return false;
                        version = kx::CompilerTable()[size_t(index)].version;
                        return true;
                      });
  kx::SelectCompilerLibrary(selected);
  return content;
}

}  // namespace shell_qt
