#include "cli/RenderCommand.h"

#include "app/workflow/Batch.h"
#include "app/workflow/Figures.h"
#include "app/workflow/ProgramStart.h"
#include "cli/AnimationOutput.h"
#include "cli/DataQueries.h"
#include "cli/ExplorePlots.h"
#include "cli/RemakeCommand.h"
#include "cli/RenderOptionTable.h"
#include "app/workflow/ShowGraphs.h"
#include "core/DataFile.h"
#include "core/PelorinError.h"
#include "core/Text.h"
#include "picture/QtText.h"
#include "core/TextReader.h"
#include "effects/SpecialEffects.h"
#include "sources/DataExport.h"
#include "app/workflow/Workflow.h"

#include <QCommandLineParser>
#include <QString>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <system_error>

#include <cerrno>
#include <cstring>

namespace pelorin {

namespace {

namespace fs = std::filesystem;

constexpr const char* kProgram = "pelorin-render";

// The command writes many files in a row: each replaces its old file whole,
// by a rename, but nobody waits for it to reach the disk before the next.
constexpr bool kFlushToDisk = false;

// Answers the workflow the way a user of the viewer would: the open dialog
// picks the files given on the command line, the legend editor and the
// special-effects window close at once (their work is done by --legend and
// the overrides), and the animation plays without pauses.
class HeadlessPlatform : public Platform {
public:
    explicit HeadlessPlatform(std::vector<std::string> files = {}) : files_(std::move(files)) {}

    std::optional<std::string> askDataFile(const std::string& /*title*/) override {
        if (next_ >= files_.size()) return std::nullopt;
        return files_[next_++];
    }
    bool showLegendEditor() override { return false; }
    void showSpecialEffects(bool) override {}
    void showMessage(const std::string& /*text*/) override {}
    void sleepMs(int /*ms*/) override {}
    void animationFrameShown(std::int64_t year) override {
        if (onFrame) onFrame(year);
    }

