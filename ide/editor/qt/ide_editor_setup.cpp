/*
 * Puts one editor control into a fixed state by assigning its options for the active line,
 * folding, gutter, editing and completion colours. It reads no stored settings, so values given
 * earlier to these options are overwritten.
 */
#include "ide_editor_setup.h"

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

}  // namespace editor_qt
