#include "test_host.h"

namespace editor_qt {

void ConfigureLikeTheIde(editor::MemoControl& c) {
  c.ActiveLineSettings.ShowActiveLine = true;
  c.ActiveLineAtCursor = true;
  c.AutoExpand = false;
  c.CodeFolding().SetLineColor(editor::clGray);
  c.CodeFolding().SetEnabled(true);
  c.EnhancedHomeKey = true;
  c.Gutter.SetGutterWidth(60);
  c.Gutter.SetGutterMargin(60);
  c.Gutter.GutterColor = 0xE0A57D;
  c.Gutter.GutterColorTo = 0xFCE1CB;
  c.Gutter.ShowModified = true;
  c.Gutter.ModifiedColor = editor::clLime;
  c.Gutter.ModifiedColorBkg = editor::clWhite;
  c.HideSelection = false;
  c.TrimTrailingSpaces = true;
  c.SetUndoLimit(100);
  c.UrlAware = false;
  c.AutoCompletion.ColorMethod = editor::clPurple;
  c.AutoCompletion.ColorFunc = 0x000080;
}

std::vector<std::string> SampleSource() {
  return {"/* Blink a LED on GP0 */",
          "#include <12F508.h>",
          "",
          "#define DELAY 250",
          "",
          "void delay_ms(int ms)",
          "{",
          "    int i = 0x1F;",
          "    while (ms--)",
          "        for (i = 0; i < 100; i++)",
          "            ;",
          "}",
          "",
          "void main()",
          "{",
          "    int count = 0;",
          "    while (1) {",
          "        output_toggle(PIN_GP0); // flip the pin",
          "        delay_ms(DELAY);",
          "        count++;",
          "        printf(\"%d\\n\", count);",
          "    }",
          "}"};
}

TestHost::TestHost() : styler_(editor::CreateCStyler()) {
  editor_ = new MemoWidget(this);
  setCentralWidget(editor_);
  auto& c = editor_->Control();
  ConfigureLikeTheIde(c);
  styler_.AutoCompletion = {"function delay_ms(int ms)", "function main()", "var count", "output_toggle(pin)",
                            "printf(format)"};
  c.HintParameter.Parameters = {"delay_ms(int ms)", "output_toggle(int pin)", "printf(char *format, ...)"};
  c.SetSyntaxStyles(&styler_);
  c.Lines().Assign(SampleSource());
  c.ClearUndo();
  setWindowTitle("Editor test host");
  resize(640, 420);
}

}  // namespace editor_qt