    std::function<void(std::int64_t)> onFrame;

private:
    std::vector<std::string> files_;
    std::size_t next_ = 0;
};

// An override the special-effects checks refused, as the window says it.
[[noreturn]] void Refuse(const char* option, const std::string& value) {
    throw PelorinError(std::string("Modifications unacceptable: ") + option + " " + value, {}, 0,
                       PelorinError::Kind::Refused);
}

// Every file the run reads.
std::vector<std::string> InputFiles(const RenderOptions& o, const ProgramState& state) {
    std::vector<std::string> files;
    for (const std::string* f : {&o.batchFile, &o.legendFile, &state.DataFileName1, &state.DataFileName2,
                                 &state.LegFileName, &state.ClimFileName})
        if (!f->empty()) files.push_back(*f);
    return files;
}

void RefuseOutputsOverInputs(const std::vector<std::string>& outputs, const std::vector<std::string>& inputs) {
    for (const std::string& output : outputs)
        for (const std::string& input : inputs)
            if (SameFile(output, input))
                throw PelorinError("the output file " + output + " would replace the input file " + input +
                                       "; choose another --out or --prefix",
                                   {}, 0, PelorinError::Kind::Refused);
}

// A folder standing where an output belongs: found before anything is
// written, so no earlier output of the run is replaced in vain.
void RefuseFoldersAtOutputs(const std::vector<std::string>& outputs) {
    for (const std::string& output : outputs) {
        std::error_code ec;
        if (fs::is_directory(fs::symlink_status(output, ec)))
            throw PelorinError(std::string("The file cannot be written (") + std::strerror(EISDIR) + ")", output, 0,
                               PelorinError::Kind::Io);
    }
}

std::string Text(const TextPair& p) { return p.first + ":" + p.second; }

// The overrides, with the checks of the special-effects window's "Apply"
// buttons. The window refuses a range for data set 2 whenever one graph is
// shown (its fields then hold "-"), and so does --range2.
void ApplyOverrides(const RenderOptions& o, ProgramState& state) {
    if (o.range1 && !ApplyValueRange(state, 1, o.range1->first, o.range1->second))
        Refuse("--range1", Text(*o.range1));
    if (o.range2 && (state.NGraphs != 2 || !ApplyValueRange(state, 2, o.range2->first, o.range2->second)))
        Refuse("--range2", Text(*o.range2));
    if (o.maxDepth && !ApplyDepth(state, *o.maxDepth)) Refuse("--max-depth", *o.maxDepth);
    if (o.years && !ApplyYears(state, o.years->first, o.years->second))
        Refuse("--years", Text(*o.years));
    if (o.alignTop) state.AlignTop = true;
}

// The format of the --figure page: the figure format, else the picture format.
FigureFormat PageFormat(const RenderOptions& o) {
    return o.figureFormat.value_or(o.format == ImageFormat::Png ? FigureFormat::Png : FigureFormat::Bmp);
}

// The animation's pictures, named like the ones "Save Images" writes.
struct AnimationPicture {
    const Picture* picture;
    const char* suffix;
};

std::vector<AnimationPicture> AnimationPictures(const MainView& view) {
    std::vector<AnimationPicture> pictures{{&view.Image3, "legend"}, {&view.imgANIM, "anim"}};
    if (view.imgANIM1.visible) pictures.push_back({&view.imgANIM1, "anim1"});
    return pictures;
}

void PrepareOutDir(const std::string& outDir) {
    if (outDir.empty()) return;
    std::error_code made;
    fs::create_directories(outDir, made);
    std::error_code ec;
    if (fs::is_directory(outDir, ec)) return;
    // The system's reason: a file in the way, no permission, a full disk.
    const std::string reason = made ? made.message() : ec ? ec.message() : std::strerror(ENOTDIR);
    throw PelorinError("The output folder cannot be created (" + reason + ")", outDir, 0, PelorinError::Kind::Io);
}

ParsedArguments UsageError(const std::string& what) {
    ParsedArguments r;
    r.exitCode = kExitUsageError;
    r.text = std::string(kProgram) + ": " + what + "\nTry '" + kProgram + " --help'.\n";
    return r;
}

// Rules that tie options together, once each option has been taken.
std::string CheckCombinations(RenderOptions& o) {
    if (o.scaled) {
        if (o.figureFormat) return "--scale is for bmp and png: pdf and svg have no pixel size";
        o.figureFormat = o.format == ImageFormat::Png ? FigureFormat::Png : FigureFormat::Bmp;
    }
    if ((!o.animFrames.empty() || !o.animVideo.empty()) && o.batchFile.empty())
        return "--anim-frames and --anim-video need --batch: a batch file starts the animation";
    return CheckDataQueryCombinations(o);
}

// Whether the option of this name takes a value (and so may swallow the next
// argument).
bool TakesValue(const QString& name) {
    for (const RenderOptionSpec& spec : RenderOptionTable())
        if (name == QLatin1String(spec.name)) return spec.valueName != nullptr;
    return false;
}

}  // namespace

QString ArgumentFromBytes(std::string_view bytes) { return FromFileName(bytes); }

std::string ArgumentBytes(const QString& argument) { return ToFileName(argument); }

std::string RenderUsage() {
    std::string text = "pelorin-render [options] DATA1 [DATA2]\n"
                       "pelorin-render [options] --batch FILE\n"
                       "pelorin-render --provenance FILE\n"
                       "pelorin-render --remake FILE [--out DIR] [--force]\n"
                       "pelorin-render --help | --version\n";
    for (const RenderOptionSpec& spec : RenderOptionTable()) {
        std::string synopsis = OptionSynopsis(spec);
        if (synopsis.size() < 17) synopsis.resize(17, ' ');
        text += "  " + synopsis + "  " + spec.help + "\n";
    }
    return text;
}

std::string DefaultPrefix(const std::string& dataFile1) {
    return fs::path(dataFile1).filename().stem().string() + "_";
}

bool IsSafePrefix(const std::string& prefix) {
    return prefix.find('/') == std::string::npos && prefix.find("..") == std::string::npos;
}

ParsedArguments ParseRenderArguments(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const RenderOptionSpec& spec : RenderOptionTable()) {
        QStringList names{QString::fromLatin1(spec.name)};
        if (names.first() == u"help") names.prepend(QStringLiteral("h"));
        parser.addOption(QCommandLineOption(names, {}, spec.valueName ? QString::fromLatin1(spec.valueName) : QString()));
    }
    if (!parser.parse(QStringList{QString::fromLatin1(kProgram)} + arguments))
        return UsageError(parser.errorText().toStdString());

    if (parser.isSet(QStringLiteral("help"))) {
        ParsedArguments r;
        r.text = RenderUsage();
        return r;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        ParsedArguments r;
        r.text = VersionLine(kProgram) + "\n";
        return r;
    }
    for (const RenderOptionSpec& spec : RenderOptionTable())
        if (!spec.repeatable && parser.values(QString::fromLatin1(spec.name)).size() > 1)
            return UsageError(std::string("--") + spec.name + " may be given only once");

