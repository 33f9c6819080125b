#include "picture/CanvasRecord.h"

#include <algorithm>

namespace pelorin {

void CanvasRecord::rectangle(int x1, int y1, int x2, int y2, Color pen, Color brush) {
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    if (x1 == x2 || y1 == y2) return;
    if (pen == brush) {
        if (x1 <= 0 && y1 <= 0 && x2 >= width_ && y2 >= height_) {
            ops_.clear();
            hidden_.clear();
            hiddenCount_ = 0;
            fillAt_.clear();
        } else if (!cellArea_.isEmpty() && x1 >= cellArea_.left() && y1 >= cellArea_.top() &&
                   x2 <= cellArea_.right() + 1 && y2 <= cellArea_.bottom() + 1) {
            return;
        }
        const auto key = std::make_tuple(x1, y1, x2, y2);
        if (const auto it = fillAt_.find(key); it != fillAt_.end() && !hidden_[it->second]) {
            hidden_[it->second] = true;
            ++hiddenCount_;
        }
        fillAt_[key] = ops_.size();
    }
    add({pen == brush ? DrawOp::Fill : DrawOp::Box, x1, y1, x2, y2, pen, brush, {}});
}

void CanvasRecord::line(int x1, int y1, int x2, int y2, Color pen) {
    if (x1 == x2 && y1 == y2) return;
    add({DrawOp::Line, x1, y1, x2, y2, pen, pen, {}});
}

void CanvasRecord::point(int x, int y, Color pen) { add({DrawOp::Point, x, y, x + 1, y + 1, pen, pen, {}}); }

void CanvasRecord::text(int x, int y, std::string_view utf8, Color brush) {
    add({DrawOp::Text, x, y, x, y, clBlack, brush, std::string(utf8)});
}

void CanvasRecord::add(DrawOp op) {
    ops_.push_back(std::move(op));
    hidden_.push_back(false);
    if (hiddenCount_ > 4096 && hiddenCount_ > ops_.size() / 2) compact();
}

void CanvasRecord::compact() {
    std::vector<DrawOp> kept;
    kept.reserve(ops_.size() - hiddenCount_);
    fillAt_.clear();
    for (std::size_t i = 0; i < ops_.size(); ++i) {
        if (hidden_[i]) continue;
        if (ops_[i].kind == DrawOp::Fill)
            fillAt_[std::make_tuple(ops_[i].x1, ops_[i].y1, ops_[i].x2, ops_[i].y2)] = kept.size();
        kept.push_back(std::move(ops_[i]));
    }
    ops_ = std::move(kept);
    hidden_.assign(ops_.size(), false);
    hiddenCount_ = 0;
}

std::vector<DrawOp> CanvasRecord::ops() const {
    std::vector<DrawOp> shown;
    shown.reserve(ops_.size() - hiddenCount_);
    for (std::size_t i = 0; i < ops_.size(); ++i)
        if (!hidden_[i]) shown.push_back(ops_[i]);
    return shown;
}

}  // namespace pelorin
