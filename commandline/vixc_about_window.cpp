/*
 * Lays out the About box from ready-made content: the title on top, a grid of names and versions
 * below it, then a grey panel with the notices and the OK button. It gathers nothing itself. The
 * widgets get the dialog or the panel as parent, so Qt deletes them with it.
 */
#include "vixc_about_window.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vixc {

namespace {

// Takes each byte as one Latin-1 character, so no byte sequence is rejected.
QString Latin1Text(const std::string& s) { return QString::fromLatin1(s.data(), int(s.size())); }

QLabel* Styled(const std::string& text, const char* style, QWidget* parent) {
  auto* label = new QLabel(Latin1Text(text), parent);
  label->setStyleSheet(style);
  return label;
}

}  // namespace

Tfteskabout::Tfteskabout(const AboutContent& content) {
  setWindowTitle("About");
  setStyleSheet("QDialog { background: white; }");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Styled(content.title, "font: bold 21px Arial; color: grey;", this));
  auto* rows = new QGridLayout();
  for (int i = 0; i < int(content.rows.size()); ++i) {
    rows->addWidget(Styled(content.rows[i].first, "font: bold 13px Arial; color: grey;", this), i, 0);
    rows->addWidget(Styled(content.rows[i].second, "font: bold 13px Arial; color: grey;", this), i, 1);
  }
  rows->setColumnStretch(1, 1);
  layout->addLayout(rows);
  auto* panel = new QFrame(this);
  panel->setStyleSheet("QFrame { background: rgb(233, 233, 233); }");
  auto* panel_layout = new QGridLayout(panel);
  for (int i = 0; i < int(content.notices.size()); ++i)
    panel_layout->addWidget(Styled(content.notices[i], "font: 13px Arial; color: black;", panel), i, 0);
  auto* ok = new QPushButton("OK", panel);
  ok->setDefault(true);
  // The button stands in column 1 and spans the notice rows: three notices give a span of 3, which
  // centres it beside them.
  panel_layout->addWidget(ok, 0, 1, int(content.notices.size()), 1, Qt::AlignVCenter);
  layout->addWidget(panel);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  // As wide as the box always was, as high as its lines: no empty band.
  setMinimumWidth(433);
  resize(433, sizeHint().height());
}

}  // namespace vixc
