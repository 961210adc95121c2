/*
 * Gathers key presses and releases between Start and Stop and replays them from disk. Start
 * empties the list, and Stop takes the filter off before writing the list out. Play reads FileName
 * afresh and does not use the list, so a recording can be replayed once Stop has saved it. The
 * playing_ flag keeps the keys that Play sends out of a running recording.
 */
#include "macro_recorder.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace shell_qt {

MacroRecorder::~MacroRecorder() {
  if (recording_) qApp->removeEventFilter(this);
}

bool MacroRecorder::Start(std::string* error) {
  if (recording_ || FileName.empty()) {
    if (error) *error = recording_ ? "A macro is being recorded already." : "No macro file is named.";
    return false;
  }
  keys_.clear();
  recording_ = true;
  qApp->installEventFilter(this);
  return true;
}

bool MacroRecorder::Stop(std::string* error) {
  if (!recording_) return true;
  qApp->removeEventFilter(this);
  // Cleared before the write, so a failed write still ends the recording.
  recording_ = false;
  return shell::WriteMacroFile(FileName, keys_, error);
}

bool MacroRecorder::Play(QWidget& target, std::string* error) {
  std::vector<shell::MacroKey> keys;
  if (playing_ || !shell::ReadMacroFile(FileName, keys, error)) return false;
  playing_ = true;
  // A key may close the target; the pointer then turns null and the remaining keys are dropped.
  QPointer<QWidget> to(&target);
  for (const shell::MacroKey& k : keys) {
    if (!to) break;
    QKeyEvent event(k.press ? QEvent::KeyPress : QEvent::KeyRelease, k.key, Qt::KeyboardModifiers(k.modifiers),
                    QString::fromUtf8(k.text.data(), qsizetype(k.text.size())));
    QApplication::sendEvent(to, &event);
  }
  playing_ = false;
  return true;
}

// A key event counts once: when it reaches the widget that has the focus.
bool MacroRecorder::eventFilter(QObject* watched, QEvent* event) {
  const auto type = event->type();
  if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && !playing_ && watched == QApplication::focusWidget()) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const QByteArray text = key->text().toUtf8();
    keys_.push_back({type == QEvent::KeyPress, key->key(), uint32_t(key->modifiers().toInt()),
                     std::string(text.constData(), size_t(text.size()))});
  }
  // False lets the key go on to its widget, so typing works as usual while recording.
  return false;
}

}  // namespace shell_qt
