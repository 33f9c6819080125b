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
#include <memory>
#include <new>
#include <ostream>

namespace pelorin {

SourceList LoadQuerySources(const RenderOptions& o, ProgramState& state, MainView& view, bool onlyQueried) {
    const std::vector<std::string> files = DataFiles(o);
    const bool own = std::all_of(files.begin(), files.end(), [](const std::string& f) {
        try {
            return DetectSourceFormat(f) == SourceFormat::PelorinText;
        } catch (const PelorinError&) {
            return true;  // the scan reports what is wrong with it
        }
    });
    if (!own) {
        state.DataFileName1 = o.data1;
        state.DataFileName2 = o.data2;
        state.ClimFileName = ClimFileNameFor(o.data1);
        state.AlignTop = o.alignTop;
        return OpenSources(files, o.sourceOptions, state);
    }
    ExploreData data;
    if (onlyQueried) {
        // The series' columns are kept while the files are scanned.
        QueryKeep keep(o, state);
        SelectQueryFiles(o, state, view);
        data = keep.load(state);
    } else {
        SelectQueryFiles(o, state, view);
        data = LoadExploreData(state);
    }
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
                      std::ostream& err) {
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
    for (ExplorePlotKind kind : o.plots) figures.push_back(std::make_unique<ExploreFigure>(o, data, kind, climate));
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
