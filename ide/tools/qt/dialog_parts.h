#pragma once
// The tool dialogs' common parts: the texts' encodings, a file name with a
// button that asks for it through the shared file dialog (kx::AskFileName),
// and a box of exclusive choices.
#include <QString>
#include <QWidget>
#include <initializer_list>
#include <string>

class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QToolButton;

namespace tools_qt {

// The tools' texts cross to the widgets as Latin-1, names of files in the
// locale's encoding.
inline QString Q(const std::string& s) { return QString::fromLatin1(s.data(), int(s.size())); }
inline std::string S(const QString& s) { return s.toLatin1().toStdString(); }
inline QString Local(const std::string& s) { return QString::fromLocal8Bit(s.c_str()); }
inline std::string Local(const QString& s) { return s.toLocal8Bit().toStdString(); }

class FileNameEdit : public QWidget {
 public:
  // `save`: a save dialog (the folder must exist); `title` the dialog's
  // caption; `filter` as kx::FileDialogRequest takes it.
  FileNameEdit(QWidget* parent, bool save, std::string title, std::string filter);
  std::string FileName() const;
  void SetFileName(const std::string& name);
  QLineEdit& Edit() { return *edit_; }
  QToolButton& Button() { return *button_; }

 private:
  void Browse();
  QLineEdit* edit_;
  QToolButton* button_;
  bool save_;
  std::string title_, filter_;
};

// A box of radio buttons in `group`, numbered by their order; none checked.
QGroupBox* ChoiceBox(QWidget* parent, const char* title, std::initializer_list<const char*> captions,
                     QButtonGroup*& group);

}  // namespace tools_qt
