#pragma once

#include <QByteArray>

namespace pelorin {

// A PDF as Qt's writer made it (one cross-reference table, each object's
// offset listed there), with every Flate-compressed 8-bit RGB image of at
// most 256 colours written again as an indexed image: a palette of its
// colours (ascending), 1, 2, 4 or 8 bits per pixel, Flate-compressed. The
// pixels' colours are unchanged. Other objects are copied byte for byte;
// their offsets, the table and `startxref` follow the shorter streams. A
// document that is not laid out as expected is returned as it is.
QByteArray IndexedPdfImages(const QByteArray& pdf);

}  // namespace pelorin
