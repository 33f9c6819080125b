#pragma once

#include <QFile>
#include <QString>

#include <string>

namespace pelorin {

// The one rule between the program's texts and Qt's: texts (file contents,
// captions, messages) are UTF-8; file names are bytes in the local 8-bit
// encoding, so a name that is not valid UTF-8 still opens.
inline QString FromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
inline std::string ToUtf8(const QString& s) { return s.toUtf8().toStdString(); }
inline QString FromFileName(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }
inline std::string ToFileName(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace pelorin
