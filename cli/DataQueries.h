#pragma once

#include "cli/RenderCommand.h"
#include "explore/ExploreModel.h"
#include "explore/Analyses.h"
#include "explore/ExploreQueries.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <string>
#include <utility>

namespace pelorin {

// The takes of the data-query and colour options: one value into the
// options, or the usage error.
std::string TakeValuePoint(const QString& value, RenderOptions& o);
std::string TakeProfileYear(const QString& value, RenderOptions& o);
std::string TakeSeriesDepth(const QString& value, RenderOptions& o);
std::string TakeTimeWindow(const QString& value, RenderOptions& o);
std::string TakeDepthWindow(const QString& value, RenderOptions& o);
std::string TakeColormap(const QString& value, RenderOptions& o);
std::string TakeValueRange(const QString& value, RenderOptions& o);
std::string TakeCenter(const QString& value, RenderOptions& o);
std::string TakePlot(const QString& value, RenderOptions& o);
// --export FILE (.nc or .csv), --variable NAME, --index NAME=K,
// --delimiter comma|semicolon|tab.
std::string TakeExport(const QString& value, RenderOptions& o);
std::string TakeVariable(const QString& value, RenderOptions& o);
std::string TakeIndex(const QString& value, RenderOptions& o);
std::string TakeDelimiter(const QString& value, RenderOptions& o);
std::string TakeIsoline(const QString& value, RenderOptions& o);
std::string TakeCrossing(const QString& value, RenderOptions& o);
std::string TakeAnomaly(const QString& value, RenderOptions& o);
std::string TakeRunningMean(const QString& value, RenderOptions& o);

// The data the queries and figures ask: as loaded, or as anomalies against
// the --anomaly period (PelorinError, Refused, when the period lies outside
// the data).
ExploreData AnalysedData(const RenderOptions& o, ExploreData loaded);
// The crossing depths of `v` through the query window, smoothed by
// --running-mean when given.
std::vector<CrossingLine> CrossingsOfOptions(const RenderOptions& o, const ExploreData& data, double v);

// Whether the run asks only --value, --profile and --series, which read
// single cells, rows and columns: a partial data set answers them.
bool CellQueriesOnly(const RenderOptions& o);
// Whether every --plot figure of the run is a profile, a series or a map of
// the data sets through a --time-window or --depth-window, and the tables
// are those of CellQueriesOnly: the figures draw from the cells of their
// windows, rows and columns (CellsOfQueries), each map coloured over its
// file's whole range as the scan found it.
bool FiguresFromCells(const RenderOptions& o);
// The cells of data set 1 and 2 those tables read, and those the figures of
// FiguresFromCells draw, on the coordinates of `data` (ExploreCoordinates).
// A question the tables refuse reads nothing.
std::pair<CellRegion, CellRegion> CellsOfQueries(const RenderOptions& o, const ExploreData& data);
// The data set(s) of a finished scan keeping only the cells the --value,
// --profile and --series tables read.
ExploreData LoadQueriedCells(const RenderOptions& o, const ProgramState& state);

// Keeps, while the scan reads the data files, each row's values in the
// columns the --series tables and figures read, so that no second pass reads
// them; the rows of --value and --profile and those of the maps' windows are
// read through the row index afterwards.
// Installed in the state's scan options while it lives.
class QueryKeep {
public:
    QueryKeep(const RenderOptions& o, ProgramState& state);
    ~QueryKeep();
    QueryKeep(const QueryKeep&) = delete;
    QueryKeep& operator=(const QueryKeep&) = delete;

    // After the scan: the data sets LoadQueriedCells gives.
    ExploreData load(const ProgramState& state);

private:
    void plan();

    const RenderOptions& o_;
    ProgramState& state_;
    std::function<KeptColumns*(const std::string&, const DataHeader&)> before_;
    std::array<KeptColumns, 2> kept_;
    std::size_t seen_ = 0;
    bool planned_ = false;
};

// The order of the query tables as the arguments give them (the parser
// gathers each option's values apart). `takesValue` tells an option that
// swallows the next argument ("--prefix --value" names a prefix).
void OrderDataQueries(const QStringList& arguments, bool (*takesValue)(const QString& name), RenderOptions& o);

// Rules that tie the query and colour options to the others; a usage error or "".
std::string CheckDataQueryCombinations(const RenderOptions& o);

bool HasDataQueries(const RenderOptions& o);

// Whether --plot asks for this figure.
bool HasPlot(const RenderOptions& o, ExplorePlotKind kind);

// `w` narrowed by --time-window and --depth-window, where they are given.
ViewWindow NarrowedByOptions(const RenderOptions& o, ViewWindow w);

// The window the queries look through: the whole data, narrowed by
// --time-window and --depth-window.
ViewWindow QueryWindow(const RenderOptions& o, const ExploreData& data);

// Every query table in order, one empty line between two tables. Throws
// PelorinError (Refused) naming a point, year or depth outside the data or
// the windows.
std::string DataQueryTables(const RenderOptions& o, const ExploreData& data);

}  // namespace pelorin
