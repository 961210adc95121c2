// The IDE's small controls and tool windows offscreen: the drag data's MIME
// adapter, the numeric edit, the part combo box, the toolbar and file
// association dialogs (pictures in build/screens/tesk).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>

#include "drag_mime.h"
#include "window_fixture.h"

namespace {

using shelltest::App;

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
    m.data = "caf\xe9";
    return shell::S_OK;
  }
  int32_t GetFormatCount() override { return 2; }
  void GetFormatEtc(int32_t index, shell::FORMATETC& f) override {
    f.cfFormat = index ? shell::RegisterClipboardFormat("application/x-tesk-private") : shell::CF_TEXT;
  }
};

TEST(DragMime, OffersTheSourcesFormats) {
  App();
  shell_qt::DragMimeData mime(std::make_shared<shell::TGWDragDataObject>(std::make_shared<TextSource>()));
  EXPECT_EQ(mime.formats(), (QStringList{"text/plain", "application/x-tesk-private"}));
  EXPECT_TRUE(mime.hasText());
  EXPECT_EQ(mime.text(), QString::fromUtf8("caf\xc3\xa9"));
  EXPECT_TRUE(mime.data("application/x-tesk-private").isEmpty());
  EXPECT_FALSE(mime.hasFormat("text/html"));
}

}  // namespace
