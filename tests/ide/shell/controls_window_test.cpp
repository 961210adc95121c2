// The IDE's small controls and tool windows offscreen: the drag data's MIME
// adapter, the numeric edit, the part combo box, the toolbar and file
// association dialogs (pictures in build/screens/tesk).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <set>

#include <QAbstractItemView>
#include <QClipboard>
#include <QTest>

#include "ani_icon.h"
#include "caption_button.h"
#include "drag_mime.h"
#include "platform/paths.h"
#include "platform/places.h"
#include "platform/registry.h"
#include "small_controls.h"
#include "teskfileass_form.h"
#include "window_fixture.h"

namespace {

using shelltest::App;

// Makes the folder on each call, which succeeds when it already exists, so a test can save a
// picture without any set-up of its own.
QString ScreenFile(const char* name) {
  QDir().mkpath(SUITE_BUILD_DIR "/screens/tesk");
  return QString(SUITE_BUILD_DIR "/screens/tesk/") + name;
}

// A source offering text and one private format it refuses to render.
class TextSource : public shell::TGWDragAppInterface {
 public:
  shell::HRESULT QueryGetData(const shell::FORMATETC& f) override {
    return f.cfFormat == shell::CF_TEXT ? shell::S_OK : shell::DV_E_FORMATETC;
  }
  shell::HRESULT GetData(const shell::FORMATETC& f, shell::STGMEDIUM& m) override {
    if (f.cfFormat != shell::CF_TEXT) return shell::DV_E_FORMATETC;
    // A lone byte E9 is é in Latin-1 but is not valid UTF-8. The test below compares with the
    // UTF-8 form C3 A9, so the adapter has to convert the source's bytes.
    m.data = "caf\xe9";
    return shell::S_OK;
  }
  int32_t GetFormatCount() override { return 2; }
  void GetFormatEtc(int32_t index, shell::FORMATETC& f) override {
    // Index 0 is the text and the other index the private format; the test checks that the adapter
    // lists them in this order.
    f.cfFormat = index ? shell::RegisterClipboardFormat("application/x-tesk-private") : shell::CF_TEXT;
  }
};

TEST(DragMime, OffersTheSourcesFormats) {
  App();
  shell_qt::DragMimeData mime(std::make_shared<shell::TGWDragDataObject>(std::make_shared<TextSource>()));
  EXPECT_EQ(mime.formats(), (QStringList{"text/plain", "application/x-tesk-private"}));
  EXPECT_TRUE(mime.hasText());
  EXPECT_EQ(mime.text(), QString::fromUtf8("caf\xc3\xa9"));
  // The private format is announced although GetData refuses it, so a refusal has to reach the
  // reader as empty data.
  EXPECT_TRUE(mime.data("application/x-tesk-private").isEmpty());
  EXPECT_FALSE(mime.hasFormat("text/html"));
}

TEST(NumericEditWidget, TypingPastingAndLeaving) {
  App();
  QWidget form;
  auto* edit = new shell_qt::TFnpNumericEdit(&form);
  auto* other = new QLineEdit(&form);
  other->move(0, 40);
  form.show();
  // The last step depends on the edit losing the focus, which takes an active window, so the test
  // stops here if the form does not become active.
  QApplication::setActiveWindow(&form);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  edit->setFocus();
  EXPECT_EQ(edit->text(), "0.00");
  edit->setCursorPosition(0);
  // The minus is typed last, behind the point, yet it ends up in front of the number, and the two
  // decimals stay.
  QTest::keyClicks(edit, "5.-");
  EXPECT_EQ(edit->text(), "-5.00");
  edit->selectAll();
  // The letter is dropped from the pasted text and the decimals are filled in: "12a3" becomes
  // "123.00".
  QApplication::clipboard()->setText("12a3");
  QTest::keySequence(edit, QKeySequence::Paste);
  EXPECT_EQ(edit->text(), "123.00");
  EXPECT_DOUBLE_EQ(edit->GetValue(), 123);
  // Twelve decimals are asked for and nine are shown, so nine is the upper limit.
  edit->SetDecimals(12);
  EXPECT_EQ(edit->text(), "123.000000000");
  int invalid = 0;
  edit->OnInvalidEntry = [&invalid] { ++invalid; };
  // The limit is lowered after 123 has been entered, so nothing is checked until the focus moves
  // to the other field. The handler then runs once and the rejected text stays for the user to
  // correct.
  edit->Model().MaxValue = 100;
  other->setFocus();
  EXPECT_EQ(invalid, 1);
  EXPECT_EQ(edit->text(), "123.000000000");
}

TEST(PartCombo, OpenListDrawsFamilies) {
  App();
  shell_qt::TMyHtComboPic combo;
  combo.addItems({"PIC10F200", "PIC12F508", "PIC16F877A", "PIC18F4550", "DSPIC30F2010", "PIC24FJ64GA002", "RF675"});
  combo.resize(220, 26);
  combo.show();
  combo.setCurrentIndex(2);
  combo.showPopup();
  QApplication::processEvents();
  // The open list lives in a top-level window of its own, so grabbing the combo box would not show
  // it.
  QWidget* popup = combo.view()->window();
  ASSERT_TRUE(popup->isVisible());
  const QImage picture = popup->grab().toImage();
  EXPECT_TRUE(picture.save(ScreenFile("part_combo_open.png")));
  // Some pixels of each family colour are drawn.
  std::set<QRgb> seen;
  // The mask removes the alpha byte, so the colours compare as plain RGB whatever the format of
  // the grabbed picture.
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) seen.insert(picture.pixel(x, y) & 0xFFFFFF);
  // Each colour must occur exactly, not just nearly: a blended pixel at the edge of a shape does
  // not count.
  for (QRgb colour : {0xFF00FFu, 0x008000u, 0x0000FFu, 0xFF0000u})
    EXPECT_TRUE(seen.count(colour)) << std::hex << colour;
  combo.hidePopup();
}

