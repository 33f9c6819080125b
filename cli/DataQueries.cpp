/*
 * Turns the text of the data-query, figure and colour options into RenderOptions, checks how they
 * combine, and answers the queries as text tables. Each Take function parses one value and returns
 * an empty string or a usage error. OrderDataQueries then walks the raw arguments to restore the
 * order of the tables, and CheckDataQueryCombinations rules on the filled options as a whole. For
 * runs that need only part of the data, CellsOfQueries turns years, depths and windows into rows
 * and columns to load, and QueryKeep gathers the series columns while the scan is still running.
 * DataQueryTables finally writes the tables in the order held in queryTables, so that list must be
 * filled before it is called.
 */
#include "cli/DataQueries.h"

#include "core/NumberText.h"
#include "explore/AnalysisSettings.h"

#include <algorithm>
#include <cmath>

namespace pelorin {

namespace {

std::string Quoted(const QString& s) { return "'" + s.toStdString() + "'"; }

// Infinities and NaN are refused here, so the range and order checks of the callers compare finite
// numbers only.
std::optional<double> Number(const QString& text) {
    const auto v = ParseRealToken(text.toStdString());
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return v;
}

std::optional<NumberPair> Pair(const QString& text, QChar separator) {
    const QStringList parts = text.split(separator);
    // Exactly one separator is accepted: "1:2" gives two parts, while "12" gives one and "1:2:3"
    // gives three, and both of those are refused.
    if (parts.size() != 2) return std::nullopt;
    const auto a = Number(parts[0]), b = Number(parts[1]);
    if (!a || !b) return std::nullopt;
    return NumberPair{*a, *b};
}

// Joins the continuous maps only, which matches TakeColormap refusing ColorMapKind::Classes.
std::string ColormapNames() {
    std::string names;
    for (std::string_view n : ContinuousColorMapNames()) {
        if (!names.empty()) names += ", ";
        names += n;
    }
    return names;
}

}  // namespace

// On bad input the options stay untouched and the message is returned. "12000,35" becomes the year
// 12000 and the depth 35.
std::string TakeValuePoint(const QString& value, RenderOptions& o) {
    const auto p = Pair(value, u',');
    if (!p) return "--value expects YEAR,DEPTH (years BP, mm), got " + Quoted(value);
    o.valuePoints.push_back({p->first, p->second});
    return {};
}

std::string TakeProfileYear(const QString& value, RenderOptions& o) {
    const auto v = Number(value);
    if (!v) return "--profile expects a year BP, got " + Quoted(value);
    // The position in the list matters: OrderDataQueries pairs the n-th --profile argument with
    // the n-th year stored here. The depths of --series and the values of --crossing work the same
    // way.
    o.profileYears.push_back(*v);
    return {};
}

std::string TakeSeriesDepth(const QString& value, RenderOptions& o) {
    const auto v = Number(value);
    if (!v) return "--series expects a depth in mm, got " + Quoted(value);
    o.seriesDepths.push_back(*v);
    return {};
}

// Years BP count backwards, so the older end is the larger number: 12000:8000 is accepted and
// 8000:12000 is refused. Equal ends are allowed and ask for a single year.
std::string TakeTimeWindow(const QString& value, RenderOptions& o) {
    const auto p = Pair(value, u':');
    if (!p || p->first < p->second)
        return "--time-window expects OLD:YOUNG in years BP with OLD >= YOUNG, got " + Quoted(value);
    // A single value rather than a list, so a second call replaces the first. The same holds for
    // the depth window, range, centre, anomaly period and running mean.
    o.timeWindow = p;
    return {};
}

// Depths grow downwards, so the order is the reverse of the time window: the smaller number comes
// first. Equal ends are allowed.
std::string TakeDepthWindow(const QString& value, RenderOptions& o) {
    const auto p = Pair(value, u':');
    if (!p || p->first > p->second)
        return "--depth-window expects TOP:BOTTOM in mm with TOP <= BOTTOM, got " + Quoted(value);
    o.depthWindow = p;
    return {};
}

std::string TakeColormap(const QString& value, RenderOptions& o) {
    const auto kind = ColorMapNamed(value.toStdString());
    // A known name is not enough: the Classes map has a name of its own to look up but is not
    // offered for this option.
    if (!kind || *kind == ColorMapKind::Classes)
        return "--colormap expects one of " + ColormapNames() + ", got " + Quoted(value);
    o.colormap = kind;
    return {};
}

std::string TakeValueRange(const QString& value, RenderOptions& o) {
    const auto p = Pair(value, u':');
    // Unlike the windows, equal ends are refused, so a stored range has a width above zero.
    // CheckDataQueryCombinations relies on this order when it tests only the lower end for --log.
    if (!p || !(p->first < p->second)) return "--range expects MIN:MAX with MIN < MAX, got " + Quoted(value);
    o.valueRange = p;
    return {};
}

std::string TakeCenter(const QString& value, RenderOptions& o) {
    const auto v = Number(value);
    if (!v) return "--center expects a number, got " + Quoted(value);
    o.center = v;
    return {};
}

std::string TakePlot(const QString& value, RenderOptions& o) {
    ExplorePlotKind kind;
    if (value == u"map")
        kind = ExplorePlotKind::Map;
    else if (value == u"difference")
        kind = ExplorePlotKind::Difference;
    else if (value == u"profile")
        kind = ExplorePlotKind::Profile;
    else if (value == u"series")
        kind = ExplorePlotKind::Series;
    else if (value == u"crossing")
        kind = ExplorePlotKind::Crossing;
    else if (value == u"view")
        kind = ExplorePlotKind::View;
    else
        return "--plot expects map, difference, profile, series, crossing or view, got " + Quoted(value);
    // Asking twice for the same figure keeps one entry at its first position, so plots holds no
    // duplicates.
    if (!HasPlot(o, kind)) o.plots.push_back(kind);
    return {};
}

std::string TakeExport(const QString& value, RenderOptions& o) {
    // The lower-case copy serves the ending test only, so "Out.NC" passes and the name is stored
    // with its own capitals.
    const QString lower = value.toLower();
    if (!lower.endsWith(u".nc") && !lower.endsWith(u".csv"))
        return "--export expects a file name ending in .nc (NetCDF) or .csv, got " + Quoted(value);
    o.exportFile = ArgumentBytes(value);
    return {};
}

std::string TakeVariable(const QString& value, RenderOptions& o) {
    if (value.isEmpty()) return "--variable needs the name of a NetCDF variable";
    o.sourceOptions.variable = value.toStdString();
    return {};
}

std::string TakeIndex(const QString& value, RenderOptions& o) {
    // The last equals sign splits the text, so a name may itself contain one: "a=b=2" gives the
    // name "a=b" and the index 2. Requiring a position above 0 refuses an empty name such as "=2".
    const qsizetype eq = value.lastIndexOf(u'=');
    const auto k = eq > 0 ? ParseIntegerToken(value.mid(eq + 1).toStdString(), false) : std::nullopt;
    if (!k || *k < 0) return "--index expects NAME=K with K a whole number from 0, got " + Quoted(value);
    const std::string name = value.left(eq).toStdString();
    // A repeated dimension is an error rather than an override, so each name occurs at most once
    // in indexes.
    for (const DimensionIndex& i : o.sourceOptions.indexes)
        if (i.name == name) return "--index names the dimension " + name + " twice";
    o.sourceOptions.indexes.push_back({name, *k});
    return {};
}

// Either the word or the character itself is accepted, since a semicolon or a tab is awkward to
// type in a shell.
std::string TakeDelimiter(const QString& value, RenderOptions& o) {
    if (value == u"comma" || value == u",")
        o.sourceOptions.delimiter = ',';
    else if (value == u"semicolon" || value == u";")
        o.sourceOptions.delimiter = ';';
    else if (value == u"tab" || value == u"\t")
        o.sourceOptions.delimiter = '\t';
    else
        return "--delimiter expects comma, semicolon or tab, got " + Quoted(value);
    return {};
}

std::string TakeIsoline(const QString& value, RenderOptions& o) {
    const auto v = Number(value);
    if (!v) return "--isoline expects a number, got " + Quoted(value);
    o.isolines.push_back(*v);
    return {};
}

std::string TakeCrossing(const QString& value, RenderOptions& o) {
    const auto v = Number(value);
    if (!v) return "--crossing expects a number, got " + Quoted(value);
    o.crossingValues.push_back(*v);
    return {};
}

std::string TakeAnomaly(const QString& value, RenderOptions& o) {
    const auto p = Pair(value, u':');
    if (!p || p->first < p->second)
        return "--anomaly expects OLD:YOUNG in years BP with OLD >= YOUNG, got " + Quoted(value);
    o.anomaly = p;
    return {};
}

std::string TakeRunningMean(const QString& value, RenderOptions& o) {
    const auto v = Number(value);
    // Zero is refused together with negative numbers, so a stored running mean is a positive
    // length of time.
    if (!v || !(*v > 0)) return "--running-mean expects a number of years above 0, got " + Quoted(value);
    o.runningMean = v;
    return {};
}

// Counts the occurrences of each option and gives every table the index of its value in the
// matching list. For "--series 10 --profile 5000 --series 20" the result is Series 0, Profile 0,
// Series 1. The value lists must be filled before this runs, because their sizes bound the
// indexes.
void OrderDataQueries(const QStringList& arguments, bool (*takesValue)(const QString& name), RenderOptions& o) {
    o.queryTables.clear();
    std::size_t profiles = 0, series = 0, crossings = 0;
    bool valueTable = false, statsTable = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        // By the usual convention a bare "--" ends the options, so a later argument that looks
        // like one is a file name.
        if (a == u"--") break;
        if (!a.startsWith(u'-') || a.size() < 2) continue;
        // One dash and two dashes are treated alike, and the value after an equals sign is cut off
        // so that "--profile=5000" and "--profile 5000" give the same name.
        QString name = a.mid(a.startsWith(u"--") ? 2 : 1);
        const qsizetype eq = name.indexOf(u'=');
        const bool inlineValue = eq >= 0;
        if (inlineValue) name.truncate(eq);
        // All points share one table, placed where the first --value stands; later ones add lines
        // to that table, not new tables.
        if (name == u"value" && !valueTable) {
            o.queryTables.push_back({DataQueryKind::Value, 0});
            valueTable = true;
        } else if (name == u"profile" && profiles < o.profileYears.size()) {
            o.queryTables.push_back({DataQueryKind::Profile, profiles++});
        } else if (name == u"series" && series < o.seriesDepths.size()) {
            o.queryTables.push_back({DataQueryKind::Series, series++});
        } else if (name == u"crossing" && crossings < o.crossingValues.size()) {
            o.queryTables.push_back({DataQueryKind::Crossing, crossings++});
        } else if (name == u"window-stats" && o.windowStats && !statsTable) {
            o.queryTables.push_back({DataQueryKind::WindowStats, 0});
            statsTable = true;
        }
        // Steps over the value of an option. Without this, a value that starts with a dash, like a
        // negative number or "--value" given as a prefix, would be read as an option.
        if (!inlineValue && takesValue(name)) ++i;
    }
}

