// The SX project wizard in the IDE offscreen, through its "S&X Wizard"
// command: pictures of every page for two parts and of the "Code" pop-up,
// the files it writes, what the IDE opens afterwards, and Cancel.
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>

#include "sxwiz_dialog.h"
#include "tools_window_fixture.h"

namespace {

using testsupport::ReadFile;
using toolstest::ToolsWindow;

class SxWizardWindow : public ToolsWindow {
 protected:
  // Pictures of every page, named after the part and the page.
  void PicturePages(tools_qt::Tftesksxwiz& d, const std::string& part) {
    for (const char* caption : tools::kSxPageCaptions) {
      d.ShowPage(caption);
      std::string name = "sx_wizard_" + part + "_" + caption;
      for (char& c : name)
        if (c == '/' || c == ' ') c = '_';
      ScreenOf(d, name.c_str());
    }
  }
};

TEST_F(SxWizardWindow, WritesTheProjectAndOpensItsMainFile) {
  dir.Write("suite/drivers.dat", "lcd.c|lcd_init();|LCD display|1B0LCD_E,\nkbd.c|kbd_init();|Keypad|0NXKEY,\n");
  const std::string other = Source("other.c");
  Start({other});
  ASSERT_EQ(window->Documents().Count(), 1);
  // The formatter is not installed here: a stand-in shows whether the
  // command was turned on.
  window->Actions().SetHandler("ActionFormatFile", [] {});
  dialogs.Text(dir / "work/blink");
  std::string code;
  OnDialog<tools_qt::Tftesksxwiz>([&](tools_qt::Tftesksxwiz& d) {
    EXPECT_EQ(d.windowTitle(), "New project");
    EXPECT_EQ(d.Wizard().s.MAIN_NAME, dir / "work/blink.c");
    PicturePages(d, "SX28AC");
    // A name typed in the pin table is gone when the page shows again.
    d.ShowPage("I/O Pins");
    QTableWidget& pins = d.PinTable();
    ASSERT_EQ(pins.rowCount(), 20);
    EXPECT_EQ(pins.item(18, 3)->text(), "PIN_C6,(RS232_XMIT)");
    pins.item(18, 3)->setText("TX,(RS232_XMIT)");
    EXPECT_EQ(d.Wizard().s.pins.PinIdentifier("C6"), "TX");
    d.ShowPage("General");
    d.ShowPage("I/O Pins");
    EXPECT_EQ(pins.item(18, 3)->text(), "PIN_C6,(RS232_XMIT)");
    pins.item(18, 3)->setText("TX,(RS232_XMIT)");
    d.ShowPage("Communications");
    OnDialog<tools_qt::Tfteskpopup>([&](tools_qt::Tfteskpopup& popup) {
      EXPECT_EQ(popup.windowTitle(), "Code");
      code = popup.Memo().toPlainText().toStdString();
      ScreenOf(popup, "sx_wizard_code_popup");
      popup.reject();
    });
    d.ViewCodeButton().click();
    d.findChild<QComboBox*>("NP_DEVICE")->setCurrentText("SX52BD");
    PicturePages(d, "SX52BD");
    d.findChild<QComboBox*>("NP_DEVICE")->setCurrentText("SX28AC");
    d.accept();
  });
  Trigger("sxwizardaction");
  EXPECT_EQ(code, "\nInserted into .h file:\n\n#use rs232(baud=9600,parity=N,xmit=TX,rcv=PIN_C7)\n");
  const std::string main = ReadFile(dir / "work/blink.c"), header = ReadFile(dir / "work/blink.h");
  EXPECT_EQ(main.substr(0, main.find("\r\n")), "#include \"" + dir / "work/blink.h" + "\"");
  EXPECT_NE(header.find("#include <SX28AC.h>\r\n"), std::string::npos) << header;
  EXPECT_NE(header.find("xmit=PIN_C6"), std::string::npos) << "the part was chosen again: the table was rebuilt";
  ASSERT_EQ(window->Documents().Count(), 1) << "the other document was closed";
  ASSERT_NE(Active(), nullptr);
  EXPECT_EQ(Active()->FullName, dir / "work/blink.c");
  window->UpdateActions();
  EXPECT_TRUE(window->Action("ActionFormatFile")->isEnabled());
}

// Cancel in the file dialog, then in the wizard: nothing written, nothing
// closed or opened.
TEST_F(SxWizardWindow, CancelWritesNothing) {
  const std::string other = Source("other.c");
  Start({other});
  dialogs.Cancel();
  Trigger("sxwizardaction");
  dialogs.Text(dir / "work/main.c");
  OnDialog<tools_qt::Tftesksxwiz>([](tools_qt::Tftesksxwiz& d) { d.reject(); });
  Trigger("sxwizardaction");
  EXPECT_FALSE(std::filesystem::exists(dir / "work/main.c"));
  EXPECT_FALSE(std::filesystem::exists(dir / "work/main.h"));
  ASSERT_EQ(window->Documents().Count(), 1);
  EXPECT_EQ(Active()->FullName, other);
}

}  // namespace