TEST(ImageList, DisabledImagesAreEmbossed) {
  // The picture has one row of pixels above two empty rows: the second takes the highlights and
  // the third shows that they reach no further.
  QImage image(4, 3, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  image.setPixel(0, 0, qRgb(0, 0, 0));        // dark
  image.setPixel(1, 0, qRgb(255, 0, 0));      // pure red has no second colour: dark
  image.setPixel(2, 0, qRgb(200, 100, 0));    // bright
  image.setPixel(3, 0, qRgb(100, 100, 100));  // dark
  // Dark pixels turn grey and each throws a white copy one pixel right and down: (0,0) gives (1,1)
  // and (1,0) gives (2,1). The bright (2,0) vanishes and leaves (3,1) clear, and the copy of (3,0)
  // would fall at x = 4, outside the picture.
  const QImage e = shell_qt::EmbossedImage(image, Qt::white, Qt::gray);
  auto at = [&e](int x, int y) { return e.pixel(x, y); };
  EXPECT_EQ(at(0, 0), QColor(Qt::gray).rgba());
  EXPECT_EQ(at(1, 0), QColor(Qt::gray).rgba());
  EXPECT_EQ(qAlpha(at(2, 0)), 0);
  EXPECT_EQ(at(3, 0), QColor(Qt::gray).rgba());
  EXPECT_EQ(at(1, 1), QColor(Qt::white).rgba());  // the highlight one pixel right and down
  EXPECT_EQ(at(2, 1), QColor(Qt::white).rgba());
  EXPECT_EQ(qAlpha(at(3, 1)), 0);  // under the bright pixel
  EXPECT_EQ(qAlpha(at(0, 1)), 0);
  EXPECT_EQ(qAlpha(at(0, 2)), 0);
}

TEST(AniIconControl, OurAnimationsPlayWhileTheMouseIsOver) {
  App();
  shell_qt::TAniIcon icon;
  icon.AnimateOnEnter = true;
  icon.SetCenter(true);
  icon.SetAniData(shell_qt::HelpIconAnimation());
  EXPECT_EQ(icon.AniFile().FrameCount(), 19);
  EXPECT_EQ(icon.AniFile().Width, 32);
  EXPECT_EQ(icon.AniFile().Rate(0), 6);
  EXPECT_EQ(icon.CurrentImage().size(), QSize(32, 32));
  // The enter and leave events are sent directly, so the test does not depend on where the real
  // pointer is.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(&icon, &enter);
  EXPECT_TRUE(icon.Animated());
  // The frames are advanced by hand. No event loop runs between these lines, so a timer cannot add
  // ticks of its own.
  for (int t = 0; t < 9; ++t) icon.AniFile().Tick();
  EXPECT_EQ(icon.AniFile().CurrentFrame(), 2);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&icon, &leave);
  EXPECT_FALSE(icon.Animated());
  EXPECT_EQ(icon.AniFile().CurrentFrame(), 0);
  // Only 19 frames exist, so a number beyond them leaves the control at frame 0.
  icon.SetFrame(64);
  EXPECT_EQ(icon.Frame(), 0);
  EXPECT_EQ(shell_qt::TAniIcon::Version(), "1.2.0.1");
  shell_qt::TAniIcon file;
  file.SetAniData(shell_qt::FileMenuAnimation());
  EXPECT_EQ(file.AniFile().FrameCount(), 20);
  EXPECT_EQ(file.CurrentImage().size(), QSize(48, 48));
}

