/*
 * Bridges a drag data object to Qt's MIME interface. Each query enumerates the object's formats
 * anew and maps them to MIME types, and the data itself is rendered only when retrieveData is
 * called.
 */
#include "drag_mime.h"

#include <vector>

namespace shell_qt {

namespace {

std::vector<shell::FORMATETC> OfferedFormats(shell::TGWDragDataObject& object) {
  std::vector<shell::FORMATETC> formats;
  std::shared_ptr<shell::TGWDragEnumFormatEtc> e;
  if (object.EnumFormatEtc(shell::DATADIR_GET, e) != shell::S_OK) return formats;
  shell::FORMATETC f;
  // Takes one format per call until Next reports anything but one fetched item; a failed
  // enumeration gives an empty list.
  uint32_t fetched = 0;
  while (e->Next(1, &f, &fetched) == shell::S_OK && fetched == 1) formats.push_back(f);
  return formats;
}

}  // namespace

DragMimeData::DragMimeData(std::shared_ptr<shell::TGWDragDataObject> object) : object_(std::move(object)) {}

QStringList DragMimeData::formats() const {
  QStringList types;
  for (const shell::FORMATETC& f : OfferedFormats(*object_)) {
    const QString type = QString::fromStdString(shell::ClipboardFormatMimeType(f.cfFormat));
    // Formats without a MIME name are dropped, and several formats sharing one name are listed
    // once.
    if (!type.isEmpty() && !types.contains(type)) types << type;
  }
  return types;
}

bool DragMimeData::hasFormat(const QString& mimeType) const { return formats().contains(mimeType); }

QVariant DragMimeData::retrieveData(const QString& mimeType, QMetaType type) const {
  for (shell::FORMATETC f : OfferedFormats(*object_)) {
    if (QString::fromStdString(shell::ClipboardFormatMimeType(f.cfFormat)) != mimeType) continue;
    shell::STGMEDIUM medium;
    // The first format with this MIME type decides: if rendering it fails, the result is an
    // invalid QVariant and later formats are not tried.
    if (object_->GetData(f, medium) != shell::S_OK) return {};
    const QByteArray bytes(medium.data.data(), qsizetype(medium.data.size()));
    if (type.id() == QMetaType::QString) return QString::fromLatin1(bytes);
    return bytes;
  }
  return QMimeData::retrieveData(mimeType, type);
}

}  // namespace shell_qt
