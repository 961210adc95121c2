#pragma once
// The "Editor Properties" dialog over the editor settings, with its
// digits-only font size box and its sample editor, and the "Goto Line"
// dialog. Controls carry the names of the settings they show.
#include <QComboBox>
#include <QDialog>
#include <memory>

#include "editor_settings.h"
#include "memo_widget.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QSpinBox;
class QStackedWidget;

namespace editor_qt {

// Applies the settings to an editor widget: the control, its styler and its font.
void ApplyEditorSettings(const editor::EditorSettings& settings, MemoWidget& widget,
                         editor::TAdvCustomMemoStyler& styler);

// A combo box that takes only digits and Backspace from the keyboard.
class NumberComboBox : public QComboBox {
 public:
  explicit NumberComboBox(QWidget* parent = nullptr);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

class EditorPropertiesDialog : public QDialog {
 public:
  // `settingsFile` is tesk.ini; old colour keys in it are converted once.
  explicit EditorPropertiesDialog(std::string settingsFile, QWidget* parent = nullptr);

  MemoWidget* MainEditor = nullptr;
  editor::TAdvCustomMemoStyler* MainStyler = nullptr;
  editor::EditorSettings& Settings() { return settings_; }
  MemoWidget& Sample() { return *sample_; }

  void LoadEditorSettings();
  // Writes every key; false when the file cannot be written (the reason is shown).
  bool SaveEditorSettings();
  void SetToolbarStyle(uint8_t code);
  uint8_t ToolbarStyle() const { return settings_.ToolbarStyle; }
  int GetMenuStyle() const { return settings_.MenuStyle; }
  bool GetAutoPositionBrace() const { return settings_.AutoPosCruely; }
  bool GetBackupOnSave() const { return settings_.BackupOnSave; }
  void ShowPage(int page);
  // The colour page's element.
  void SelectElement(int element);

  void accept() override;
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* GeneralPage();
  QWidget* DisplayPage();
  QWidget* ColorPage();
  void ToControls();
  void FromControls();
  void ShowElement();
  void ColourChosen(bool foreground);
  void StyleBoxChanged();
  void ApplyToSample();
  void UpdateFontSample();
  QCheckBox* Check(const char* name, const char* text, QWidget* parent);
  int FontSizeValue(int current);
  int EditValue(QLineEdit* edit);

  std::string settingsFile_;
  editor::EditorSettings settings_;
  QStackedWidget* pages_;
  MemoWidget* sample_;
  editor::TAdvCustomMemoStyler sampleStyler_;
  QLineEdit *tabSize_, *rightMargin_;
  QRadioButton *insertSpaces_, *keepTabs_, *ribbon_, *classic_;
  QComboBox *font_, *toolbarStyle_, *foreColor_, *backColor_, *preset_;
  NumberComboBox* fontSize_;
  QLabel* fontSample_;
  QListWidget* elements_;
  QCheckBox *bold_, *italic_, *underline_, *strikeout_;
  bool sampleShown_ = false, showingElement_ = false;
};

class GotoLineDialog : public QDialog {
 public:
  explicit GotoLineDialog(QWidget* parent = nullptr);
  int GetLineNumber() const;
  void SelectLineText();
  QSpinBox& Edit() { return *edit_; }

 private:
  QSpinBox* edit_;
};

}  // namespace editor_qt
