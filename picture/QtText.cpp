#include "picture/QtText.h"

#include <QStringDecoder>

namespace pelorin {

namespace {

constexpr char16_t kEscapedByteFirst = 0xDC80;  // the byte 0x80
constexpr char16_t kEscapedByteLast = 0xDCFF;   // the byte 0xFF

}  // namespace

QString FromFileName(std::string_view path) {
    // Stateless: a name that ends inside a UTF-8 sequence (a Latin-1 "caf\xe9")
    // is not UTF-8, not a sequence left waiting for bytes that never come.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder(QByteArrayView(path.data(), static_cast<qsizetype>(path.size())));
    if (!decoder.hasError()) return text;
    // A name that is not UTF-8 keeps every byte: ASCII as itself, the rest
    // escaped one by one.
    text.clear();
    for (char c : path) {
        const auto b = static_cast<unsigned char>(c);
        text += b < 0x80 ? QChar(b) : QChar(static_cast<char16_t>(kEscapedByteFirst - 0x80 + b));
    }
    return text;
}

std::string ToFileName(const QString& path) {
    std::string bytes;
    qsizetype runStart = 0;
    auto flushRun = [&](qsizetype end) {
        if (end > runStart) bytes += path.mid(runStart, end - runStart).toUtf8().toStdString();
    };
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t u = path[i].unicode();
        if (u < kEscapedByteFirst || u > kEscapedByteLast) continue;
        flushRun(i);
        bytes += static_cast<char>(u - kEscapedByteFirst + 0x80);
        runStart = i + 1;
    }
    flushRun(path.size());
    return bytes;
}

}  // namespace pelorin