    // The operands first: what the run reads decides which options fit.
    const QStringList positional = parser.positionalArguments();
    RenderOptions o;
    // Reading a record, or remaking from one: the record holds the rest.
    for (const char* alone : {"provenance", "remake"}) {
        if (!parser.isSet(QString::fromLatin1(alone))) continue;
        if (!positional.isEmpty()) return UsageError(std::string("--") + alone + " takes no data files");
        for (const RenderOptionSpec& spec : RenderOptionTable()) {
            const std::string name = spec.name;
            const bool fits = name == alone || (std::string(alone) == "remake" && (name == "out" || name == "force"));
            const bool given = parser.isSet(QString::fromLatin1(spec.name));
            if (!fits && given)
                return UsageError(std::string("--") + alone + " takes " +
                                  (std::string(alone) == "remake" ? "only --out and --force" : "no other option") +
                                  ", got --" + name);
            if (fits && given && spec.take)
                for (const QString& value : spec.valueName ? parser.values(QString::fromLatin1(spec.name)) : QStringList{QString()})
                    if (std::string error = spec.take(value, o); !error.empty()) return UsageError(error);
        }
        ParsedArguments r;
        r.options = std::move(o);
        return r;
    }
    if (parser.isSet(QStringLiteral("force"))) return UsageError("--force goes with --remake");
    if (parser.isSet(QStringLiteral("batch"))) {
        if (!positional.isEmpty()) return UsageError("--batch takes no data files on the command line");
        if (parser.isSet(QStringLiteral("legend")))
            return UsageError("--legend cannot be combined with --batch: the batch file chooses the legend");
    } else {
        if (positional.isEmpty()) return UsageError("no data file given");
        if (positional.size() > 2)
            return UsageError("at most two data files, got " + std::to_string(positional.size()));
        o.data1 = ArgumentBytes(positional[0]);
        if (positional.size() == 2) o.data2 = ArgumentBytes(positional[1]);
        if (o.data1.empty() || (positional.size() == 2 && o.data2.empty()))
            return UsageError("a data file name is empty");
    }

    for (const RenderOptionSpec& spec : RenderOptionTable()) {
        const QString name = QString::fromLatin1(spec.name);
        if (!spec.take || !parser.isSet(name)) continue;
        const QStringList values = spec.valueName ? parser.values(name) : QStringList{QString()};
        for (const QString& value : values)
            if (std::string error = spec.take(value, o); !error.empty()) return UsageError(error);
    }
    OrderDataQueries(arguments, TakesValue, o);
    if (std::string error = CheckCombinations(o); !error.empty()) return UsageError(error);
    for (const QString& argument : arguments) o.commandLine.push_back(ArgumentBytes(argument));

    ParsedArguments r;
    r.options = std::move(o);
    return r;
}