// Figures and exports do not count as queries here, so a run with only --plot gives false.
bool HasDataQueries(const RenderOptions& o) {
    return !o.valuePoints.empty() || !o.profileYears.empty() || !o.seriesDepths.empty() ||
           !o.crossingValues.empty() || o.windowStats;
}

// Returns the first broken rule, so the order of the tests decides which message the user sees
// when several apply. It needs the complete options, since most rules look at two of them.
std::string CheckDataQueryCombinations(const RenderOptions& o) {
    const bool queries = HasDataQueries(o);
    if (!o.batchFile.empty() && (!o.valuePoints.empty() || !o.profileYears.empty() || !o.seriesDepths.empty()))
        return "--value, --profile and --series read DATA1 [DATA2], not a batch file";
    // The cell queries with a batch file have already returned above, so only --crossing or
    // --window-stats can bring a run to this message.
    if (queries && !o.batchFile.empty()) return "--crossing and --window-stats read DATA1 [DATA2], not a batch file";
    if (!o.plots.empty() && !o.batchFile.empty()) return "--plot reads DATA1 [DATA2], not a batch file";
    if (!o.exportFile.empty() && !o.batchFile.empty()) return "--export reads DATA1 [DATA2], not a batch file";
    if (!o.exportFile.empty() && !o.probes.empty()) return "--probe reads the drawn pictures; --export draws none";
    if (!o.exportFile.empty() && o.figurePage) return "--figure draws the pictures; --export draws none";
    if (!o.exportFile.empty() && !o.data2.empty() && !QString::fromStdString(o.exportFile).toLower().endsWith(u".nc"))
        return "--export of two data files writes NetCDF (.nc): a CSV file holds one data set";
    if (!o.plots.empty() && !o.probes.empty()) return "--probe reads the drawn pictures; --plot draws none";
    if (!o.plots.empty() && o.figurePage) return "--figure draws the pictures; --plot draws none";
    if (!o.plots.empty() && o.format == ImageFormat::Bmp && !o.figureFormat)
        return "--plot writes pdf, svg or png: give --format";
    if (HasPlot(o, ExplorePlotKind::Difference) && o.data2.empty())
        return "--plot difference needs two data files";
    if (HasPlot(o, ExplorePlotKind::Profile) && o.profileYears.empty())
        return "--plot profile needs --profile YEAR: the year of the profile drawn";
    if (HasPlot(o, ExplorePlotKind::Series) && o.seriesDepths.empty())
        return "--plot series needs --series DEPTH: the depth of the series drawn";
    if (HasPlot(o, ExplorePlotKind::Crossing) && o.crossingValues.empty())
        return "--plot crossing needs --crossing V: the value whose crossing depths are drawn";
    if (!o.isolines.empty() && !HasPlot(o, ExplorePlotKind::Map) && !HasPlot(o, ExplorePlotKind::Difference) &&
        !HasPlot(o, ExplorePlotKind::View))
        return "--isoline draws on --plot map or --plot difference: give one";
    if (o.anomaly && !queries && o.plots.empty())
        return "--anomaly changes the data queries and the --plot figures: give one";
    if (o.runningMean && o.seriesDepths.empty() && o.crossingValues.empty())
        return "--running-mean smooths --series and --crossing: give one";
    if (queries && !o.probes.empty()) return "--probe reads the drawn pictures; data queries draw none";
    if (queries && o.figurePage) return "--figure draws the pictures; data queries draw none";
    if (o.valueRange && o.sharedRange) return "--range and --shared-range exclude each other";
    // The map that will be in force: an explicit --colormap wins, otherwise anomalies get the
    // diverging one. So --anomaly with --center passes without --colormap, while --anomaly with
    // --log is refused unless another map is named.
    const ColorMapKind map = o.colormap.value_or(o.anomaly ? ColorMapKind::Diverging : ColorMapKind::Viridis);
    if (o.center && map != ColorMapKind::Diverging) return "--center needs --colormap diverging";
    if (o.logScale && map == ColorMapKind::Diverging)
        return "--log cannot be combined with --colormap diverging, whose colours are placed about its centre";
    // Testing the lower end is enough, because TakeValueRange guarantees that the upper end is
    // larger.
    if (o.logScale && o.valueRange && !(o.valueRange->first > 0))
        return "--log needs a range above 0, got --range " + ShortestText(o.valueRange->first) + ":" +
               ShortestText(o.valueRange->second);
    return {};
}

