/*
 * Builds and shows a fixed-size box with a drawn chip, a title and a version line. The title lives
 * in one shared string that outlasts the boxes; a box copies it into its label when constructed,
 * so a later change does not reach a box already built. ShowAbout therefore sets the title first,
 * then builds the box and blocks until it is closed.
 */
#include "about.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include "utility.h"

namespace tools {

namespace {

std::string& Title() {
  static std::string title;
  return title;
}

// Latin-1 maps each byte to one character, so no byte sequence is rejected; the explicit size
// keeps embedded zero bytes.
QString FromBytes(const std::string& s) { return QString::fromLatin1(s.data(), int(s.size())); }

// A small chip drawn in place of the tools' picture.
QPixmap ChipPicture() {
  QPixmap pixmap(48, 48);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(90, 90, 90), 2));
  // Four pins a side at y = 12, 20, 28 and 36, meeting the body's edges at x = 14 and 34.
  for (int i = 0; i < 4; ++i) {
    p.drawLine(8, 12 + i * 8, 14, 12 + i * 8);
    p.drawLine(34, 12 + i * 8, 40, 12 + i * 8);
  }
  p.setBrush(QColor(40, 40, 40));
  p.drawRoundedRect(14, 6, 20, 36, 3, 3);
  p.setBrush(QColor(200, 200, 200));
  p.drawEllipse(20, 9, 6, 6);
  return pixmap;
}

}  // namespace

std::string AboutVersionLine(const std::string& programPath) {
  std::string version = "???";
  kx::GetFileVersionText(programPath, version);
  return "Version " + version;
}

const std::string& AboutTitle() { return Title(); }
void SetAboutTitle(const std::string& title) { Title() = title; }

TFabout::TFabout(QWidget* parent, const std::string& programPath) : QDialog(parent) {
  setObjectName("fabout");
  setWindowTitle("About");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  auto* picture = new QLabel(this);
  picture->setPixmap(ChipPicture());
  label2_ = new QLabel(FromBytes(Title()), this);
  label2_->setObjectName("Label2");
  QFont big = label2_->font();
  big.setPointSizeF(big.pointSizeF() * 1.5);
  big.setBold(true);
  label2_->setFont(big);
  label3_ = new QLabel(QString(), this);
  label3_->setObjectName("Label3");
  label3r_ = new QLabel(FromBytes(programPath.empty() ? "Version " + kx::GetExeVersionText()
                                                      : AboutVersionLine(programPath)),
                        this);
  label3r_->setObjectName("Label3r");
  bitBtn1_ = new QPushButton("OK", this);
  bitBtn1_->setObjectName("BitBtn1");
  bitBtn1_->setDefault(true);
  connect(bitBtn1_, &QPushButton::clicked, this, &QDialog::accept);
  auto* layout = new QGridLayout(this);
  layout->addWidget(picture, 0, 0, 3, 1, Qt::AlignTop);
  layout->addWidget(label2_, 0, 1);
  layout->addWidget(label3_, 1, 1);
  layout->addWidget(label3r_, 2, 1);
  layout->addWidget(bitBtn1_, 3, 0, 1, 2, Qt::AlignHCenter);
  layout->setColumnStretch(1, 1);
  setMinimumWidth(300);
  adjustSize();
  // The size has to be final before centring, hence adjustSize first. With a 300 pixel box on a
  // 1920 pixel wide area starting at 0, the left edge lands at 959 - 149 = 810.
  if (QScreen* screen = QApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

void ShowAbout(const std::string& title, QWidget* parent) {
  SetAboutTitle(title);
  TFabout box(parent);
  box.exec();
}

}  // namespace tools
