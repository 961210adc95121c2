#include "help_feature.h"

// The help pages the main window's commands open.
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QToolButton>

#include "ani_icon.h"
#include "editor_events.h"
#include "memo_widget.h"
#include "output_form.h"
#include "ribbon.h"
#include "teskhelp.h"
#include "teskmain.h"

namespace shell_qt {

namespace {

constexpr int kJaskCompiler = 5;

// The help context of a control under a hint: its action's, else its own
// ("helpContext" property); 0 for none.
int HelpContextOf(const QWidget* control) {
  if (!control) return 0;
  if (const auto* button = qobject_cast<const QToolButton*>(control); button && button->defaultAction())
    if (const int i = shell::FindAction(button->defaultAction()->objectName().toStdString()); i >= 0)
      return shell::ActionHelpContext(shell::ActionCatalogue()[size_t(i)]);
  return control->property("helpContext").toInt();
}

// F1: the hinted control's page, else the selected error's, else the word
// at the cursor's, else the index.
void HelpOnKeyword(Tfteskmain& main) {
  if (const int context = HelpContextOf(main.EditorHandlers().OtherControlHint())) {
    kx::ShowMessageHelp(uint32_t(context));
    return;
  }
  TOutputForm& output = main.OutputForm();
  if (QApplication::focusWidget() == &output.ErrorList())
    if (const auto number = output.SelectedErrorNumber()) {
      kx::ShowMessageHelp(uint32_t(*number + 1000));
      return;
    }
  auto* help = dynamic_cast<editor::IKeywordHelp*>(main.GetActiveEditorFile());
  if (!help || !help->ShowHelpForWordAtCursor()) kx::ShowHelpIndex();
}

// The help files of the compiler the box selects.
void FollowCompilerBox(const QComboBox& box) {
  const std::string text = box.currentText().toStdString();
  if (text.find("QUIST") != std::string::npos) kx::SetHelpFilePair("vixcquist", 20000, "tesk");
  else if (text.find("24") != std::string::npos) kx::SetHelpFilePair("jask", 20000, "tesk");
  else kx::SetHelpFilePair("vixc", 20000, "tesk");
}

}  // namespace

void InstallHelpCommands(Tfteskmain& main) {
  Tfteskmain* m = &main;
  shell::ActionSet& a = main.Actions();
  a.SetHandler("ActionHelpContents", [] { kx::ShowHelpContents(false); });
  a.SetHandler("ActionHelpIndex", [] { kx::ShowHelpIndex(); });
  a.SetHandler("HelpEditor", [] { kx::ShowHelpTopic("Editor_Keys", true); });
  a.SetHandler("HelpData", [] { kx::ShowHelpTopic("Basic_Types", false); });
  a.SetHandler("Helpopt", [] { kx::ShowHelpTopic("Operators", false); });
  a.SetHandler("HelpStatement", [] { kx::ShowHelpTopic("Statements", false); });
  a.SetHandler("HelpFunction", [m] {
    m->GetSelectedCompiler() == kJaskCompiler ? kx::ShowHelpKeyword("BIFJASK", false)
                                              : kx::ShowHelpTopic("BuiltInFunctions_Directory", false);
  });
  a.SetHandler("HelpPreprocessor", [m] {
    m->GetSelectedCompiler() == kJaskCompiler ? kx::ShowHelpKeyword("PPJASK", false)
                                              : kx::ShowHelpTopic("PreProcessor", false);
  });
  a.SetHandler("HelpKeyword", [m] { HelpOnKeyword(*m); });
  // The word's own topic, else the keyword index of the compiler's help.
  a.SetHandler("HelpOnkeywordAct", [m] {
    const std::string word = m->Editor().Control().GetWordAtCursor();
    if (!word.empty() && !kx::ShowHelpTopic(word, false)) kx::ShowHelpKeyword(word, false);
  });
  a.SetHandler("ActionDbgHelp", [] {
    kx::ShowHelpContents(true);
    kx::ShowHelpTopic("Debugger_Overview", true);
  });
  // The help icon's click: the Help menu at the centre of its lower edge.
  TAniIcon& icon = main.RibbonBar().HelpIcon();
  icon.OnClick = [m, &icon] {
    m->MenuPlace("&Help")->popup(icon.mapToGlobal(QPoint(icon.width() / 2, icon.height())));
  };
  a.SetHandler("Show_HELP_MENU", icon.OnClick);
  QComboBox* box = &main.CompilerBox();
  QObject::connect(box, &QComboBox::currentIndexChanged, m, [box] { FollowCompilerBox(*box); });
}

}  // namespace shell_qt
