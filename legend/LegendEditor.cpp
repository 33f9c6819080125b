#include "legend/LegendEditor.h"

#include "core/Text.h"
#include "core/NumberText.h"
#include "core/PelorinError.h"

#include <algorithm>
#include <cstdlib>

namespace pelorin {

namespace {

// 10^-10 .. 10^10 as correctly rounded literals, not as computed powers.
constexpr double kPow10[21] = {1e-10, 1e-9, 1e-8, 1e-7, 1e-6, 1e-5, 1e-4, 1e-3, 1e-2, 1e-1, 1e0,
                               1e1,   1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10};

}  // namespace

LegendEditorModel::LegendEditorModel() = default;

bool LegendEditorModel::setCount(int n) {
    const int clamped = std::clamp(n, kMinCount, MaxLegend);
    if (clamped == count_) return false;
    count_ = clamped;
    return true;
}

std::vector<std::string> LegendEditorModel::BoundTexts(double min, double max, int n) {
    std::vector<std::string> t(static_cast<std::size_t>(MaxLegend) + 2, "0");  // T[1..15]
    const auto at = [&t](int k) -> std::string& { return t[static_cast<std::size_t>(k)]; };

    if (max == min) {
        // An empty range (every value the same, or all zeros) has no step:
        // every bound is the one value, so each class shows it and the data
        // take the first class's colour.
        for (int k = 1; k <= n + 1; ++k) at(k) = FiveDecimals(min);
        return t;
    }

    const double valueStep = (max - min) / n;
    // The largest power of ten below the step, then the largest multiple of a
    // fifth of it (up to 45 fifths) below the step: a round step.
    double boundStep = valueStep;
    for (double p : kPow10)
        if (p < valueStep) boundStep = p;
    double belowMin = boundStep / 5;
    for (int m = 1; m <= 45; ++m)
        if (m * belowMin < valueStep) boundStep = m * belowMin;
    // Inner bounds are multiples of the step, starting after the one nearest
    // to the minimum; the outer bounds are the range's own ends.
    belowMin = RoundHalfEven(min / boundStep) * boundStep;
    for (int k = 2; k <= n + 1; ++k) at(k) = FiveDecimals((k - 1) * boundStep + belowMin);
    at(1) = FiveDecimals(min);
    at(n + 1) = FiveDecimals(max);
    return t;
}

void LegendEditorModel::recompute(const ProgramState& state) {
    groupCaption_ = " Legend properties (Units: " + state.Eenheden1 + ")";
    const std::vector<std::string> t = BoundTexts(state.MinValue, state.MaxValue, count_);
    for (int k = 1; k <= MaxLegend; ++k) {
        setEditText(k, t[idx(k)]);
        label_[idx(k)] = t[idx(k + 1)];
    }
    shownRows_ = count_;
    assignColors();
}

std::array<Color, 16> LegendEditorModel::Rood() {
    std::array<Color, 16> rood{};
    for (int j = 0; j < 16; ++j) rood[static_cast<std::size_t>(j)] = 0x0000FF + j * 0x111100;
    return rood;
}

std::array<Color, MaxLegend + 1> LegendEditorModel::RampColors(int n) {
    n = std::clamp(n, kMinCount, MaxLegend);
    std::array<Color, MaxLegend + 1> kleur{};
    kleur[static_cast<std::size_t>(n)] = 0x0000FF;
    kleur[1] = 0xFFFFFF;
    const std::array<Color, 16> rood = Rood();
    const int stepSize = 0xFFFF00 / (n - 1);
    for (int i = 1; i <= n - 1; ++i) {
        const int target = 0xFFFFFF - (i - 1) * stepSize;
        // Nearest ramp entry; on a tie the lower index (the redder one) stays.
        int best = 0xFFFFFF;
        for (Color entry : rood) {
            const int diff = std::abs(entry - target);
            if (diff < best) {
                best = diff;
                kleur[static_cast<std::size_t>(i)] = entry;
            }
        }
    }
    return kleur;
}

void LegendEditorModel::assignColors() {
    if (colorMode_ == kAutomaticMode) kleur_ = RampColors(count_);
}

void LegendEditorModel::setColorMode(int index) {
    colorMode_ = index == kPaletteMode ? kPaletteMode : kAutomaticMode;
    assignColors();
}

void LegendEditorModel::setEditText(int k, std::string text) {
    if (k < 1 || k > MaxLegend) return;
    edit_[idx(k)] = std::move(text);
    if (propagatesOnChange(k)) editLegend(k);
}

void LegendEditorModel::editChanged(int k, std::string text) { setEditText(k, std::move(text)); }

void LegendEditorModel::editExit(int k) {
    if (propagatesOnExit(k)) editLegend(k);
}

void LegendEditorModel::editLegend(int k) {
    if (k < 2 || k > MaxLegend) return;
    const std::string& text = edit_[idx(k)];
    // The upper bound above takes the lower bound exactly as typed, but only
    // a whole valid number.
    if (ParseDecimalText(text)) label_[idx(k - 1)] = text;
}

void LegendEditorModel::setColor(int k, Color c) {
    if (!canPickColor() || k < 1 || k > MaxLegend) return;
    kleur_[idx(k)] = c;
}

void LegendEditorModel::clearLabelTexts() {
    for (std::string& text : legExtraTxt_) text.clear();
}

void LegendEditorModel::importLegend(const std::string& path, const ProgramState& state) {
    // Each line takes effect as it is read: a file that fails part-way leaves
    // the count and the lines before the fault, in the colour mode as it was.
    ReadLegendForImport(
        path, [&](int count) {
            if (setCount(count)) recompute(state);
        },
        [&](const ImportedClass& line) {
            const int k = line.number;
            setEditText(k, FiveDecimals(line.low));
            label_[idx(k)] = FiveDecimals(line.high);
            kleur_[idx(k)] = line.colour;
            legExtraTxt_[idx(k)] = line.label;
        });
    // Palette mode keeps the imported colours.
    setColorMode(kPaletteMode);
}

std::vector<LegendRow> LegendEditorModel::rows() const {
    std::vector<LegendRow> rows;
    rows.reserve(static_cast<std::size_t>(count_));
    for (int k = 1; k <= count_; ++k)
        rows.push_back(LegendRow{edit_[idx(k)], label_[idx(k)], kleur_[idx(k)], legExtraTxt_[idx(k)]});
    return rows;
}

void LegendEditorModel::ready(const ProgramState& state) const {
    const std::string& data1 = state.DataFileName1;
    // The legend file takes the place of the data file's last three
    // characters; a shorter name leaves nothing to replace.
    if (CharCount(data1) < 3)
        throw PelorinError("Data file name too short to name its legend file after it", data1, 0,
                           PelorinError::Kind::Refused);
    const std::string path = LegendPath(data1);
    // A data file whose name ends in "leg" would be overwritten by its legend.
    if (DataFileReplacedBy(path, state))
        throw PelorinError("The legend file would overwrite a data file", path, 0, PelorinError::Kind::Refused);
    WriteLegend(path, count_, rows());
}

}  // namespace pelorin
