#pragma once

#include "legend/LegendFile.h"
#include "core/ProgramState.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace pelorin {

// The legend editor without its widgets: the rows' texts, the class colours,
// the label texts of the last import, the class count and the colour mode,
// with every rule of the window. The window only shows this model and passes
// the user's actions to it; all state persists between openings.
//
// Rows are 1-based (1..MaxLegend). Row k shows edit k (the lower bound, as
// typed), label k (the upper bound) and square k (Kleur[k]).
class LegendEditorModel {
public:
    static constexpr int kMinCount = 2;
    static constexpr int kPaletteMode = 0;    // colours picked per square
    static constexpr int kAutomaticMode = 1;  // white-to-red ramp

    LegendEditorModel();

    // The class count n (the spin edit), kept within 2..MaxLegend. Returns
    // true when the value changed; the caller then recomputes.
    bool setCount(int n);
    int count() const { return count_; }

    // Bounds from the value range, the group box caption, rows 1..n shown,
    // then colours: run at every opening and on every change of the count.
    void recompute(const ProgramState& state);

    // 0 palette, 1 automatic. Choosing automatic replaces every colour by the
    // ramp; choosing palette keeps the colours as they stand.
    void setColorMode(int index);
    int colorMode() const { return colorMode_; }
    bool goEnabled() const { return colorMode_ == kPaletteMode; }

    // Assigns the colours of the current mode ("Go"): the ramp in automatic
    // mode, nothing in palette mode.
    void assignColors();

    // The user's actions on the rows. Edits 4 and 6..14 pass a valid number to
    // the label above on every change, edits 2, 3 and 5 only when the focus
    // leaves them; edit 1 passes nothing.
    void editChanged(int k, std::string text);
    void editExit(int k);
    // A square was clicked: a colour may be picked only in palette mode.
    bool canPickColor() const { return colorMode_ == kPaletteMode; }
    void setColor(int k, Color c);

    // "Import Legend": label texts are cleared before the dialog opens, also
    // when it is then cancelled. The chosen file's count and lines are applied
    // as they are read; a count outside 1..MaxLegend is refused before
    // anything changes. Selects palette mode once the whole file is read.
    void clearLabelTexts();
    void importLegend(const std::string& path, const ProgramState& state);

    // "Ready": writes classes 1..n to the legend file beside data file 1 (the
    // window then enables "Show Kiv graphs"). Refuses (PelorinError, nothing
    // written) when that path would overwrite a data file or cannot be formed.
    void ready(const ProgramState& state) const;
    std::vector<LegendRow> rows() const;

    const std::string& editText(int k) const { return edit_[idx(k)]; }
    const std::string& labelText(int k) const { return label_[idx(k)]; }
    Color kleur(int k) const { return kleur_[idx(k)]; }
    const std::string& legExtraTxt(int k) const { return legExtraTxt_[idx(k)]; }
    bool rowVisible(int k) const { return k >= 1 && k <= shownRows_; }
    const std::string& groupCaption() const { return groupCaption_; }

    // Sets edit k's text as the program does (recompute, import): an edit
    // with a change rule passes it on at once, like a typed change.
    void setEditText(int k, std::string text);

    // The red-to-white ramp: entry j is 0x0000FF + j * 0x111100.
    static std::array<Color, 16> Rood();
    // The automatic colours of n classes, white to red.
    static std::array<Color, MaxLegend + 1> RampColors(int n);
    // The bound texts T[1..n+1] proposed for the range min..max.
    static std::vector<std::string> BoundTexts(double min, double max, int n);

private:
    static std::size_t idx(int k) { return static_cast<std::size_t>(k); }
    static bool propagatesOnChange(int k) { return k == 4 || (k >= 6 && k <= MaxLegend); }
    static bool propagatesOnExit(int k) { return k == 2 || k == 3 || k == 5; }
    void editLegend(int k);

    int count_ = kMinCount;
    int shownRows_ = 0;
    int colorMode_ = kAutomaticMode;
    std::array<std::string, MaxLegend + 1> edit_{};
    std::array<std::string, MaxLegend + 1> label_{};
    std::array<Color, MaxLegend + 1> kleur_{};
    std::array<std::string, MaxLegend + 1> legExtraTxt_{};
    std::string groupCaption_ = " Legend properties ";
};

}  // namespace pelorin
