/*
 * Turns a tool's command into an image index that holds for the large and the small list alike.
 * The command is cut down to its program file, the file is looked up on disk, and its bare
 * lower-case name picks an icon from the desktop's theme or, failing that, a square drawn here.
 * Each failure returns before a list is touched, which keeps the two lists equally long.
 */
#include "program_icons.h"

#include <QPainter>
#include <QPixmap>

#include "platform/paths.h"
#include "platform/text.h"
#include "toolbar_setup.h"

namespace shell_qt {

namespace {

// Our own icons of the suite's programs: a coloured square with the
// program's initial.
QIcon SuiteProgramIcon(const std::string& name) {
  static const std::vector<std::pair<const char*, QColor>> programs = {
      {"teskwiz", QColor(40, 110, 190)}, {"jaskwiz", QColor(40, 140, 120)}, {"morvane", QColor(150, 80, 160)},
      {"rudmar", QColor(190, 90, 40)},   {"strovan", QColor(60, 150, 60)},  {"orvane", QColor(170, 140, 30)},
      {"pelto", QColor(90, 90, 170)},    {"vixc", QColor(120, 120, 120)},   {"icd", QColor(180, 50, 60)}};
  for (const auto& [program, colour] : programs) {
    if (name != program) continue;
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(2, 2, 28, 28, 5, 5);
    QFont font = painter.font();
    font.setPixelSize(20);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, QString(QChar(program[0]).toUpper()));
    return QIcon(pixmap);
  }
  // A null icon, which the caller turns into -1.
  return {};
}

}  // namespace

int ProgramIcons::AddProgramIcon(const std::string& command) {
  const std::string program = shell::ProgramFileOfCommand(command);
  if (program.empty()) return -1;
  const auto found = plat::FindPathIgnoringCase(plat::ToInternalPath(program));
  if (!found || !plat::FileExists(*found)) return -1;
  std::string name = plat::LowerCase(plat::NameOf(*found));
  // The size test leaves a file named just ".exe" alone, so the name does not become empty;
  // "Pelto.EXE" is "pelto.exe" by now and becomes "pelto", which matches the table above.
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0) name.resize(name.size() - 4);
  QIcon icon = QIcon::fromTheme(QString::fromStdString(name));
  if (icon.isNull()) icon = SuiteProgramIcon(name);
  if (icon.isNull()) return -1;
  large_.push_back(QIcon(icon.pixmap(32, 32)));
  small_.push_back(QIcon(icon.pixmap(32, 32).scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
  return int(large_.size()) - 1;
}

}  // namespace shell_qt