bool HasPlot(const RenderOptions& o, ExplorePlotKind kind) {
    return std::find(o.plots.begin(), o.plots.end(), kind) != o.plots.end();
}

// The given edges replace those of the window and are not clipped to it, so the result can reach
// beyond the data. Time and depth are independent: with only --time-window the depths stay as they
// came in.
ViewWindow NarrowedByOptions(const RenderOptions& o, ViewWindow w) {
    if (o.timeWindow) {
        w.older = o.timeWindow->first;
        w.younger = o.timeWindow->second;
    }
    if (o.depthWindow) {
        w.top = o.depthWindow->first;
        w.bottom = o.depthWindow->second;
    }
    return w;
}

// Built from data set 1 even when two are loaded; the tables therefore look at both sets through
// this one window, while the figures give each set its own.
ViewWindow QueryWindow(const RenderOptions& o, const ExploreData& data) {
    return NarrowedByOptions(o, WholeWindow(data.set1));
}

ExploreData AnalysedData(const RenderOptions& o, ExploreData loaded) {
    if (!o.anomaly) return loaded;
    // The data is taken by value and moved on, so a caller that moves its set in avoids copying
    // all the cells.
    return AnomalyOf(std::move(loaded), o.anomaly->first, o.anomaly->second);
}

std::vector<CrossingLine> CrossingsOfOptions(const RenderOptions& o, const ExploreData& data, double v) {
    return CrossingsShown(data, v, QueryWindow(o, data), o.runningMean);
}

