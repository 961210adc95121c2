#pragma once
// Caption buttons: the window manager owns the title bar here, so a
// dialog's extra buttons (the "?" that opens its help) sit in its top right
// corner instead, lined up from right to left by BtnOrder. A button may
// toggle (AllowPress), drop down a pop-up menu and be disabled; its hint is
// its tooltip. There is no system-menu item.
#include <QToolButton>
#include <functional>

class QMenu;

namespace shell_qt {

class TCaptionButton : public QToolButton {
 public:
  explicit TCaptionButton(QWidget* form);
  ~TCaptionButton() override;
  // 0 nearest the right edge; clamped to the buttons of the same form.
  int BtnOrder() const;
  void SetBtnOrder(int order);
  bool AllowPress = false;
  bool Down() const { return down_; }
  int SeparatorWidth = 0;
  void SetSign(QChar sign) { setText(QString(sign)); }
  void SetHint(const QString& hint);
  bool ShowHint = true;
  QMenu* PopupMenu = nullptr;
  std::function<void()> OnClick, OnPressed, OnReleased;
  // Places the form's buttons again (after a resize or a change of order).
  static void Layout(QWidget* form);

 protected:
  bool event(QEvent* event) override;

 private:
  void Clicked();
  bool down_ = false;
};

// The IDE dialogs' help button: "?", hint "Help for this dialog", showing
// help context `context`.
TCaptionButton* AddHelpButton(QWidget& form, uint32_t context);

}  // namespace shell_qt
