#pragma once
// The data object a drag hands to other windows and programs, and its
// format enumerator. Neither holds data: both ask the drag's data source,
// which says which formats it offers and renders them. Results are the
// platform's 32-bit result codes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace shell {

using HRESULT = int32_t;
constexpr HRESULT S_OK = 0, S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = HRESULT(0x80004001u), DV_E_FORMATETC = HRESULT(0x80040064u),
                  OLE_E_ADVISENOTSUPPORTED = HRESULT(0x80040003u), DRAGDROP_S_USEDEFAULTCURSORS = 0x00040102;
constexpr uint32_t DATADIR_GET = 1, DATADIR_SET = 2;
constexpr uint16_t CF_TEXT = 1;
constexpr uint32_t DVASPECT_CONTENT = 1, TYMED_HGLOBAL = 1;

// A named clipboard format: the same name gives the same number (0xC000 on).
uint16_t RegisterClipboardFormat(const std::string& name);
// The MIME type a format travels as: CF_TEXT "text/plain", a registered
// format its name; empty for others.
std::string ClipboardFormatMimeType(uint16_t format);

struct FORMATETC {
  uint16_t cfFormat = 0;
  const void* ptd = nullptr;  // target device
  uint32_t dwAspect = 0;
  int32_t lindex = 0;
  uint32_t tymed = 0;
};

// The rendered data: its storage kind, the bytes (the memory handle's
// contents) and the release object.
struct STGMEDIUM {
  uint32_t tymed = 0;
  std::string data;
  const void* pUnkForRelease = nullptr;
};

// The drag's data source (the source editor).
class TGWDragAppInterface {
 public:
  virtual ~TGWDragAppInterface() = default;
  virtual HRESULT QueryContinueDrag() { return S_OK; }
  virtual HRESULT GiveFeedback() { return DRAGDROP_S_USEDEFAULTCURSORS; }
  virtual HRESULT QueryGetData(const FORMATETC& format) = 0;
  virtual HRESULT GetData(const FORMATETC& format, STGMEDIUM& medium) = 0;
  virtual int32_t GetFormatCount() = 0;
  virtual void GetFormatEtc(int32_t index, FORMATETC& format) = 0;
};
using DragSource = std::shared_ptr<TGWDragAppInterface>;

class TGWDragEnumFormatEtc {
 public:
  explicit TGWDragEnumFormatEtc(DragSource source, int32_t position = 0)
      : position_(position), source_(std::move(source)) {}
  // Hands out up to `count` formats into `formats`; `fetched` (when given)
  // receives how many. S_OK when all were handed out.
  HRESULT Next(uint32_t count, FORMATETC* formats, uint32_t* fetched);
  HRESULT Skip(uint32_t count);
  HRESULT Reset();
  HRESULT Clone(std::shared_ptr<TGWDragEnumFormatEtc>& out);
  int32_t Position() const { return position_; }

 private:
  int32_t position_;
  DragSource source_;
};

class TGWDragDataObject {
 public:
  explicit TGWDragDataObject(DragSource source) : source_(std::move(source)) {}
  virtual ~TGWDragDataObject() = default;
  HRESULT GetData(const FORMATETC& format, STGMEDIUM& medium);
  HRESULT GetDataHere(const FORMATETC&, STGMEDIUM&) { return DV_E_FORMATETC; }
  HRESULT QueryGetData(const FORMATETC& format);
  HRESULT GetCanonicalFormatEtc(const FORMATETC& in, FORMATETC& out);
  HRESULT SetData(const FORMATETC&, const STGMEDIUM&, bool) { return DV_E_FORMATETC; }
  HRESULT EnumFormatEtc(uint32_t direction, std::shared_ptr<TGWDragEnumFormatEtc>& out);
  HRESULT DAdvise() { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT DUnadvise() { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT EnumDAdvise(const void*& out) {
    out = nullptr;
    return OLE_E_ADVISENOTSUPPORTED;
  }

 private:
  DragSource source_;
};

}  // namespace shell