// Crossings, window statistics, anomalies, figures and exports rule a run out, as they need more
// than the cells that the points, profiles and series name.
bool CellQueriesOnly(const RenderOptions& o) {
    return (!o.valuePoints.empty() || !o.profileYears.empty() || !o.seriesDepths.empty()) &&
           o.crossingValues.empty() && !o.windowStats && !o.anomaly && o.plots.empty() && o.exportFile.empty();
}

bool FiguresFromCells(const RenderOptions& o) {
    // An anomaly, an export, a crossing or window statistics sends the run to the full data,
    // whatever the figures are.
    if (o.plots.empty() || o.anomaly || !o.exportFile.empty() || !o.crossingValues.empty() || o.windowStats)
        return false;
    for (ExplorePlotKind kind : o.plots) {
        if (kind == ExplorePlotKind::Profile || kind == ExplorePlotKind::Series) continue;
        // A map without a window shows every cell: the scan keeps them all
        // in its one pass, cheaper than reading them again.
        if (kind != ExplorePlotKind::Map || (!o.timeWindow && !o.depthWindow)) return false;
    }
    return true;
}

namespace {

// Rows and a run of columns gathered cell by cell.
struct Gathered {
    // Filled in any order and with repeats; region() sorts the list and drops the duplicates.
    std::vector<std::int64_t> rows;
    // Rows wanted by points, profiles and maps. Rows that only a series asks for stay out of this
    // list, because a series reads just its own column there.
    std::vector<std::int64_t> wideRows;
    // A half-open run of columns, with -1 while none has been added.
    std::int64_t firstCol = -1, endCol = -1;