TEST(CaptionButtons, OrderToggleMenuAndEnabledState) {
  App();
  QDialog form;
  form.resize(300, 200);
  // The help button is added before the pin, which gives it order 0, the place nearest the right
  // edge.
  shell_qt::TCaptionButton* help = shell_qt::AddHelpButton(form, 20404);
  auto* pin = new shell_qt::TCaptionButton(&form);
  pin->SeparatorWidth = 4;
  form.show();
  QApplication::processEvents();
  EXPECT_EQ(help->text(), "?");
  EXPECT_EQ(help->toolTip(), "Help for this dialog");
  EXPECT_EQ(help->BtnOrder(), 0);
  EXPECT_EQ(pin->BtnOrder(), 1);
  // This works out at 298 minus the button's width, so the help button ends two pixels inside the
  // 300 wide dialog. The pin's place comes to its own width plus two pixels left of that: the
  // separator of 4 less an overlap of 2.
  EXPECT_EQ(help->x(), 300 - (2 + help->width() - 2) - 2);
  EXPECT_EQ(pin->x(), help->x() - (pin->width() - 2) - 4);
  // Taking order 0 moves the pin to the right end and pushes the help button to its left.
  pin->SetBtnOrder(0);
  EXPECT_LT(help->x(), pin->x());
  pin->SetBtnOrder(7);  // clamped
  EXPECT_EQ(pin->BtnOrder(), 1);
  // Three clicks reach the enabled pin. The first happens without AllowPress and counts only as a
  // click; the second presses it and the third releases it, hence 1, 1 and 3.
  int pressed = 0, released = 0, clicks = 0;
  pin->OnPressed = [&pressed] { ++pressed; };
  pin->OnReleased = [&released] { ++released; };
  pin->OnClick = [&clicks] { ++clicks; };
  QTest::mouseClick(pin, Qt::LeftButton);
  EXPECT_FALSE(pin->Down());  // without AllowPress it never stays down
  pin->AllowPress = true;
  QTest::mouseClick(pin, Qt::LeftButton);
  EXPECT_TRUE(pin->Down());
  QTest::mouseClick(pin, Qt::LeftButton);
  EXPECT_FALSE(pin->Down());
  EXPECT_EQ(pressed, 1);
  EXPECT_EQ(released, 1);
  EXPECT_EQ(clicks, 3);
  pin->setEnabled(false);
  QTest::mouseClick(pin, Qt::LeftButton);
  EXPECT_EQ(clicks, 3);
  QMenu menu;
  menu.addAction("Item");
  help->PopupMenu = &menu;
  // Without a click handler the menu is what answers the click. It is still open when mouseClick
  // returns, so the button must show it without waiting for a choice.
  help->OnClick = nullptr;
  QTest::mouseClick(help, Qt::LeftButton);
  EXPECT_TRUE(menu.isVisible());
  menu.hide();
}

// An installation root and per-user folders in `dir`.
void FreshInstallation(const testsupport::TempDir& dir) {
  // The final 1 replaces values from the environment or an earlier test, so that settings are
  // looked up below this test's own directory.
  setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
  dir.MakeDir("root/dll");
  kx::ResetDirs(dir / "root/tesk");
}

