#pragma once

#include "core/Provenance.h"
#include "explore/ColorMap.h"
#include "explore/ExploreQueries.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pelorin {

// What the Explore window shows, as a file can hold it: the data files
// (each with the name it was opened by, its size and SHA-256), the view
// window, the colours, the point, the pins, the panes' settings and where
// the window lay. Written as JSON ("NAME.pelorin"), read back by
// ParseExploreSession.
struct ExploreSession {
    static constexpr int kFormat = 1;

    std::vector<ProvenanceInput> inputs;  // data set 1, then 2
    ViewWindow window;
    ColorMapKind colorMap = ColorMapKind::Viridis;
    bool sharedRange = true;
    bool logScale = false;
    double center = 0.0;
    // The typed colour limits of each data set (nothing: the data's own).
    std::array<std::optional<double>, 2> low{}, high{};
    Argb missingColor = kDefaultMissingColor;
    std::optional<std::pair<double, double>> point;  // year BP, depth mm
    std::vector<double> profilePins, seriesPins;
    bool statistics = true;  // the profile pane's window mean and envelope
    // The panes' sizes in pixels: the maps with the series beside the
    // profile, then the maps above the series (empty: as the window lays them out).
    std::vector<int> paneSizes;
    // The window's place and size on screen (x, y, width, height).
    std::optional<std::array<int, 4>> geometry;

    bool operator==(const ExploreSession&) const = default;
};

// The largest session file read: a session names two files and a few
// numbers, far below this.
inline constexpr std::int64_t kLargestSessionFile = 1 << 20;

// The session as JSON text (numbers with a point in every locale, each
// double read back exactly).
std::string ExploreSessionJson(const ExploreSession& session);

// The session from its JSON text. Throws PelorinError (kind BadData) naming
// `file` and what is wrong when the text is not such a session.
ExploreSession ParseExploreSession(std::string_view json, const std::string& file);

// Reads a session file: a regular file of at most kLargestSessionFile
// bytes. Throws PelorinError as ParseExploreSession does, Io when it cannot
// be read.
ExploreSession ReadExploreSession(const std::string& path);

// Writes a session file through the one output writer.
void WriteExploreSession(const ExploreSession& session, const std::string& path);

// Where a session's data files are now: each name relative to the session
// file's folder first, then as it was given (relative to the current
// folder). `warnings` names each file whose size or SHA-256 differs from
// the session's. Throws PelorinError (kind Refused) naming a file found
// nowhere and the places looked at.
struct SessionInputs {
    std::vector<std::string> paths;
    std::vector<std::string> warnings;
};
SessionInputs LocateSessionInputs(const ExploreSession& session, const std::string& sessionFile);

}  // namespace pelorin