    // Widens the run to cover the new columns, including those between: column 5 and then column
    // 40 give the run from 5 up to but not including 41, which is 36 columns. Negative starts and
    // empty spans change nothing.
    void addCols(std::int64_t first, std::int64_t end) {
        if (first < 0 || end <= first) return;
        firstCol = firstCol < 0 ? first : std::min(firstCol, first);
        endCol = std::max(endCol, end);
    }
    // A negative row or column stands for a cell with no counterpart in the set, and then neither
    // the row nor the column is recorded.
    void add(std::int64_t row, std::int64_t col) {
        if (row < 0 || col < 0) return;
        rows.push_back(row);
        addCols(col, col + 1);
    }
    // Callable only on an expiring object, because it moves the lists out. A row asked for by both
    // a point and a profile comes out once.
    CellRegion region() && {
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        std::sort(wideRows.begin(), wideRows.end());
        wideRows.erase(std::unique(wideRows.begin(), wideRows.end()), wideRows.end());
        CellRegion r;
        // Rows without a single column name no cell, so the region is then left in its default
        // state.
        if (firstCol >= 0) {
            r.rows = std::move(rows);
            r.wideRows = std::move(wideRows);
            r.firstCol = firstCol;
            r.colCount = endCol - firstCol;
        }
        return r;
    }
};

}  // namespace

