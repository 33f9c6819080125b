/*
 * Turns a canvas's drawing calls into a list of operations that can be replayed, dropping those
 * that later calls paint over. Each call is tested against the canvas bounds, then replaceAt hides
 * what it covers and add appends it. Hidden entries are only flagged at first, because latestAt_
 * and textsAt_ hold indices into ops_; compact removes them later and rebuilds both maps. hidden_
 * runs parallel to ops_ and must keep its length.
 */
#include "picture/CanvasRecord.h"

#include <algorithm>

namespace pelorin {

CanvasRecord::Place CanvasRecord::PlaceOf(const DrawOp& op) { return {op.kind, op.x1, op.y1, op.x2, op.y2}; }

void CanvasRecord::replaceAt(const DrawOp& op) {
    const auto hide = [this](std::size_t i) {
        // Counting an entry twice would make hiddenCount_ too large for the subtractions that size
        // the reserves.
        if (hidden_[i]) return;
        hidden_[i] = true;
        ++hiddenCount_;
    };
    if (op.kind == DrawOp::Text) {
        // A text's box from the same corner covers the earlier boxes that
        // are no wider and no taller; the wider ones still show beside it.
        std::vector<std::size_t>& texts = textsAt_[{op.x1, op.y1}];
        std::erase_if(texts, [&](std::size_t i) {
            const bool covered = ops_[i].x2 <= op.x2 && ops_[i].y2 <= op.y2;
            if (covered) hide(i);
            return covered;
        });
        // The index the operation is about to get, so add must follow replaceAt with nothing
        // appended in between.
        texts.push_back(ops_.size());
        return;
    }
    const Place key = PlaceOf(op);
    if (const auto it = latestAt_.find(key); it != latestAt_.end()) hide(it->second);
    latestAt_[key] = ops_.size();
}

void CanvasRecord::rectangle(int x1, int y1, int x2, int y2, Color pen, Color brush) {
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    if (x1 == x2 || y1 == y2) return;
    if (outside(x1, y1, x2, y2)) return;
    DrawOp op{pen == brush ? DrawOp::Fill : DrawOp::Box, x1, y1, x2, y2, pen, brush, {}};
    if (pen == brush) {
        // Tested before the cell area, so a full fill still clears the record when the cells span
        // the whole canvas.
        if (x1 <= 0 && y1 <= 0 && x2 >= width_ && y2 >= height_) {
            ops_.clear();
            hidden_.clear();
            hiddenCount_ = 0;
            latestAt_.clear();
            textsAt_.clear();
        } else if (!cellArea_.isEmpty() && x1 >= cellArea_.left() && y1 >= cellArea_.top() &&
                   x2 <= cellArea_.right() + 1 && y2 <= cellArea_.bottom() + 1) {
            return;
        }
        replaceAt(op);
    }
    add(std::move(op));
}

void CanvasRecord::line(int x1, int y1, int x2, int y2, Color pen) {
    if (x1 == x2 && y1 == y2) return;
    // The added 1 gives a vertical or horizontal line a box with area: at x = 0 it spans 0 to 1,
    // where 0 to 0 would count as outside.
    if (outside(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) + 1, std::max(y1, y2) + 1)) return;
    DrawOp op{DrawOp::Line, x1, y1, x2, y2, pen, pen, {}};
    replaceAt(op);
    add(std::move(op));
}

void CanvasRecord::point(int x, int y, Color pen) {
    if (outside(x, y, x + 1, y + 1)) return;
    add({DrawOp::Point, x, y, x + 1, y + 1, pen, pen, {}});
}

void CanvasRecord::text(int x, int y, std::string_view utf8, Color brush, int width, int height) {
    if (outside(x, y, x + std::max(width, 1), y + std::max(height, 1))) return;
    DrawOp op{DrawOp::Text, x, y, x + width, y + height, clBlack, brush, std::string(utf8)};
    replaceAt(op);
    add(std::move(op));
}

void CanvasRecord::add(DrawOp op) {
    ops_.push_back(std::move(op));
    hidden_.push_back(false);
    // Waiting for half the entries spreads the cost of compacting: with 10,000 operations it runs
    // at 5,001 hidden.
    if (hiddenCount_ > 4096 && hiddenCount_ > ops_.size() / 2) compact();
}

void CanvasRecord::compact() {
    std::vector<DrawOp> kept;
    kept.reserve(ops_.size() - hiddenCount_);
    latestAt_.clear();
    textsAt_.clear();
    for (std::size_t i = 0; i < ops_.size(); ++i) {
        if (hidden_[i]) continue;
        // kept.size() is the entry's new index, so it is read before the push.
        if (ops_[i].kind == DrawOp::Text)
            textsAt_[{ops_[i].x1, ops_[i].y1}].push_back(kept.size());
        else if (ops_[i].kind == DrawOp::Fill || ops_[i].kind == DrawOp::Line)
            latestAt_[PlaceOf(ops_[i])] = kept.size();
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
