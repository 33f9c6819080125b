#pragma once

#include <QImage>
#include <QSize>

#include <new>

namespace pelorin {

// QImage answers a failed allocation with a null image, not an exception:
// painting on it draws nothing and its pixels are a null pointer, so a
// picture would be saved blank or written through nullptr. Every image
// that holds our pixels is made here, and running out of memory becomes
// the same std::bad_alloc the handler boundaries report.
inline QImage NewImage(QSize size, QImage::Format format) {
    QImage image(size, format);
    if (image.isNull() && size.width() > 0 && size.height() > 0) throw std::bad_alloc();
    return image;
}

inline QImage NewImage(int width, int height, QImage::Format format) {
    return NewImage(QSize(width, height), format);
}

}  // namespace pelorin