namespace {

// Every file a run writes after its drawing, known before the first is
// written: the pictures (or figures) with their paths, then the figure page.
struct OutputPlan {
    std::string prefix;
    bool animation = false;  // the animation's pictures instead of the graphs'
    std::vector<std::pair<const Picture*, std::string>> pictures;  // picture, file name suffix
    std::vector<std::string> paths;                                 // every file, in the order written
};

// The animation's outputs, planned at its first frame, when every input is
// known: the video, and the frames' folder and name pattern.
struct AnimationPlan {
    std::string framesFolder;
    std::string framePrefix;
    std::string video;
};

std::string Prefix(const RenderOptions& o, const ProgramState& state) {
    return o.prefix ? *o.prefix : DefaultPrefix(state.DataFileName1);
}

AnimationPlan PlanAnimation(const RenderOptions& o, const ProgramState& state) {
    return {o.animFrames, Prefix(o, state) + "frame", o.animVideo};
}

// The video must not replace an input, nor may a frame: each frame name an
// input holds would be written over or removed as an earlier frame.
void RefuseAnimationOutputs(const AnimationPlan& plan, const std::vector<std::string>& inputs) {
    if (!plan.video.empty()) RefuseOutputsOverInputs({plan.video}, inputs);
    if (!plan.framesFolder.empty()) RefuseOutputsOverInputs(EarlierFrames(plan.framesFolder, plan.framePrefix), inputs);
}

std::vector<std::string> DataFiles(const RenderOptions& o) {
    std::vector<std::string> files{o.data1};
    if (!o.data2.empty()) files.push_back(o.data2);
    return files;
}

// Selects and scans the data files as the window's open dialog would, then
// applies the overrides.
void SelectDataFiles(const RenderOptions& o, ProgramState& state, MainView& view, HeadlessPlatform& platform) {
    view.itemIndex = o.data2.empty() ? 0 : 1;
    Do_rdgrpNoGraphsClick(state, view);
    Do_bttnSelectFilesClick(state, view, platform);
    ApplyOverrides(o, state);
}

// Runs the batch file or the viewing pass of the data files; with
// `onFrame`, the animation's shown frames go to it. Returns whether the run
// ended in the animation.
bool Draw(const RenderOptions& o, ProgramState& state, MainView& view,
          const std::function<void(std::int64_t)>& onFrame) {
    if (!o.batchFile.empty()) {
        HeadlessPlatform platform;
        platform.onFrame = onFrame;
        // The legend is read where the batch file names it: the command
        // writes nothing but its pictures, and nothing outside --out.
        RunBatchFile(
            o.batchFile, state, view, platform, [&o](ProgramState& s) { ApplyOverrides(o, s); },
            BatchLegend::InPlace);
        // The graph view hides the animation pictures; the animation shows them.
        return view.imgANIM.visible;
    }
    HeadlessPlatform platform(DataFiles(o));
    SelectDataFiles(o, state, view, platform);
    if (o.legendFile.empty()) {
        Do_bttnContLegClick(state, view);
        Do_bttnShowGraphsClick(state, view, platform);
    } else {
        Do_bttnDefineLegendClick(state, view, platform);
        Do_bttnShowGraphsClick(state, view, platform, o.legendFile);
    }
    return false;
}

}  // namespace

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

// The files of a run of SampledPlotsOnly scanned, as their coordinates
// alone, with the range of each file's values as its scan found them
// (nothing for a file without a value, or where the scan forgave a broken
// matrix); nothing when a file is not of the program's own layouts.
std::optional<SourceList> LoadPlotCoordinates(const RenderOptions& o, ProgramState& state, MainView& view,
                                              std::array<std::optional<ValueRange>, 2>& ranges) {
    const std::vector<std::string> files = DataFiles(o);
    if (!OwnLayoutsOnly(files)) return std::nullopt;
    HeadlessPlatform platform(files);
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
        SelectDataFiles(o, state, view, platform);
    } catch (...) {
        state.scanOptions.afterScan = before;
        throw;
    }
    state.scanOptions.afterScan = before;
    if (!state.MatrixEndedEarly.empty()) ranges = {};
    return SourcesOf(ExploreCoordinates(state), state);
}

// Whether the scan's ranges give the maps' colours: the user's range
// needs none; else every data set's range, of values above 0 on a log scale.
bool RangesServe(const RenderOptions& o, const std::array<std::optional<ValueRange>, 2>& ranges) {
    if (o.valueRange) return true;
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
        return OpenSources(files, o.sourceOptions, state);
    }
    HeadlessPlatform platform(files);
    SelectDataFiles(o, state, view, platform);
    return SourcesOf(onlyQueried ? LoadQueriedCells(o, state) : LoadExploreData(state), state);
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
    out.flush();
    if (!out) {
        err << kProgram << ": cannot write to standard output\n";
        return kExitFileError;
    }
    return kExitOk;
}

