#pragma once
// The about box of the small tools: the tool's title and the version of the
// running program file.
#include <QDialog>
#include <string>

class QLabel;
class QPushButton;

namespace tools {

// "Version " and the version text of `programPath` ("???" without a
// version block).
std::string AboutVersionLine(const std::string& programPath);

class TFabout : public QDialog {
 public:
  // `programPath` empty: the running program.
  explicit TFabout(QWidget* parent = nullptr, const std::string& programPath = "");
  QLabel* Label2() const { return label2_; }
  QLabel* Label3() const { return label3_; }
  QLabel* Label3r() const { return label3r_; }
  QPushButton* BitBtn1() const { return bitBtn1_; }

 private:
  QLabel* label2_;
  QLabel* label3_;
  QLabel* label3r_;
  QPushButton* bitBtn1_;
};

// Remembers `title` for the next box, shows the box modally and frees it.
void ShowAbout(const std::string& title, QWidget* parent = nullptr);
// The title the next box shows.
const std::string& AboutTitle();
void SetAboutTitle(const std::string& title);

}  // namespace tools
