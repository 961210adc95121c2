#pragma once
// The IDE's keyboard macro recorder: while recording, an application event
// filter notes every key event the focused widget gets; Stop writes them
// into the macro file (our own format, shell::WriteMacroFile); playback
// reads a file and hands its key events to a widget, as fast as they go.
#include <QObject>
#include <string>
#include <vector>

#include "tesk_search.h"

class QWidget;

namespace shell_qt {

class MacroRecorder : public QObject {
 public:
  explicit MacroRecorder(QObject* parent = nullptr) : QObject(parent) {}
  ~MacroRecorder() override;

  std::string FileName;  // the file recorded, loaded or saved last
  bool Recording() const { return recording_; }
  // False with a message when a recording runs already or no file is named.
  bool Start(std::string* error);
  // Ends a recording and writes the file; nothing to do without one.
  bool Stop(std::string* error);
  // Sends the file's key events to `target`; false with a message for a
  // missing or damaged file.
  bool Play(QWidget& target, std::string* error);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool recording_ = false, playing_ = false;
  std::vector<shell::MacroKey> keys_;
};

}  // namespace shell_qt
