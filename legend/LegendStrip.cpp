/*
 * Draws the legend strip, either as coloured boxes for the classes or as grey bars for a
 * continuous scale, and builds the texts for both. ShowLegend makes all its labels before placing
 * any, because the widest one fixes where the boxes and the next column stand. ShowContLegend
 * paints the bar in narrow steps and then outlines it. Program state is read here and not changed.
 */
#include "legend/LegendStrip.h"

#include "legend/LegendFile.h"
#include "core/Text.h"
#include "core/NumberText.h"

#include <algorithm>

namespace pelorin {

namespace {

constexpr int kClassesPerColumn = 5;
constexpr int kBarLeft = 30;
// The fixed heights 80 and 105 in ShowContLegend are the first bar's 20 and 45 plus this distance,
// so they must change together with it.
constexpr int kSecondBarDown = 60;
constexpr int kGreySteps = 255;  // steps 0..255

// Leading and trailing blanks and control characters removed.
std::string_view Trimmed(std::string_view text) {
    // The text kept is [b, e); a text of blanks alone gives an empty view. The result points into
    // the caller's text and must not outlive it.
    std::size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= 32) ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= 32) --e;
    return text.substr(b, e - b);
}

}  // namespace

std::string ClassBoundText(double v) {
    std::string t = FiveDecimals(v);
    // The text is cut, not rounded: 0.66667 becomes "0.666". The 4 covers the point and three
    // decimals.
    const std::size_t dot = t.find('.');
    if (dot != std::string::npos && t.size() > dot + 4) t.resize(dot + 4);
    return t;
}

std::string GreyBoundText(std::string_view paddedText) {
    std::string t = RemoveBlanks(paddedText);
    // A minus sign counts as a character before the point: "12.34567" becomes "12.34" and
    // "-0.12345" becomes "-0.12", but "0.12345" stays whole.
    const std::size_t dot = t.find('.');
    // A power-of-ten text keeps its exponent.
    if (dot != std::string::npos && dot >= 2 && t.size() > dot + 3 && t.find('E') == std::string::npos)
        t.resize(dot + 3);
    return t;
}

GreyRangeTexts GreyRangeLabels(const ProgramState& state) {
    GreyRangeTexts t{DataValueText(state.MinValue), DataValueText(state.MaxValue), DataValueText(state.MinValue2),
                     DataValueText(state.MaxValue2)};
    // Range ends that the scan widened from an all-zero or all-one data set.
    if (state.MaxValue == state.DeltValue) t.t2 = "0";
    // The comparisons are exact. With DeltValue 0.5, a maximum of 1.5 is shown as "1" and one of
    // 0.5 as "0"; an end that differs even slightly keeps its own number.
    if (1 + state.DeltValue == state.MaxValue) t.t2 = "1";
    if (-state.DeltValue == state.MinValue) t.t1 = "0";
    if (state.MaxValue2 == state.DeltValue2) t.t6 = "0";
    if (1 + state.DeltValue2 == state.MaxValue2) t.t6 = "1";
    if (-state.DeltValue2 == state.MinValue2) t.t5 = "0";
    // Shortening comes after the replacements; "0" and "1" have no point and pass through
    // unchanged.
    t.t1 = GreyBoundText(t.t1);
    t.t2 = GreyBoundText(t.t2);
    t.t5 = GreyBoundText(t.t5);
    t.t6 = GreyBoundText(t.t6);
    return t;
}

// A label text wins over the bounds, and one made of blanks counts as none. `noLegend` must be the
// count shown, since it decides which class has the last upper bound.
std::string ClassLabel(const ProgramState& state, int i, int noLegend) {
    const ColorRec& rec = state.Legend[static_cast<std::size_t>(i)];
    const std::string_view text = Trimmed(rec.LegTxt);
    if (!text.empty()) return std::string(text);
    // Bounds equal to -DeltValue and DeltValue at the ends of the legend stand
    // for the zero that the scan widened.
    const std::string lower = (i == 1 && rec.Low == -state.DeltValue) ? "0" : ClassBoundText(rec.Low);
    const std::string upper = (i == noLegend && rec.High == state.DeltValue) ? "0" : ClassBoundText(rec.High);
    return lower + " - " + upper;
}

// "run1.dat" with units "mm" gives "run1.leg   UNITS: mm".
std::string ClassLegendTitle(const ProgramState& state) {
    return Shorten80(DropLastChars(state.DataFileName1, 3) + "leg   UNITS: " + state.Eenheden1);
}