// Works in two passes: first the cells behind the tables, with set 2 reached through the rows and
// columns of set 1, then the cells behind the figures, with each set using its own coordinates.
// Both passes add to the same two collections, and overlaps are merged at the end.
std::pair<CellRegion, CellRegion> CellsOfQueries(const RenderOptions& o, const ExploreData& data) {
    const ExploreDataSet& set = data.set1;
    const bool two = data.twoSets();
    const ViewWindow window = QueryWindow(o, data);
    Gathered g1, g2;
    for (const ValuePoint& p : o.valuePoints) {
        const auto row = set.rowOfYear(p.year);
        const auto col = set.colOfDepth(p.depth);
        // A point outside the data is passed over quietly here; the refusal comes from
        // DataQueryTables, which looks at the same point later.
        if (!row || !col) continue;
        g1.add(*row, *col);
        g1.wideRows.push_back(*row);
        if (!two) continue;
        g2.add(Set2Row(data, *row), Set2Col(data, *col));
        g2.wideRows.push_back(Set2Row(data, *row));
    }
    for (double year : o.profileYears) {
        const auto row = set.rowOfYear(year);
        if (!row) continue;
        const IndexRange cols = ColsIn(set, window.top, window.bottom);
        if (cols.count == 0) continue;
        g1.rows.push_back(*row);
        g1.wideRows.push_back(*row);
        g1.addCols(cols.first, cols.first + cols.count);
        if (!two) continue;
        const std::int64_t row2 = Set2Row(data, *row);
        g2.wideRows.push_back(row2);
        // Set 2 may place its columns differently or lack some, so each is translated on its own.
        // The row is pushed once per column, and region() reduces that to one.
        for (std::int64_t c = cols.first; c < cols.first + cols.count; ++c) g2.add(row2, Set2Col(data, c));
    }
    for (double depth : o.seriesDepths) {
        const auto col = set.colOfDepth(depth);
        if (!col) continue;
        // A running mean reaches over the whole time before the window cuts it.
        const IndexRange rows = o.runningMean ? IndexRange{0, set.rows()} : RowsIn(set, window.older, window.younger);
        for (std::int64_t r = rows.first; r < rows.first + rows.count; ++r) g1.add(r, *col);
        if (!two) continue;
        const std::int64_t col2 = Set2Col(data, *col);
        for (std::int64_t r = rows.first; r < rows.first + rows.count; ++r) g2.add(Set2Row(data, r), col2);
    }
    // The figures look at each data set through its own window, finding its
    // own row of a year and column of a depth (ExploreFigure).
    Gathered* gathered[2] = {&g1, &g2};
    // Set 2 is dereferenced only when the data holds two sets.
    for (int which = 0; which < (two ? 2 : 1); ++which) {
        const ExploreDataSet& s = which == 0 ? data.set1 : *data.set2;
        Gathered& g = *gathered[which];
        const ViewWindow own = NarrowedByOptions(o, WholeWindow(s));
        const IndexRange rows = RowsIn(s, own.older, own.younger);
        const IndexRange cols = ColsIn(s, own.top, own.bottom);
        if (HasPlot(o, ExplorePlotKind::Map) && cols.count > 0) {
            // Every cell of the window: its image and its isolines.
            for (std::int64_t r = rows.first; r < rows.first + rows.count; ++r) {
                g.rows.push_back(r);
                g.wideRows.push_back(r);
            }
            // A time window that holds no rows must not widen the column run, or other queries
            // would load columns that nothing draws.
            if (rows.count > 0) g.addCols(cols.first, cols.first + cols.count);
        }
        // For set 1 this mostly repeats rows of the table pass, which merge. For set 2 the row
        // nearest to its own scale can differ from the one matched to set 1, so both are needed.
        if (HasPlot(o, ExplorePlotKind::Profile) && cols.count > 0)
            for (double year : o.profileYears)
                if (const auto row = s.rowOfYear(year)) {
                    g.rows.push_back(*row);
                    g.wideRows.push_back(*row);
                    g.addCols(cols.first, cols.first + cols.count);
                }
        if (HasPlot(o, ExplorePlotKind::Series)) {
            // The whole time is taken for a running mean for the same reason as in the table pass,
            // since values outside the window enter the averages near its edges.
            const IndexRange seriesRows = o.runningMean ? IndexRange{0, s.rows()} : rows;
            for (double depth : o.seriesDepths)
                if (const auto col = s.colOfDepth(depth))
                    for (std::int64_t r = seriesRows.first; r < seriesRows.first + seriesRows.count; ++r) g.add(r, *col);
        }
    }
    return {std::move(g1).region(), std::move(g2).region()};
}

