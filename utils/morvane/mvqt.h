#pragma once
// Texts between the frames' models (8-bit bytes) and the widgets.
#include <QString>

#include <string>

namespace mv {

inline QString Latin1(const std::string& s) { return QString::fromLatin1(s.data(), int(s.size())); }
inline std::string Bytes(const QString& s) { return s.toLatin1().toStdString(); }

}  // namespace mv
