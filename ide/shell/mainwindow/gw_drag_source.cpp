/*
 * Offers a drag's formats and data by passing each request to the shared source, and numbers named
 * formats from a process-wide list. An enumerator adds only a position of its own, so several can
 * walk one source independently. Without a source, data requests are refused and enumeration
 * yields nothing.
 */
#include "gw_drag_source.h"

namespace shell {

namespace {
std::vector<std::string>& Registered() {
  static std::vector<std::string> names;
  return names;
}
constexpr uint16_t kFirstRegistered = 0xC000;
}  // namespace

uint16_t RegisterClipboardFormat(const std::string& name) {
  std::vector<std::string>& names = Registered();
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return uint16_t(kFirstRegistered + i);
  // 0 reports failure; the limit keeps the numbers within 16 bits.
  if (name.empty() || names.size() >= 0x3FFF) return 0;
  names.push_back(name);
  return uint16_t(kFirstRegistered + names.size() - 1);
}

std::string ClipboardFormatMimeType(uint16_t format) {
  if (format == CF_TEXT) return "text/plain";
  // A number below the range becomes SIZE_MAX, which fails the bounds test that follows.
  const size_t i = format >= kFirstRegistered ? size_t(format - kFirstRegistered) : SIZE_MAX;
  return i < Registered().size() ? Registered()[i] : "";
}

HRESULT TGWDragEnumFormatEtc::Next(uint32_t count, FORMATETC* formats, uint32_t* fetched) {
  if (!source_) return S_FALSE;
  uint32_t i = 0;
  // The position persists between calls: with three formats, Next(2) gives two and S_OK, then one
  // and S_FALSE.
  for (; i < count && position_ < source_->GetFormatCount(); ++i, ++position_)
    source_->GetFormatEtc(position_, formats[i]);
  if (fetched) *fetched = i;
  return i == count ? S_OK : S_FALSE;
}

HRESULT TGWDragEnumFormatEtc::Skip(uint32_t count) {
  if (!source_) return S_FALSE;
  const int64_t total = source_->GetFormatCount();
  // Added in 64 bits, since a large count would overflow the 32-bit position.
  const int64_t moved = int64_t(position_) + count;
  if (moved <= total) {
    position_ = int32_t(moved);
    return S_OK;
  }
  position_ = int32_t(total);
  return S_FALSE;
}

HRESULT TGWDragEnumFormatEtc::Reset() {
  position_ = 0;
  return S_OK;
}

HRESULT TGWDragEnumFormatEtc::Clone(std::shared_ptr<TGWDragEnumFormatEtc>& out) {
  out = std::make_shared<TGWDragEnumFormatEtc>(source_, position_);
  return S_OK;
}

HRESULT TGWDragDataObject::GetData(const FORMATETC& format, STGMEDIUM& medium) {
  // Cleared first so that a refused request leaves no earlier data behind.
  medium = STGMEDIUM{};
  return source_ ? source_->GetData(format, medium) : DV_E_FORMATETC;
}

HRESULT TGWDragDataObject::QueryGetData(const FORMATETC& format) {
  return source_ ? source_->QueryGetData(format) : DV_E_FORMATETC;
}

HRESULT TGWDragDataObject::GetCanonicalFormatEtc(const FORMATETC&, FORMATETC& out) {
  out.ptd = nullptr;
  return E_NOTIMPL;
}

HRESULT TGWDragDataObject::EnumFormatEtc(uint32_t direction, std::shared_ptr<TGWDragEnumFormatEtc>& out) {
  out.reset();
  if (direction != DATADIR_GET) return E_NOTIMPL;
  out = std::make_shared<TGWDragEnumFormatEtc>(source_);
  return S_OK;
}

}  // namespace shell
