/*
 * Turns a QTextDocument into file bytes and back, either as RTF or as the text engine's HTML with
 * its pictures inlined as base64 PNG. Loading compares the start of the bytes with the wanted
 * format before it touches the document. Saving in the own format edits a clone, so the open
 * document keeps its picture names. That path joins paragraph slices before writing, and loading
 * splits long paragraphs after reading, so the two steps belong together.
 */
#include "rudmar_document.h"

#include <sys/stat.h>

#include <QBuffer>
#include <QImage>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QUrl>

#include "platform/safe_file.h"
#include "rtf_document.h"

namespace rudmar {
namespace {

constexpr const char* kOwnFormatMark = "<meta name=\"qrichtext\" content=\"1\"";
constexpr const char* kDataUrlPrefix = "data:image/png;base64,";

QImage ImageOf(const QTextDocument& doc, const QString& name) {
  // A resource may be a decoded image or the still encoded bytes of a picture file. Other types go
  // through QVariant's conversion, which gives a null image when there is none.
  QVariant v = doc.resource(QTextDocument::ImageResource, QUrl(name));
  if (v.typeId() == QMetaType::QImage) return v.value<QImage>();
  if (v.typeId() == QMetaType::QByteArray) return QImage::fromData(v.toByteArray());
  return v.value<QImage>();
}

// The pictures of a document named by their own PNG data, so that the
// text engine's rich text carries them.
void EmbedPictures(QTextDocument& copy, const QTextDocument& original) {
  QTextCursor cursor(&copy);
  for (QTextBlock b = copy.begin(); b.isValid(); b = b.next()) {
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      QTextFragment fragment = it.fragment();
      if (!fragment.charFormat().isImageFormat()) continue;
      QTextImageFormat f = fragment.charFormat().toImageFormat();
      // A picture already named by its data needs no second encoding.
      if (f.name().startsWith(kDataUrlPrefix)) continue;
      QImage image = ImageOf(original, f.name());
      // A picture that cannot be found keeps its old name, and the save goes on.
      if (image.isNull()) continue;
      QByteArray png;
      QBuffer buffer(&png);
      buffer.open(QIODevice::WriteOnly);
      image.save(&buffer, "PNG");
      f.setName(kDataUrlPrefix + QString::fromLatin1(png.toBase64()));
      cursor.setPosition(fragment.position());
      // setCharFormat works on the selection, so the cursor has to span the fragment's whole
      // length.
      cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
      cursor.setCharFormat(f);
    }
  }
}

// Pictures named by their data are put among the document's resources.
void LoadEmbeddedPictures(QTextDocument& doc, const QString& html) {
  static const QRegularExpression source("src=\"(data:image/png;base64,[A-Za-z0-9+/=]*)\"");
  for (auto m = source.globalMatch(html); m.hasNext();) {
    QString name = m.next().captured(1);
    QImage image = QImage::fromData(QByteArray::fromBase64(name.mid(int(strlen(kDataUrlPrefix))).toLatin1()), "PNG");
    // The key is the complete data URL, the same string as in the src attribute, so the engine
    // finds the picture under the name the HTML uses.
    if (!image.isNull()) doc.addResource(QTextDocument::ImageResource, QUrl(name), image);
  }
}

bool ReadOnly(const std::string& path) {
  struct stat st;
  // A path that does not exist is not read-only, so a new file can be saved. Mode 0444 has no
  // write bit and gives true; 0644 gives false.
  return stat(path.c_str(), &st) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

std::string OwnFormatBytes(const QTextDocument& doc) {
  std::unique_ptr<QTextDocument> copy(doc.clone());
  EmbedPictures(*copy, doc);
  rtf::JoinParagraphSlices(*copy);
  return copy->toHtml().toStdString();
}

bool IsOwnFormat(const std::string& bytes) {
  // The mark has to lie completely within the first 1024 bytes; a shorter file is searched whole.
  return bytes.substr(0, 1024).find(kOwnFormatMark) != std::string::npos;
}

bool LoadDocument(const std::string& path, DocumentFormat format, QTextDocument& doc, std::string& error,
                  std::vector<std::string>& problems) {
  std::string bytes;
  if (!plat::ReadWholeFile(path, bytes, error)) return false;
  const std::string name = DocumentTitle(path);
  if (format == DocumentFormat::Rvf) {
    if (!IsOwnFormat(bytes)) {
      error = name + " is not a document of the editor's own format";
      return false;
    }
    QString html = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    // clear() drops the document's resources too, so the pictures can be added only after it. They
    // are in place before setHtml brings in the text that refers to them.
    doc.clear();
    LoadEmbeddedPictures(doc, html);
    doc.setHtml(html);
    rtf::SplitLongParagraphs(doc);
    return true;
  }
  // compare stops at the end of a shorter string, so an empty file is refused here as well.
  if (bytes.compare(0, 5, "{\\rtf") != 0) {
    error = name + " is not an RTF document";
    return false;
  }
  if (!rtf::ReadRtf(bytes, doc, problems)) {
    error = name + " could not be read";
    return false;
  }
  return true;
}

bool SaveDocument(const std::string& path, DocumentFormat format, const QTextDocument& doc, std::string& error) {
  if (ReadOnly(path)) {
    error = "Cannot save " + DocumentTitle(path) + ": the file is read-only";
    return false;
  }
  std::string bytes = format == DocumentFormat::Rvf ? OwnFormatBytes(doc) : rtf::WriteRtf(doc);
  return plat::WriteFileAtomically(path, bytes, error);
}

}  // namespace rudmar
