// Editor settings in tesk.ini: colour scheme, keys under their own section
// spellings, the old colour keys, and applying the settings to a control.
#include <gtest/gtest.h>

#include "control_fixture.h"
#include "editor_settings.h"
#include "platform/ini_file.h"
#include "temp_dir.h"

using namespace editor;

namespace {

// These tests write a tesk.ini into a temporary folder, load it into EditorSettings, and check the
// values, what is saved back and what reaches a control. Old colour keys have to be migrated
// before Load, which reads only the new fg and bg pairs. Values that are not numbers or are out of
// range leave the default in place and are listed in Ignored. Applying the settings fills both the
// control and the styler, and must be repeatable without adding styles twice.
struct EditorSettingsTest : ::testing::Test {
  testsupport::TempDir dir;
  // Built from dir, so dir has to stay declared above it: members are initialised in order of
  // declaration.
  std::string path = dir / "tesk.ini";
};

TEST_F(EditorSettingsTest, FreshFileGivesTheDefaults) {
  plat::IniFile ini(path);
  EditorSettings s;
  s.Load(ini, 45);
  EXPECT_EQ(s.TabSize, 3);
  EXPECT_EQ(s.RightMargin, 80);
  EXPECT_EQ(s.FontName, "Courier New");
  EXPECT_EQ(s.FontSize, 10);
  for (bool on : {s.SyntaxOn, s.AutoHighlightBrackets, s.AutoIndent, s.AutoPosCruely, s.ShowActiveLine,
                  s.UseCodeFolding, s.DragDrop, s.CodeInsite, s.CodeComplete, s.BackupOnSave})
    EXPECT_TRUE(on);
  for (bool off : {s.WordstarKeys, s.RealTabs, s.AutoExpand}) EXPECT_FALSE(off);
  EXPECT_EQ(s.Scheme.Colours, TColorClass().Colours);
  // A value-initialised array is all zeros, so no element starts with a font style.
  EXPECT_EQ(s.Scheme.Styles, (std::array<uint8_t, kColourElementCount>{}));
}

TEST_F(EditorSettingsTest, SectionSpellingsMatchIgnoringCaseExceptTheMisspelledOnes) {
  testsupport::TempDir d;
  d.Write("tesk.ini",
          "[EditOptions]\nSAL=0\nCode-Folding=0\nbackupOnSave=0\ntabsize=7\n");
  plat::IniFile ini(d / "tesk.ini");
  EditorSettings s;
  s.Load(ini, 45);
  EXPECT_FALSE(s.ShowActiveLine);
  EXPECT_FALSE(s.UseCodeFolding);
  // "backupOnSave" and "tabsize" live in sections of their own spelling.
  EXPECT_TRUE(s.BackupOnSave);
  // The 7 stands under [EditOptions], but tabsize is read from [editoroptions], so the default of
  // 3 remains.
  EXPECT_EQ(s.TabSize, 3);
  std::string error;
  // Both values differ from the defaults and from the file, so the checks below can only be met by
  // what Save wrote.
  s.BackupOnSave = false;
  s.TabSize = 5;
  ASSERT_TRUE(s.Save(ini, error)) << error;
  // The swapped letters are the section name in use. Spelling it correctly here would look in a
  // different section.
  EXPECT_EQ(ini.ReadString("EditOptiosn", "backupOnSave"), "0");
  EXPECT_EQ(ini.ReadString("editoroptions", "tabsize"), "5");
  EXPECT_EQ(ini.ReadString("EditOptions", "tabsize", "none"), "7");  // untouched
}

TEST_F(EditorSettingsTest, ColourSchemeKeysPresetsAndStyles) {
  // The key is the element's name with underscores for spaces, after "fg" or "bg" for the colour
  // wanted.
  EXPECT_EQ(TColorClass::GetIniKey(ceListAsm, true), "fgList_File_Assembly_code");
  EXPECT_EQ(TColorClass::GetIniKey(ceActiveLine, false), "bgActive_Line");
  TColorClass c;
  // Set before the preset is loaded, to show that a preset replaces colours and leaves font styles
  // alone.
  c.Styles[ceKeywords] = fsBold;
  c.LoadPreset(2);
  EXPECT_EQ(c.Colours[ceFont], (TColorClass::ColourPair{0xFFFFFF, 0x000000}));
  EXPECT_EQ(c.Styles[ceKeywords], fsBold);
  // Only five presets: other numbers change nothing (128 + 2 would wrap to 2).
  for (int n : {5, 130, -1}) {
    TColorClass d;
    d.LoadPreset(n);
    EXPECT_EQ(d.Colours, TColorClass().Colours) << n;
  }

  plat::IniFile ini(path);
  // The automatic colour is stored as a plain decimal number: 0x1FFFFFFF is 536870911.
  c.Colours[ceKeywords].fg = kAutomaticColour;
  c.SaveToIni(ini);
  EXPECT_EQ(ini.ReadString("colors", "fgKeywords"), "536870911");
  // Starts from the default colours, so equality with the preset's colours shows that they came
  // from the file.
  TColorClass back;
  back.LoadFromIni(ini);
  EXPECT_EQ(back.Colours, c.Colours);

  uint8_t flags = 0;
  // The first and last switches are the ones that end up as bold and italic.
  SetFontStyleFlags(flags, true, false, false, true);
  WriteFontStyle(flags, ini, "EditOptions", "FONT-Keywords");
  uint8_t read = fsUnderline;  // the current flags are only defaults
  ReadFontStyle(read, ini, "EditOptions", "FONT-Keywords");
  EXPECT_EQ(read, fsBold | fsItalic);
  // Bit 3 is strike-out. The numbers 8 and -1 lie outside the byte of flags and must change
  // nothing.
  IncludeStyleBit(read, 3);
  IncludeStyleBit(read, 8);
  IncludeStyleBit(read, -1);
  EXPECT_EQ(read, fsBold | fsItalic | fsStrikeOut);
}

TEST_F(EditorSettingsTest, OldColourKeysMoveOnceAndBadNumbersKeepDefaults) {
  testsupport::TempDir d;
  d.Write("tesk.ini",
          "[font]\ncolor=255\nsize=99999\n[colors]\nbackground=65535\nkeywords=16711680\nbracematch=42\n"
          "[editoroptions]\ntabsize=abc\n[editoptions]\nrmarginwidth=-5\nclrspeed=99\n");
  plat::IniFile ini(d / "tesk.ini");
  // Each old key held one colour, and the new scheme needs a pair. The old font colour and
  // background become the two halves of the font entry. Keywords had only a foreground and the
  // brace match only a background, so their other half becomes automatic, 0x1FFFFFFF.
  ASSERT_TRUE(MigrateOldColourKeys(ini));
  EXPECT_FALSE(ini.ValueExists("font", "color"));
  EXPECT_FALSE(ini.ValueExists("colors", "keywords"));
  EXPECT_EQ(ini.ReadInteger("colors", "fgFont", 0), 255);
  EXPECT_EQ(ini.ReadInteger("colors", "bgFont", 0), 65535);
  EXPECT_EQ(ini.ReadInteger("colors", "fgKeywords", 0), 16711680);
  EXPECT_EQ(ini.ReadInteger("colors", "bgKeywords", 0), 0x1FFFFFFF);
  EXPECT_EQ(ini.ReadInteger("colors", "bgBlock_Match", 0), 42);
  EXPECT_EQ(ini.ReadInteger("colors", "fgBlock_Match", 0), 0x1FFFFFFF);
  // The old keys were deleted by the first call, so a second one finds nothing to move and returns
  // false.
  EXPECT_FALSE(MigrateOldColourKeys(ini));

  EditorSettings s;
  s.Load(ini, 45);
  EXPECT_EQ(s.TabSize, 3);
  EXPECT_EQ(s.ColourPreset, 0);
  EXPECT_EQ(s.FontSize, 10);
  EXPECT_EQ(s.RightMargin, 80);
  // Each entry names the section, key, rejected value and allowed range. "abc" is no number, -5 is
  // below 0, 99999 is above 96 and 99 is above 4.
  EXPECT_EQ(s.Ignored, (std::vector<std::string>{"[editoroptions] tabsize=abc (0 to 255)",
                                                 "[editoptions] rmarginwidth=-5 (0 to 100000)",
                                                 "[font] size=99999 (4 to 96)", "[editoptions] clrspeed=99 (0 to 4)"}));
  EXPECT_EQ(s.Scheme.Colours[ceFont].fg, 255u);
  editor_test::FakeHost host;
  MemoControl control(&host);
  TAdvCustomMemoStyler styler = CreateCStyler();
  ApplyEditorSettings(s, control, styler);
  EXPECT_EQ(control.RightMargin(), 80);

  int value = 7;
  std::string message;
  EXPECT_FALSE(EditTextToInteger("12a", "Tab size", value, message));
  // A failed conversion sets the value to 0; it neither keeps the earlier 7 nor takes the leading
  // 12 from "12a".
  EXPECT_EQ(value, 0);
  EXPECT_EQ(message, "Error converting the value to integer in Tab size");
  EXPECT_TRUE(EditTextToInteger("12", "Tab size", value, message));
  EXPECT_EQ(value, 12);
}

TEST_F(EditorSettingsTest, ApplyingSetsTheControlAndAddsTheListStylesOnce) {
  EditorSettings s;
  s.TabSize = 5;
  s.RealTabs = true;
  s.HScroll = false;
  s.CodeInsite = false;
  s.Scheme.Colours[ceKeywords] = {kAutomaticColour, kAutomaticColour};
  s.Scheme.Styles[ceKeywords] = fsItalic;
  s.Scheme.Colours[ceActiveLine] = {0x000000, 0xD5FFFC};
  editor_test::FakeHost host;
  MemoControl control(&host);
  TAdvCustomMemoStyler styler = CreateCStyler();
  // The two list styles are appended to the styler, so the first of them lands at this index.
  const size_t before = styler.AllStyles.size();
  // Applied three times: a version that appended on each call would add six styles instead of two.
  for (int i = 0; i < 3; ++i) ApplyEditorSettings(s, control, styler);
  ASSERT_EQ(styler.AllStyles.size(), before + 2);
  EXPECT_EQ(styler.AllStyles[before].Info, "List File Assembly code");
  EXPECT_EQ(styler.AllStyles[before].Font.Color, 0x0000FFu);
  EXPECT_EQ(styler.AllStyles[before].BGColor, 0xEBEBEBu);
  // The automatic colour is passed on to the styler unresolved; it is replaced only when the text
  // is painted.
  EXPECT_EQ(styler.AllStyles[0].Font.Color, kAutomaticColour);  // keywords
  EXPECT_EQ(styler.AllStyles[0].Font.Style, unsigned(fsItalic));
  EXPECT_EQ(styler.AllStyles[2].Font.Color, 0x0000FFu);  // the list holding "#define": Preprocessors
  EXPECT_EQ(control.TabSize(), 5);
  EXPECT_TRUE(control.KeepTabs());
  EXPECT_EQ(control.ScrollBars, TScrollStyle::ssVertical);
  EXPECT_EQ(control.AutoHintParameters, THintParameters::hpNone);
  EXPECT_EQ(control.ActiveLineSettings.ActiveLineColor, 0xD5FFFCu);

  // "Automatic" keywords are painted in the font colour.
  editor_test::FixedMetrics metrics;
  control.SetFont(&metrics);
  control.SetClientSize(300, 100);
  control.SetSyntaxStyles(&styler);
  control.Lines().Assign({"int x;"});
  // Set after the settings were applied, to a colour used nowhere else in this test, so finding it
  // on "int" shows that painting resolved the automatic colour.
  control.EditorFontColor = 0x123456;
  editor_test::RecordingCanvas canvas(metrics);
  control.Paint(canvas);
  // Without this flag the loop would pass even if no run with the text "int" was painted.
  bool found = false;
  for (const auto& run : canvas.RunsOf(FontRole::Editor))
    if (run.text == "int") {
      found = true;
      EXPECT_EQ(run.color, 0x123456u);
    }
  EXPECT_TRUE(found);
}

TEST(EditorSettingsTables, ToolbarStylesAndSampleText) {
  EXPECT_EQ(ToolbarStyleIndex(10), 3);
  // The index 8 also serves as the fallback: any number not found among the first eight styles,
  // such as 7 or 99, gives it.
  EXPECT_EQ(ToolbarStyleIndex(7), 8);  // "Whidbey" is not among the first eight
  EXPECT_EQ(ToolbarStyleIndex(99), 8);
  const auto sample = SampleCodeLines();
  // An ASSERT, because the lines below read the first and last entries and need them to exist.
  ASSERT_EQ(sample.size(), 14u);
  EXPECT_EQ(sample[0], "// Syntax Highlighting             ");
  EXPECT_EQ(sample.back(), "");
}

}  // namespace
