#pragma once

#include <QPainter>

#include <memory>

namespace pelorin {

// A painter on a PDF or SVG document, which keeps the document in memory and
// writes its tail when the painter ends. ~QPainter ends a painter that is still
// active, and when memory has run out that end throws from a destructor and
// terminates the program. This painter is ended by the caller on the good
// path; when an exception leaves the scope it tries the end once, quietly,
// and a painter that cannot be ended is left undestroyed: a small leak on a
// path reported as out of memory, instead of an abort.
template <class Painter = QPainter>
class DocumentPainter {
public:
    explicit DocumentPainter(QPaintDevice* device) : painter_(std::make_unique<Painter>(device)) {}
    DocumentPainter(const DocumentPainter&) = delete;
    DocumentPainter& operator=(const DocumentPainter&) = delete;
    ~DocumentPainter() {
        if (!painter_ || !painter_->isActive()) return;
        try {
            painter_->end();
        } catch (...) {
            (void)painter_.release();
        }
    }

    Painter* get() const { return painter_.get(); }
    Painter* operator->() const { return painter_.get(); }
    Painter& operator*() const { return *painter_; }

private:
    std::unique_ptr<Painter> painter_;
};

}  // namespace pelorin
