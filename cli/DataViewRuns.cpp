// The data views of the command: the data queries, the --plot figures and
// the --export of data sets, read through the data sources. Linked into the
// data views module and the tests, not into the command (cli/DataViews.h).
#include "cli/RenderCommand.h"

#include "app/workflow/ProgramStart.h"
#include "cli/DataQueries.h"
#include "cli/DataViews.h"
#include "cli/ExplorePlots.h"
#include "cli/InterruptCleanup.h"
#include "cli/RemakeCommand.h"
#include "cli/RenderSteps.h"
#include "core/DataFile.h"
#include "core/PelorinError.h"
#include "core/Text.h"
#include "sources/DataExport.h"
#include "sources/NetCdfSource.h"

#include <QApplication>

#include <algorithm>
#include <array>
#include <optional>
#include <memory>
#include <new>
#include <ostream>

namespace pelorin {

namespace {

bool OwnLayoutsOnly(const std::vector<std::string>& files) {
    return std::all_of(files.begin(), files.end(), [](const std::string& f) {
        try {
            return DetectSourceFormat(f) == SourceFormat::PelorinText;
        } catch (const PelorinError&) {
            return true;  // the scan reports what is wrong with it
        }
    });
}

SourceList SourcesOf(ExploreData data, const ProgramState& state) {
    SourceList sources;
    DataSource first = MemorySource(std::move(data.set1));
    first.path = state.DataFileName1;
    sources.add(std::move(first));
    if (data.set2) {
        DataSource second = MemorySource(std::move(*data.set2));
        second.path = state.DataFileName2;
        sources.add(std::move(second));
    }
    return sources;
}

// The files of a run of figures scanned, with the range of each file's
// values as its scan found them (nothing for a file without a value, or
// where the scan forgave a broken matrix); false, and nothing read, when a
// file is not of the program's own layouts.
bool ScanCatchingRanges(const RenderOptions& o, ProgramState& state, MainView& view,
                        std::array<std::optional<ValueRange>, 2>& ranges) {
    const std::vector<std::string> files = DataFiles(o);
    if (!OwnLayoutsOnly(files)) return false;
    // Each file's range as it leaves its scan, before a range of one value
    // is widened for the pictures and before any override.
    std::size_t scanned = 0;
    const auto before = state.scanOptions.afterScan;
    state.scanOptions.afterScan = [&](const std::string& path) {
        const std::size_t set = scanned++ % files.size();
        const double min = set == 0 ? state.MinValue : state.MinValue2;
        const double max = set == 0 ? state.MaxValue : state.MaxValue2;
        ranges[set] = min == kEmptyRangeMin && max == kEmptyRangeMax ? std::nullopt
                                                                    : std::optional(ValueRange{min, max});
        if (before) before(path);
    };
    try {
        SelectQueryFiles(o, state, view);
    } catch (...) {
        state.scanOptions.afterScan = before;
        throw;
    }
    state.scanOptions.afterScan = before;
    if (!state.MatrixEndedEarly.empty()) ranges = {};
    return true;
}

// Whether the scan's ranges give the maps' colours: the user's range
// needs none, nor a robust range of the cells drawn; else every data set's
// range, of values above 0 on a log scale.
bool RangesServe(const RenderOptions& o, const std::array<std::optional<ValueRange>, 2>& ranges) {
    if (o.valueRange || (o.robustRange && FiguresFromCells(o))) return true;
    const bool log = ColorSettingsOf(o).logShown();
    for (std::size_t i = 0; i < (o.data2.empty() ? 1u : 2u); ++i)
        if (!ranges[i] || (log && !(ranges[i]->min > 0))) return false;
    return true;
}

}  // namespace

SourceList LoadQuerySources(const RenderOptions& o, ProgramState& state, MainView& view, bool onlyQueried) {
    const std::vector<std::string> files = DataFiles(o);
    if (!OwnLayoutsOnly(files)) {
        state.DataFileName1 = o.data1;
        state.DataFileName2 = o.data2;
        state.ClimFileName = ClimFileNameFor(o.data1);
        state.AlignTop = o.alignTop;
        // A NetCDF variable is read only in the cells the tables ask.
        if (onlyQueried)
            return OpenSourceCells(files, o.sourceOptions, state,
                                   [&o](const ExploreData& coordinates) { return CellsOfQueries(o, coordinates); });
        return OpenSources(files, o.sourceOptions, state);
    }
    if (!onlyQueried) {
        // Every value is kept while the files are scanned, not read by a
        // second scan afterwards.
        ExploreKeep keep(state);
        SelectQueryFiles(o, state, view);
        return SourcesOf(keep.take(state), state);
    }
    // The series' columns are kept while the files are scanned.
    QueryKeep keep(o, state);
    SelectQueryFiles(o, state, view);
    return SourcesOf(keep.load(state), state);
}

ExploreData LoadQueryData(const RenderOptions& o, ProgramState& state, MainView& view) {
    return LoadQuerySources(o, state, view).exploreData();
}

namespace {

// A NetCDF export says how it was made in its global history (time and
// command, as other NetCDF tools add theirs) and holds the whole record.
void ExportSources(const RenderOptions& o, const SourceList& sources, const ProvenanceRecord& record) {
    std::vector<const ExploreDataSet*> sets;
    std::vector<ViewWindow> windows;
    for (std::size_t i = 0; i < sources.size() && i < 2; ++i) {
        sets.push_back(sources.sources()[i].data.get());
        windows.push_back(NarrowedByOptions(o, WholeWindow(*sets.back())));
    }
    ExportDataWindows(o.exportFile, sets, windows, VersionLine("Pelorin"), record);
}

}  // namespace

int AnswerFromSources(const RenderOptions& o, const SourceList& sources, const ProgramState& state, std::ostream& out,
                      std::ostream& err, const PlotCells* cells) {
    const auto data = std::make_shared<const ExploreData>(AnalysedData(o, sources.exploreData()));
    // Every table is made before the first is printed, so a point outside
    // the data leaves no half output behind.
    const std::string tables = DataQueryTables(o, *data);
    std::vector<std::string> inputs = InputFiles(o, state);
    for (const DataSource& s : sources.sources())
        if (!s.path.empty() && std::find(inputs.begin(), inputs.end(), s.path) == inputs.end())
            inputs.push_back(s.path);
    std::vector<std::string> plotPaths;
    for (ExplorePlotKind kind : o.plots) plotPaths.push_back(ExplorePlotPath(o, Prefix(o, state), kind));
    RefuseOutputsOverInputs(plotPaths, inputs);
    if (!o.exportFile.empty()) RefuseOutputsOverInputs({o.exportFile}, inputs);
    RefuseFoldersAtOutputs(plotPaths);
    if (!plotPaths.empty()) PrepareOutDir(o.outDir);
    std::string climateFailure;
    const std::vector<ClimateRecord> climate = HasPlot(o, ExplorePlotKind::Profile) && !state.ClimFileName.empty()
                                                   ? ReadClimateRecords(state.ClimFileName, &climateFailure)
                                                   : std::vector<ClimateRecord>{};
    if (!climateFailure.empty())
        err << kProgram << ": warning: the profile titles name no climate period: " << climateFailure << '\n';
    std::optional<ProvenanceRecord> record;
    if (!plotPaths.empty() || !o.exportFile.empty()) record = RunProvenance(o, inputs);
    // Every figure is drawn before the first is written: one that cannot be
    // drawn leaves every file as it was.
    std::vector<std::unique_ptr<ExploreFigure>> figures;
    for (ExplorePlotKind kind : o.plots) figures.push_back(std::make_unique<ExploreFigure>(o, data, kind, climate, cells));
    out << tables;
    // Each path once its file is written, so a failure on the way still
    // names the files it has replaced.
    for (std::size_t i = 0; i < figures.size(); ++i) {
        figures[i]->write(plotPaths[i], ExplorePlotFormat(o), o.scale, RunMetadata(*record));
        out << PrintableName(plotPaths[i]) << '\n';
    }
    if (!o.exportFile.empty()) {
        ExportSources(o, sources, *record);
        out << PrintableName(o.exportFile) << '\n';
        plotPaths.push_back(o.exportFile);
    }
    if (o.provenanceFile && record)
        for (const std::string& path : WriteProvenanceFiles(*record, plotPaths)) out << PrintableName(path) << '\n';
    for (const std::string& trapped : state.MatrixEndedEarly)
        err << kProgram << ": warning: " << trapped << " (the cells before it are read)\n";
    return FlushOutput(out, err);
}

namespace {

// The data queries, the Explore figures and the export: the files are read
// into data sources and asked; nothing is drawn.
int RunDataQueries(const RenderOptions& o, ProgramState& state, MainView& view, std::ostream& out,
                   std::ostream& err) {
    // Maps in PNG read the cells their pixels show, coloured over the
    // scan's ranges, where those give the colours.
    PlotCells cells;
    if (SampledPlotsOnly(o) && ScanCatchingRanges(o, state, view, cells.ranges)) {
        if (!RangesServe(o, cells.ranges))
            return AnswerFromSources(o, SourcesOf(LoadExploreData(state), state), state, out, err);
        cells.load = [&state](const CellRegion& wanted1, const CellRegion& wanted2) {
            return LoadExploreCells(state, wanted1, wanted2);
        };
        return AnswerFromSources(o, SourcesOf(ExploreCoordinates(state), state), state, out, err, &cells);
    }
    // Profiles, series and maps through a window read the cells they draw:
    // the series' columns kept by the scan, the other rows through the row
    // index.
    if (FiguresFromCells(o) && OwnLayoutsOnly(DataFiles(o))) {
        QueryKeep keep(o, state);
        ScanCatchingRanges(o, state, view, cells.ranges);
        if (HasPlot(o, ExplorePlotKind::Map) && !RangesServe(o, cells.ranges))
            return AnswerFromSources(o, SourcesOf(LoadExploreData(state), state), state, out, err);
        return AnswerFromSources(o, SourcesOf(keep.load(state), state), state, out, err, &cells);
    }
    return AnswerFromSources(o, LoadQuerySources(o, state, view, CellQueriesOnly(o)), state, out, err);
}

int AnswerDataViews(const RenderOptions& o, ProgramState& state, MainView& view, std::ostream& out,
                    std::ostream& err) {
    return RunDataQueries(o, state, view, out, err);
}

// The module's own run: its copies of the lower libraries keep their own
// temporary files, so its signal handler is the one that removes them.
int RunInModule(const RenderOptions& o, std::ostream& out, std::ostream& err, const ScanOptions& scan) {
    InstallInterruptCleanup();
    try {
        return RunRender(o, out, err, scan);
    } catch (const std::bad_alloc&) {
        err << kProgram << ": " << kOutOfMemory << '\n';
        return kExitFileError;
    }
}

QGuiApplication* MakeWidgetsApplication(int& argc, char** argv) { return new QApplication(argc, argv); }

constexpr DataViewEntries kEntries{AnswerDataViews, RunInModule, MakeWidgetsApplication, NetCdfGlobalText};

}  // namespace

}  // namespace pelorin

extern "C" const pelorin::DataViewEntries* pelorin_data_view_entries() { return &pelorin::kEntries; }