// Places the questions on the coordinates first and then reads only the chosen cells, so the full
// grid need not be held in memory.
ExploreData LoadQueriedCells(const RenderOptions& o, const ProgramState& state) {
    const ExploreData coordinates = ExploreCoordinates(state);
    const auto [wanted1, wanted2] = CellsOfQueries(o, coordinates);
    return LoadExploreCells(state, wanted1, wanted2);
}

// The earlier hook is copied before the new one replaces it. The new hook captures this object,
// which must therefore stay in place and outlive the scan, as must the options and the state it
// refers to. Without --series nothing is installed.
QueryKeep::QueryKeep(const RenderOptions& o, ProgramState& state)
    : o_(o), state_(state), before_(state.scanOptions.keep) {
    if (o.seriesDepths.empty()) return;
    state.scanOptions.keep = [this](const std::string& path, const DataHeader&) -> KeptColumns* {
        // Planning waits for the first call, so it uses the file names and the alignment as they
        // stand when the scan begins.
        if (!planned_) plan();
        // Calls are matched to data sets by order, the first to set 1 and the second to set 2, and
        // the path must agree as well. The count rises even when nothing is kept, and load() uses
        // it to tell which files were reached.
        const std::size_t which = seen_++;
        if (which >= kept_.size() || path != (which == 0 ? state_.DataFileName1 : state_.DataFileName2) ||
            kept_[which].colCount == 0)
            return nullptr;
        return &kept_[which];
    };
}

// Puts back the hook found at construction, so nested objects of this kind must be destroyed in
// the reverse order of their creation.
QueryKeep::~QueryKeep() { state_.scanOptions.keep = std::move(before_); }

