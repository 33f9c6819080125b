#pragma once

#include <QFile>
#include <QString>

#include <string>
#include <string_view>

namespace pelorin {

// The one rule between the program's texts and Qt's: texts (file contents,
// captions, messages) are UTF-8. File names are bytes: FromFileName keeps
// each byte that is not part of valid UTF-8 as one of the code points
// U+DC80..U+DCFF, and ToFileName turns those back into their bytes, so a
// name that is not UTF-8 comes back byte for byte (Qt's own decoding would
// make it U+FFFD and open another file). DisplayFileName is for captions
// only: it shows such bytes as U+FFFD.
inline QString FromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
inline std::string ToUtf8(const QString& s) { return s.toUtf8().toStdString(); }
QString FromFileName(std::string_view path);
std::string ToFileName(const QString& path);
inline QString DisplayFileName(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

}  // namespace pelorin