namespace {

// The data queries, the Explore figures and the export: the files are read
// into data sources and asked; nothing is drawn.
int RunDataQueries(const RenderOptions& o, ProgramState& state, MainView& view, std::ostream& out,
                   std::ostream& err) {
    // Maps in PNG read the cells their pixels show, coloured over the
    // scan's ranges, where those give the colours.
    PlotCells cells;
    if (SampledPlotsOnly(o))
        if (std::optional<SourceList> coordinates = LoadPlotCoordinates(o, state, view, cells.ranges)) {
            if (!RangesServe(o, cells.ranges))
                return AnswerFromSources(o, SourcesOf(LoadExploreData(state), state), state, out, err);
            cells.load = [&state](const CellRegion& wanted1, const CellRegion& wanted2) {
                return LoadExploreCells(state, wanted1, wanted2);
            };
            return AnswerFromSources(o, *coordinates, state, out, err, &cells);
        }
    return AnswerFromSources(o, LoadQuerySources(o, state, view, CellQueriesOnly(o)), state, out, err);
}

OutputPlan PlanOutputs(const RenderOptions& o, const ProgramState& state, const MainView& view, bool animation) {
    OutputPlan plan;
    plan.prefix = Prefix(o, state);
    plan.animation = animation;
    if (animation) {
        for (const AnimationPicture& p : AnimationPictures(view)) plan.pictures.push_back({p.picture, p.suffix});
    } else {
        plan.pictures = PicturesToSave(state, view);
    }
    const std::string extension = o.figureFormat ? FigureExtension(*o.figureFormat) : ImageExtension(o.format);
    for (const auto& [picture, suffix] : plan.pictures)
        plan.paths.push_back(PathInFolder(o.outDir, plan.prefix + suffix + extension));
    if (o.figurePage) plan.paths.push_back(PathInFolder(o.outDir, plan.prefix + "figure" + FigureExtension(PageFormat(o))));
    return plan;
}

// Writes the planned files, printing each path. Figures carry `record`
// (the classic pictures stay as they always were).
void WriteOutputs(const OutputPlan& plan, const RenderOptions& o, const ProgramState& state, const MainView& view,
                  std::ostream& out, const std::optional<ProvenanceRecord>& record) {
    PrepareOutDir(o.outDir);
    const FileMetadata metadata = record ? RunMetadata(*record) : FileMetadata{};
    if (o.figureFormat) {
        for (const std::string& path :
             SaveFigures(state, view, plan.pictures, o.outDir, plan.prefix, *o.figureFormat, o.scale, metadata))
            out << PrintableName(path) << '\n';
    } else if (plan.animation) {
        for (const auto& [picture, suffix] : plan.pictures) {
            const std::string path = PicturePath(o.outDir, plan.prefix, suffix, o.format);
            SavePicture(picture->canvas, path, o.format, kFlushToDisk);
            out << PrintableName(path) << '\n';
        }
    } else {
        for (const std::string& path : SavePictures(state, view, o.outDir, plan.prefix, o.format, kFlushToDisk).paths)
            out << PrintableName(path) << '\n';
    }
    if (o.figurePage)
        out << PrintableName(SaveFigurePage(state, view, o.outDir, plan.prefix, PageFormat(o), o.scale, metadata))
            << '\n';
}

// The first shown data file that has no header: the animation reads its
// rows by the header's row count, so such a file is shown without frames.
std::string PlainDataFile(const ProgramState& state, bool twoGraphs) {
    for (const std::string* path : {&state.DataFileName1, twoGraphs ? &state.DataFileName2 : nullptr}) {
        if (!path || path->empty()) continue;
        try {
            TextReader reader(*path);
            if (!ReadDataHeader(reader).headed) return *path;
        } catch (const PelorinError&) {
        }
    }
    return {};
}

}  // namespace