void QueryKeep::plan() {
    // Set before any work, so a plan that throws is not tried again for the second file.
    planned_ = true;
    // The series' columns do not depend on the rows, which the scan has yet
    // to count: the coordinates of one row place them.
    auto placed = std::make_unique<ProgramState>();
    placed->DataFileName1 = state_.DataFileName1;
    placed->DataFileName2 = state_.DataFileName2;
    // --align-top is applied after the scan: the options say it now.
    placed->AlignTop = state_.AlignTop || o_.alignTop;
    placed->TotalRows = 1;
    placed->MaxNoRows = 1;
    try {
        const ExploreData data = ExploreCoordinates(*placed);
        // A data set column as a file column (from 1), where the file has it.
        const auto fileCol = [](const ExploreDataSet& set, std::int64_t col) -> std::int64_t {
            const auto [first, end] = set.heldCols();
            // With held columns from 10 up to 50, data set column 12 is file column 3. Zero means
            // that the file does not have the column, which is why file columns count from 1.
            return col >= first && col < end ? col - first + 1 : 0;
        };
        // First and last file column for each data set, both inclusive. Zero as the first marks a
        // set with no column yet.
        std::array<std::pair<std::int64_t, std::int64_t>, 2> runs{{{0, 0}, {0, 0}}};
        const auto add = [&](std::size_t which, std::int64_t col) {
            if (col <= 0) return;
            auto& [first, last] = runs[which];
            first = first == 0 ? col : std::min(first, col);
            last = std::max(last, col);
        };
        // Set 2 can need two columns for one depth: the table uses the one matched to set 1, while
        // the figure uses the one set 2 finds itself.
        const bool figure = HasPlot(o_, ExplorePlotKind::Series);
        for (double depth : o_.seriesDepths) {
            const auto col = data.set1.colOfDepth(depth);
            if (col) add(0, fileCol(data.set1, *col));
            if (!data.set2) continue;
            if (col) add(1, fileCol(*data.set2, Set2Col(data, *col)));
            // The figure's line of data set 2 at its own column of the depth.
            if (const auto own = data.set2->colOfDepth(depth); figure && own) add(1, fileCol(*data.set2, *own));
        }
        for (std::size_t k = 0; k < runs.size(); ++k) {
            if (runs[k].first == 0) continue;
            kept_[k].firstCol = runs[k].first;
            // Columns 3 to 7 give 5. A run that exists has at least one column, so the division
            // below cannot be by zero.
            kept_[k].colCount = runs[k].second - runs[k].first + 1;
            // Columns far apart keep only so much; beyond it the cell
            // reader reads them.
            kept_[k].maxRows = (std::int64_t{1} << 24) / kept_[k].colCount;
        }
    } catch (const std::exception&) {
        // The query reports what is wrong once the scan is done.
    }
}

ExploreData QueryKeep::load(const ProgramState& state) {
    const ExploreData coordinates = ExploreCoordinates(state);
    const auto [wanted1, wanted2] = CellsOfQueries(o_, coordinates);
    // Kept columns are handed over only for a file the scan asked about and for which the plan
    // found columns; otherwise a null pointer is passed.
    return LoadExploreCells(state, wanted1, wanted2, seen_ > 0 && kept_[0].colCount > 0 ? &kept_[0] : nullptr,
                            seen_ > 1 && kept_[1].colCount > 0 ? &kept_[1] : nullptr);
}

// Expects data that has already gone through AnalysedData: with --anomaly only the column word
// changes here, not the numbers. Each index was bounded by OrderDataQueries against the same
// options, so the lists must not change in between.
std::string DataQueryTables(const RenderOptions& o, const ExploreData& data) {
    const ViewWindow window = QueryWindow(o, data);
    const bool windowed = o.timeWindow || o.depthWindow;
    const bool two = data.twoSets();
    const std::string_view word = o.anomaly ? "anomaly" : "value";
    std::string out;
    for (const DataQueryTable& t : o.queryTables) {
        if (!out.empty()) out += '\n';
        switch (t.kind) {
        case DataQueryKind::Value: {
            std::vector<PointValue> lines;
            for (const ValuePoint& p : o.valuePoints)
                lines.push_back(ValueAt(data, p.year, p.depth, windowed ? std::optional(window) : std::nullopt));
            out += ValueCsv(lines, two, word);
            break;
        }
        case DataQueryKind::Profile:
            out += ProfileCsv(ProfileAt(data, o.profileYears[t.index], window), two, word);
            break;
        case DataQueryKind::Series:
            // The running mean is passed along with the window, so that smoothing can draw on rows
            // outside it before the series is cut.
            out += SeriesCsv(SeriesShown(data, o.seriesDepths[t.index], window, o.runningMean), two, word);
            break;
        case DataQueryKind::Crossing:
            out += CrossingCsv(CrossingsOfOptions(o, data, o.crossingValues[t.index]), two);
            break;
        case DataQueryKind::WindowStats:
            out += WindowStatsTable(data, window);
            break;
        }
    }
    return out;
}

}  // namespace pelorin
