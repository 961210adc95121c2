// The drag data object and its format enumerator over a scripted source.
#include <gtest/gtest.h>

#include "gw_drag_source.h"

using namespace shell;

namespace {

// A source offering `count` formats: CF_TEXT ("hello") first, then
// registered ones; GetData refuses all but the text with its own code.
class Source : public TGWDragAppInterface {
 public:
  explicit Source(int count) : count_(count) {}
  HRESULT QueryGetData(const FORMATETC& f) override { return f.cfFormat == CF_TEXT ? S_OK : kRefused; }
  HRESULT GetData(const FORMATETC& f, STGMEDIUM& m) override {
    if (f.cfFormat != CF_TEXT) return kRefused;
    m.tymed = TYMED_HGLOBAL;
    m.data = "hello";
    return S_OK;
  }
  int32_t GetFormatCount() override { return count_; }
  void GetFormatEtc(int32_t index, FORMATETC& f) override {
    // Clears the whole structure first, since callers pass the same one again and old fields would
    // otherwise remain.
    f = FORMATETC{};
    f.cfFormat = index == 0 ? CF_TEXT : RegisterClipboardFormat("application/x-test-" + std::to_string(index));
    f.dwAspect = DVASPECT_CONTENT;
    f.lindex = -1;
    f.tymed = TYMED_HGLOBAL;
  }
  // Differs from DV_E_FORMATETC, which the data object returns itself, so a test can tell that the
  // source's own code was passed on.
  static constexpr HRESULT kRefused = HRESULT(0x80040069u);