int RunRender(const RenderOptions& o, std::ostream& out, std::ostream& err, const ScanOptions& scan) {
    auto state = std::make_unique<ProgramState>();
    state->scanOptions = scan;
    auto view = std::make_unique<MainView>();
    if (o.figureFormat || o.figurePage) RecordPictures(*view);
    try {
        if (!o.animVideo.empty() && FindFfmpeg().empty())
            throw PelorinError("--anim-video needs ffmpeg, which is not on the PATH: install Debian's ffmpeg package",
                               {}, 0, PelorinError::Kind::Io);
        if (!o.animFrames.empty()) PrepareOutDir(o.animFrames);

        // The video and the frames are written as the animation plays; by
        // its first frame every input is known.
        std::unique_ptr<AnimationOutput> frames;
        std::function<void(std::int64_t)> onFrame;
        if (!o.animFrames.empty() || !o.animVideo.empty()) {
            onFrame = [&](std::int64_t year) {
                if (!frames) {
                    const AnimationPlan plan = PlanAnimation(o, *state);
                    RefuseAnimationOutputs(plan, InputFiles(o, *state));
                    frames = std::make_unique<AnimationOutput>(plan.framesFolder, plan.framePrefix, plan.video, o.fps);
                }
                frames->frame(AnimationFrame(*view), year);
            };
        }
        if (HasDataQueries(o) || !o.plots.empty() || !o.exportFile.empty()) return RunDataQueries(o, *state, *view, out, err);
        const bool animation = Draw(o, *state, *view, onFrame);

        for (const ProbeRequest& p : o.probes) {
            const auto caption = PointerReadout(*state, *view, p.picture, p.x, p.y);
            out << caption.value_or(std::string()) << '\n';
        }

        if (onFrame) {
            if (!frames) {
                if (animation)
                    if (const std::string plain = PlainDataFile(*state, view->itemIndex == 1); !plain.empty())
                        throw PelorinError("The animation shows no frames: " + plain +
                                               " is a plain-layout data file, and only a headed data file (with "
                                               "its row count) can be animated",
                                           o.batchFile, 0, PelorinError::Kind::Refused);
                throw PelorinError("The batch file shows no animation: no frames were written", o.batchFile, 0,
                                   PelorinError::Kind::Refused);
            }
            frames->finish();
            if (!o.animVideo.empty()) out << PrintableName(o.animVideo) << '\n';
        }

        const OutputPlan plan = PlanOutputs(o, *state, *view, animation);
        RefuseOutputsOverInputs(plan.paths, InputFiles(o, *state));
        RefuseFoldersAtOutputs(plan.paths);
        std::optional<ProvenanceRecord> record;
        if (o.figureFormat || o.figurePage || o.provenanceFile) record = RunProvenance(o, InputFiles(o, *state));
        WriteOutputs(plan, o, *state, *view, out, record);
        if (o.provenanceFile) {
            std::vector<std::string> outputs = plan.paths;
            if (!o.animVideo.empty()) outputs.push_back(o.animVideo);
            for (const std::string& path : WriteProvenanceFiles(*record, outputs)) out << PrintableName(path) << '\n';
        }
        // Only now, with every output written, do this run's frames take
        // the place of an earlier run's.
        if (frames) frames->commitFrames();

        // The viewer forgives a headed matrix that ends at a bad number and
        // draws the rows before it; a script should still hear of it.
        for (const std::string& trapped : state->MatrixEndedEarly)
            err << kProgram << ": warning: " << trapped << " (the rows before it are drawn)\n";
        for (const std::string& warning : TakeNulByteWarnings(*state))
            err << kProgram << ": warning: " << warning << '\n';
        out.flush();
        if (!out) {
            err << kProgram << ": cannot write to standard output\n";
            return kExitFileError;
        }
        return kExitOk;
    } catch (const PelorinError& e) {
        // A file that looks like UTF-16 text is the likely reason.
        for (const std::string& warning : TakeNulByteWarnings(*state))
            err << kProgram << ": warning: " << warning << '\n';
        err << kProgram << ": " << e.what() << '\n';
        return e.kind() == PelorinError::Kind::Refused ? kExitUsageError : kExitFileError;
    } catch (const std::bad_alloc&) {
        err << kProgram << ": " << kOutOfMemory << '\n';
        return kExitFileError;
    } catch (const std::exception& e) {
        err << kProgram << ": " << e.what() << '\n';
        return kExitFileError;
    }
}

namespace {

int ParseAndRender(const QStringList& arguments, std::ostream& out, std::ostream& err, const ScanOptions& scan,
                   const std::function<void(const RenderOptions&)>& beforeRun) {
    const ParsedArguments parsed = ParseRenderArguments(arguments);
    if (parsed.options && !parsed.options->showProvenance.empty())
        return ShowProvenance(parsed.options->showProvenance, out, err);
    if (parsed.options && !parsed.options->remake.empty()) return Remake(*parsed.options, out, err, scan);
    if (!parsed.options) {
        std::ostream& stream = parsed.exitCode == kExitOk ? out : err;
        stream << parsed.text << std::flush;
        if (parsed.exitCode == kExitOk && !out) {
            err << kProgram << ": cannot write to standard output\n";
            return kExitFileError;
        }
        return parsed.exitCode;
    }
    if (beforeRun) beforeRun(*parsed.options);
    return RunRender(*parsed.options, out, err, scan);
}

}  // namespace

bool NeedsWidgets(const RenderOptions& options) { return !options.plots.empty(); }

int RenderMain(const QStringList& arguments, std::ostream& out, std::ostream& err, const ScanOptions& scan,
               const std::function<void(const RenderOptions&)>& beforeRun) {
    // The command's boundary: memory that runs out anywhere, the parsing and
    // the state's setting-up included, is an error like any other.
    try {
        return ParseAndRender(arguments, out, err, scan, beforeRun);
    } catch (const std::bad_alloc&) {
        err << kProgram << ": " << kOutOfMemory << '\n';
        return kExitFileError;
    }
}

}  // namespace pelorin