TEST(AssociationsDialog, PagesAndPicture) {
  App();
  testsupport::TempDir dir;
  FreshInstallation(dir);
  {
    // The inner block destroys the dialog before the files are read and before the directories are
    // reset.
    shell_qt::TFteskfileass dialog;
    ASSERT_EQ(dialog.Grid().rowCount(), 13);
    EXPECT_EQ(dialog.Grid().item(8, 0)->text(), ".COF");
    // Nothing is registered in the fresh folders, so the row starts on "none", the last of its
    // three choices.
    EXPECT_EQ(dialog.ChoiceBox(8)->currentText(), "none");
    EXPECT_EQ(dialog.ChoiceBox(8)->count(), 3);  // TESK, ICD, none
    dialog.show();
    QApplication::processEvents();
    EXPECT_TRUE(dialog.findChild<shell_qt::TCaptionButton*>("HelpCaptionButton"));
    EXPECT_TRUE(dialog.grab().save(ScreenFile("file_associations.png")));
    dialog.ShowPage(2);
    EXPECT_TRUE(dialog.grab().save(ScreenFile("file_associations_location.png")));
    dialog.ChoiceBox(0)->setCurrentIndex(0);  // .C to TESK
    // The folder is given without a trailing slash and does not exist yet. Apply creates it, puts
    // desktop.ini inside and stores the path with the slash added.
    dialog.ProjectFolder().setText(QString::fromStdString(dir / "MyProjects"));
    EXPECT_TRUE(dialog.Apply());
  }
  EXPECT_TRUE(plat::FileExists(dir / "MyProjects/desktop.ini"));
  EXPECT_EQ(plat::IniFile(kx::GetSettingsFileName()).ReadString("teskform", "project_dir"), dir / "MyProjects/");
  EXPECT_EQ(plat::IniFile(dir / "config/mimeapps.list").ReadString("Default Applications", "application/x-vix-c"),
            "tesk.desktop;");
  kx::ResetDirs();
}

// The page "Open/Save Places": "TESK Default" and Apply put the projects and
// examples folders on the desktop's places (GTK's bookmarks) beside the
// user's own; reopened, the boxes show the suite's entries again; with
// "Enable" cleared the suite's places leave.
TEST(AssociationsDialog, PlacesBarGoesToTheDesktopsPlaces) {
  App();
  testsupport::TempDir dir;
  dir.MakeDir("root/Examples");
  FreshInstallation(dir);
  plat::Registry::SetFiles(dir / "config/registry.ini", dir / "root/registry.ini");
  // This line stands for the user's own bookmark; it must come through both calls of Apply
  // unchanged and stay first.
  dir.Write("config/gtk-3.0/bookmarks", "file:///home/u/Music\n");
  {
    shell_qt::TFteskfileass dialog;
    dialog.show();
    // The buttons are found by their captions, so renaming either one means changing this line
    // too.
    for (QPushButton* b : dialog.findChildren<QPushButton*>())
      if (b->text() == "Open/Save Places" || b->text() == "TESK Default") QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_TRUE(dialog.PlacesEnabled().isChecked());
    EXPECT_EQ(dialog.PlaceBox(0).currentText(), "PIC C Projects  (C0)");
    EXPECT_TRUE(dialog.grab().save(ScreenFile("file_associations_places.png")));
    EXPECT_TRUE(dialog.Apply());
  }
  // The examples path loses its trailing slash because the bookmark's address is written without
  // one.
  const std::string projects = kx::GetUserDataDir() + "Projects",
                    examples = plat::WithoutTrailingSlash(kx::GetExamplesDir());
  EXPECT_EQ(testsupport::ReadFile(plat::PlacesFile()), "file:///home/u/Music\n" + plat::FileUrl(projects) +
                                                           " VIX Projects\n" + plat::FileUrl(examples) +
                                                           " VIX Examples\n");
  {
    shell_qt::TFteskfileass dialog;
    // The blank after "(C1)" belongs to the expected text.
    EXPECT_EQ(dialog.PlaceBox(1).currentText(), "PIC C Examples  (C1) ");
    // Recent Files fills a box but has no line among the bookmarks compared above.
    EXPECT_EQ(dialog.PlaceBox(2).currentText(), "Recent Files  (W8)");
    dialog.PlacesEnabled().setChecked(false);
    EXPECT_TRUE(dialog.Apply());
  }
  EXPECT_EQ(testsupport::ReadFile(plat::PlacesFile()), "file:///home/u/Music\n");
  plat::Registry::SetFiles(plat::UserConfigHome() + "registry.ini",
                           plat::FolderOf(plat::ExecutablePath()) + "registry.ini");
  kx::ResetDirs();
}

}  // namespace