 private:
  int count_;
};

std::shared_ptr<TGWDragEnumFormatEtc> Enumerator(DragSource source) {
  // The data object is gone when this function returns, so the enumerator has to keep the source
  // alive by itself.
  TGWDragDataObject object(std::move(source));
  std::shared_ptr<TGWDragEnumFormatEtc> e;
  EXPECT_EQ(object.EnumFormatEtc(DATADIR_GET, e), S_OK);
  return e;
}

TEST(DragEnumerator, NextHandsOutWhatThereIs) {
  auto e = Enumerator(std::make_shared<Source>(1));
  FORMATETC got[3];
  uint32_t fetched = 99;
  // Asking for three of one format gives S_FALSE although one is delivered; the caller must look
  // at the fetched count, not just the result.
  EXPECT_EQ(e->Next(3, got, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 1u);
  EXPECT_EQ(got[0].cfFormat, CF_TEXT);
  EXPECT_EQ(e->Next(3, got, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 0u);
  EXPECT_EQ(e->Reset(), S_OK);
  EXPECT_EQ(e->Next(1, got, nullptr), S_OK);  // no fetched pointer
}

TEST(DragEnumerator, SkipPastTheEndStopsAtTheCount) {
  auto e = Enumerator(std::make_shared<Source>(2));
  EXPECT_EQ(e->Skip(1), S_OK);
  // From position 1 of 2, skipping five stops at 2 and reports S_FALSE.
  EXPECT_EQ(e->Skip(5), S_FALSE);
  EXPECT_EQ(e->Position(), 2);
  // Added to position 2 in 32 bits, this number would wrap round to 1 and move the enumerator
  // backwards.
  EXPECT_EQ(e->Skip(0xFFFFFFFFu), S_FALSE);
  EXPECT_EQ(e->Position(), 2);
  e->Reset();
  FORMATETC f;
  EXPECT_EQ(e->Next(1, &f, nullptr), S_OK);
  EXPECT_EQ(f.cfFormat, CF_TEXT);
}

TEST(DragEnumerator, CloneKeepsThePositionAndGoesOnAlone) {
  auto e = Enumerator(std::make_shared<Source>(2));
  FORMATETC f;
  e->Next(1, &f, nullptr);
  std::shared_ptr<TGWDragEnumFormatEtc> clone;
  EXPECT_EQ(e->Clone(clone), S_OK);
  EXPECT_EQ(clone->Next(1, &f, nullptr), S_OK);
  // Registering the same name again returns the same number, so the second format can be
  // recognised this way.
  EXPECT_EQ(f.cfFormat, RegisterClipboardFormat("application/x-test-1"));
  EXPECT_EQ(clone->Next(1, &f, nullptr), S_FALSE);
  // The clone started at 1 and ran to the end; the original still stands at 1 and delivers its
  // second format next.
  EXPECT_EQ(e->Position(), 1);
  EXPECT_EQ(e->Next(1, &f, nullptr), S_OK);
}

TEST(DragDataObject, ResultCodes) {
  TGWDragDataObject object(std::make_shared<Source>(2));
  FORMATETC text;
  text.cfFormat = CF_TEXT;
  FORMATETC other;
  other.cfFormat = 0xC123;
  STGMEDIUM m;
  // The medium is filled with leftovers to show that GetData clears it even when the source
  // refuses.
  m.tymed = 7;
  m.data = "old";
  m.pUnkForRelease = &m;
  EXPECT_EQ(object.GetData(other, m), Source::kRefused);
  EXPECT_EQ(m.tymed, 0u);
  EXPECT_EQ(m.data, "");
  EXPECT_EQ(m.pUnkForRelease, nullptr);
  EXPECT_EQ(object.GetData(text, m), S_OK);
  EXPECT_EQ(m.data, "hello");
  EXPECT_EQ(object.QueryGetData(text), S_OK);
  EXPECT_EQ(object.QueryGetData(other), Source::kRefused);
  // Rendering into the caller's medium is refused even for the text that GetData has just
  // delivered.
  EXPECT_EQ(object.GetDataHere(text, m), DV_E_FORMATETC);
  EXPECT_EQ(object.SetData(text, m, false), DV_E_FORMATETC);
  FORMATETC out;
  // The pointer is set beforehand so that the check below proves it is reset although the call
  // fails. The enumerator and the advise pointer are prepared in the same way.
  out.ptd = &out;
  EXPECT_EQ(object.GetCanonicalFormatEtc(text, out), E_NOTIMPL);
  EXPECT_EQ(out.ptd, nullptr);
  std::shared_ptr<TGWDragEnumFormatEtc> e = std::make_shared<TGWDragEnumFormatEtc>(nullptr);
  EXPECT_EQ(object.EnumFormatEtc(DATADIR_SET, e), E_NOTIMPL);
  EXPECT_EQ(e, nullptr);
  EXPECT_EQ(object.DAdvise(), OLE_E_ADVISENOTSUPPORTED);
  EXPECT_EQ(object.DUnadvise(), OLE_E_ADVISENOTSUPPORTED);
  const void* advise = &m;
  EXPECT_EQ(object.EnumDAdvise(advise), OLE_E_ADVISENOTSUPPORTED);
  EXPECT_EQ(advise, nullptr);
}

TEST(DragDataObject, WithoutASource) {
  TGWDragDataObject object(nullptr);
  FORMATETC text;
  text.cfFormat = CF_TEXT;
  STGMEDIUM m;
  EXPECT_EQ(object.GetData(text, m), DV_E_FORMATETC);
  EXPECT_EQ(object.QueryGetData(text), DV_E_FORMATETC);
  std::shared_ptr<TGWDragEnumFormatEtc> e;
  ASSERT_EQ(object.EnumFormatEtc(DATADIR_GET, e), S_OK);
  // With no source the fetched count is left untouched, unlike the enumerator over a real source,
  // which writes 0 at the end.
  uint32_t fetched = 5;
  EXPECT_EQ(e->Next(1, &text, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 5u);  // nothing else happens
  EXPECT_EQ(e->Skip(1), S_FALSE);
}

TEST(DragDataObject, TheSourceLivesAsLongAsItsObjects) {
  auto source = std::make_shared<Source>(1);
  std::weak_ptr<Source> watch = source;
  // Moving the pointer leaves the test with only a weak one, so the source lives solely through
  // the data object and, once that is reset, through the enumerator.
  auto object = std::make_shared<TGWDragDataObject>(std::move(source));
  std::shared_ptr<TGWDragEnumFormatEtc> e;
  object->EnumFormatEtc(DATADIR_GET, e);
  object.reset();
  EXPECT_FALSE(watch.expired());
  e.reset();
  EXPECT_TRUE(watch.expired());
}

TEST(ClipboardFormats, NamesAndMimeTypes) {
  const uint16_t a = RegisterClipboardFormat("application/x-a");
  // Registered formats are numbered from 0xC000 upwards, clear of the predefined ones such as
  // CF_TEXT.
  EXPECT_GE(a, 0xC000);
  EXPECT_EQ(RegisterClipboardFormat("application/x-a"), a);
  EXPECT_EQ(ClipboardFormatMimeType(a), "application/x-a");
  EXPECT_EQ(ClipboardFormatMimeType(CF_TEXT), "text/plain");
  // Numbers that were not registered give an empty name, and an empty name gets the number 0.
  EXPECT_EQ(ClipboardFormatMimeType(2), "");
  EXPECT_EQ(ClipboardFormatMimeType(0xFFFF), "");
  EXPECT_EQ(RegisterClipboardFormat(""), 0);
}

}  // namespace