// Four characters go here, the point included: "run1.dat" gives "run1 (legend)   UNITS: mm".
std::string GreyLegendTitle(const std::string& dataFile, const std::string& units) {
    return Shorten80(DropLastChars(dataFile, 4) + " (legend)   UNITS: " + units);
}

void ShowLegend(Canvas& image3, const ProgramState& state, int noLegend) {
    // The clamp keeps the loops inside the label array; a count of 0 draws just the title.
    const int n = std::clamp(noLegend, 0, MaxLegend);

    std::string labels[MaxLegend + 1];
    int maxWidth = 0;
    for (int i = 1; i <= n; ++i) {
        labels[i] = ClassLabel(state, i, n);
        maxWidth = std::max(maxWidth, image3.textWidth(labels[i]));
    }
    // The 45 is a gap of 5, a box of 20 and 20 free pixels before the next column. With labels up
    // to 60 wide, the columns stand 105 apart.
    const int pitch = maxWidth + 45;

    image3.setPenColor(clBlack);
    image3.setBrushColor(clWhite);
    image3.textOut(0, 0, ClassLegendTitle(state));

    for (int i = 1; i <= n; ++i) {
        // Class 7 gives column 1 and row 1, so its label stands at y = 40 in the second column.
        const int column = (i - 1) / kClassesPerColumn;
        const int row = (i - 1) % kClassesPerColumn;
        const int x = 30 + column * pitch;
        const int y = 20 + 20 * row;
        image3.setPenColor(clBlack);
        // The box before this one left its class colour in the brush, so white is set again before
        // the text.
        image3.setBrushColor(clWhite);
        image3.textOut(x, y, labels[i]);
        image3.setBrushColor(state.Legend[static_cast<std::size_t>(i)].Kleur);
        image3.rectangle(x + maxWidth + 5, y, x + maxWidth + 25, y + 15);
    }
}

void ShowContLegend(Canvas& image3, const ProgramState& state, bool twoGraphs) {
    // Pixels per grey step, with 30 pixels kept free on both sides: a strip 570 wide gives 2.
    const double r = (image3.width() - 60) / 255.0;

    image3.setPenColor(clBlack);
    image3.setBrushColor(clWhite);
    image3.textOut(0, 0, GreyLegendTitle(state.DataFileName1, state.Eenheden1));
    if (twoGraphs) image3.textOut(0, kSecondBarDown, GreyLegendTitle(state.DataFileName2, state.Eenheden2));

    const GreyRangeTexts texts = GreyRangeLabels(state);
    const std::string& t1 = texts.t1;
    const std::string& t2 = texts.t2;
    const std::string& t5 = texts.t5;
    const std::string& t6 = texts.t6;

    const int stepWidth = RoundToInt(r);
    for (int i = 0; i <= kGreySteps; ++i) {
        const int x = RoundToInt(i * r) + kBarLeft;
        // The scale falls from 255 units at the low end to 0, black, at the high end.
        const Color grey = (kGreySteps - i) * GreyUnit;
        if (i == 0 || i == kGreySteps) {
            image3.setPenColor(clBlack);
            image3.setBrushColor(clWhite);
            const std::string& label1 = i == 0 ? t1 : t2;
            const std::string& label2 = i == 0 ? t5 : t6;
            // Both labels sit left of their end by four pixels per character
            // of data set 1's label.
            const int offset = 4 * CharCount(label1);
            if (twoGraphs) image3.textOut(x - offset, 105, label2);
            image3.textOut(x - offset, 45, label1);
        }
        image3.setPenColor(grey);
        image3.setBrushColor(grey);
        if (twoGraphs) image3.rectangle(x, 80, x + stepWidth, 95);
        image3.rectangle(x, 20, x + stepWidth, 35);
    }

    // The same x as the loop's last step. The outline is drawn after the steps so that they do not
    // paint over it.
    const int xe = RoundToInt(kGreySteps * r) + kBarLeft;
    image3.setPenColor(clBlack);
    for (int bar = 0; bar < (twoGraphs ? 2 : 1); ++bar) {
        const int top = 20 + bar * kSecondBarDown;
        image3.moveTo(kBarLeft, top);
        image3.lineTo(xe, top);
        image3.lineTo(xe, top + 15);
        image3.lineTo(kBarLeft, top + 15);
        image3.lineTo(kBarLeft, top);
        // Going down the left side again and past the corner adds a tick of five pixels below the
        // bar; the right end gets its own below.
        image3.lineTo(kBarLeft, top + 20);
        image3.moveTo(xe, top);
        image3.lineTo(xe, top + 20);
    }
}

}  // namespace pelorin
