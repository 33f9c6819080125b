#pragma once

#include "export/Export.h"
#include "app/workflow/Pointer.h"
#include "app/workflow/SaveImages.h"
#include "figure/Figure.h"
#include "explore/ColorMap.h"
#include "explore/ExploreModel.h"
#include "sources/DataSource.h"

#include <QStringList>

#include <cstdint>
#include <functional>
#include <utility>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelorin {

struct PlotCells;

// Exit status of pelorin-render.
enum RenderExit : int {
    kExitOk = 0,
    kExitFileError = 1,   // a file cannot be read or holds bad numbers, or a picture cannot be written
    kExitUsageError = 2,  // bad arguments, an override the special-effects checks refuse, or an output
                          // that would replace an input
};

// A pointer read-out asked for on the command line: picture pixel (x, y).
struct ProbeRequest {
    ReadoutPicture picture = ReadoutPicture::Big;
    int x = 0;
    int y = 0;
};

// A data query: --value YEAR,DEPTH, --profile YEAR, --series DEPTH.
struct ValuePoint {
    double year = 0.0;
    double depth = 0.0;
};
enum class DataQueryKind { Value, Profile, Series, Crossing, WindowStats };
// One table of the output, in the order the queries were given: the --value
// table (all points, placed where the first --value stood), or the profile
// or series of profileYears[index] or seriesDepths[index], the crossing
// depths of crossingValues[index], or the window statistics.
struct DataQueryTable {
    DataQueryKind kind = DataQueryKind::Value;
    std::size_t index = 0;
};
// A figure of the Explore view: --plot map, difference, profile (the depth
// profiles at the --profile years) or series (the time series at the
// --series depths) or crossing (the depths where the --crossing values are
// crossed).
// View: the maps of each data set and, with two, their difference in one
// figure, as the Explore window shows them.
enum class ExplorePlotKind { Map, Difference, Profile, Series, Crossing, View };

// A pair of numbers as OLD:YOUNG, TOP:BOTTOM or MIN:MAX.
struct NumberPair {
    double first = 0.0;
    double second = 0.0;
};

// An override as typed, split at its ':' but otherwise unchecked: the
// special-effects checks judge the texts once the data are scanned.
struct TextPair {
    std::string first;
    std::string second;
};

struct RenderOptions {
    std::string data1;
    std::string data2;       // empty for one graph
    std::string batchFile;   // set in batch mode (then data1/data2 are empty)
    std::string legendFile;  // empty: continuous grey scale

    std::optional<TextPair> range1;
    std::optional<TextPair> range2;
    std::optional<std::string> maxDepth;
    std::optional<TextPair> years;  // OLD:YOUNG
    bool alignTop = false;

    std::optional<std::string> prefix;  // empty optional: derived from data file 1
    std::string outDir;                 // empty: the current folder
    ImageFormat format = ImageFormat::Bmp;
    std::vector<ProbeRequest> probes;

    // Figures: set for pdf and svg, and for bmp or png with --scale; then
    // every picture goes through the figure painter.
    std::optional<FigureFormat> figureFormat;
    int scale = 1;
    bool scaled = false;      // --scale given
    bool figurePage = false;  // --figure: also one page of everything shown

    // Data queries: CSV on stdout, no pictures.
    std::vector<ValuePoint> valuePoints;
    std::vector<double> profileYears;
    std::vector<double> seriesDepths;
    std::vector<DataQueryTable> queryTables;
    std::optional<NumberPair> timeWindow;   // OLD:YOUNG, years BP
    std::optional<NumberPair> depthWindow;  // TOP:BOTTOM, mm
    // The Explore view's colours, for --plot.
    std::optional<ColorMapKind> colormap;
    std::optional<NumberPair> valueRange;  // --range MIN:MAX
    bool sharedRange = false;
    bool robustRange = false;  // --robust: ignored beside --range
    bool logScale = false;
    std::optional<double> center;
    // --plot: the Explore figures to write, in the order given.
    std::vector<ExplorePlotKind> plots;
    // --size WxH: the Explore figures' size in logical pixels; else each kind's own.
    std::optional<std::pair<int, int>> plotSize;
    // Analyses: isolines on the maps, crossing depths, the window statistics,
    // values as anomalies against a period (OLD:YOUNG), series and crossings
    // smoothed by a running mean over so many years.
    std::vector<double> isolines;
    std::vector<double> crossingValues;
    bool windowStats = false;
    std::optional<NumberPair> anomaly;
    std::optional<double> runningMean;

    // How NetCDF and CSV files are read (--variable, --index, --delimiter),
    // and --export: the data sets, narrowed by the windows, as NetCDF or CSV.
    SourceOptions sourceOptions;
    std::string exportFile;

    // The animation's shown frames (batch runs only).
    std::string animFrames;  // folder for numbered PNG frames
    std::string animVideo;   // .mp4, .webm or .gif made by ffmpeg
    int fps = 10;

    // How the outputs were made: with provenanceFile, NAME.provenance.json
    // beside every output too.
    bool provenanceFile = false;
    std::string showProvenance;  // --provenance FILE: print its record, run nothing
    std::string remake;          // --remake FILE: run its recorded command again
    bool force = false;          // --remake even from changed inputs
    // The arguments recorded as the run's command (the command line as
    // given, or a remade record's), and the recorded time of a remake.
    std::vector<std::string> commandLine;
    std::optional<std::int64_t> madeAt;
};

// What the parser made of the arguments: options to run with, or the text to
// print and the status to end with (help, or a usage error).
struct ParsedArguments {
    std::optional<RenderOptions> options;
    int exitCode = kExitOk;
    std::string text;  // help (stdout) or the usage error (stderr)
};

// A command-line argument as the parser sees it. Bytes that are not valid
// UTF-8 (a file name in another encoding) become the code units
// 0xDC80..0xDCFF, which ArgumentBytes turns back into the same bytes, so such
// a file is opened by its real name.
QString ArgumentFromBytes(std::string_view bytes);
std::string ArgumentBytes(const QString& argument);

// The text --help prints.
std::string RenderUsage();

// Parses the arguments that follow the program name and checks the form of
// every value.
ParsedArguments ParseRenderArguments(const QStringList& arguments);

// The prefix used without --prefix: data file 1's name without its extension,
// then "_".
std::string DefaultPrefix(const std::string& dataFile1);

// Whether a prefix keeps every file inside the output folder.
bool IsSafePrefix(const std::string& prefix);

// The data files of a data query, --plot or --export as data sources: files
// of the program's own layouts selected and scanned as for the pictures (with
// the overrides); NetCDF and CSV files by their readers. With `onlyQueried`,
// files of the program's own layouts and NetCDF variables keep only the
// cells the --value, --profile and --series tables read (CellQueriesOnly must
// hold); CSV files are read whole either way.
SourceList LoadQuerySources(const RenderOptions& options, ProgramState& state, MainView& view,
                            bool onlyQueried = false);
// The first one or two of those sources as data sets.
ExploreData LoadQueryData(const RenderOptions& options, ProgramState& state, MainView& view);

// The data queries, --plot figures and --export of `sources` (the state gives
// the climate file and the files a run must not write over). Returns the exit
// status; errors are thrown as PelorinError.
// With `cells`, the sources hold the coordinates alone and the figures read
// their cells through it (ExploreFigure).
int AnswerFromSources(const RenderOptions& options, const SourceList& sources, const ProgramState& state,
                      std::ostream& out, std::ostream& err, const PlotCells* cells = nullptr);

// Runs a parsed command: scan, overrides, drawing, read-outs and pictures.
// Read-out captions and the paths written go to `out`, one a line; errors go
// to `err`. Returns the exit status. Needs a QGuiApplication (fonts). The
// scan reads the data files as `scan` says (tests look at the files there).
int RunRender(const RenderOptions& options, std::ostream& out, std::ostream& err, const ScanOptions& scan = {});

// Whether a run draws Explore figures, whose plot is a widget: it needs a
// QApplication, where every other run does with a QGuiApplication.
bool NeedsWidgets(const RenderOptions& options);

// The whole command after the program name: parse, then run. `beforeRun`,
// when given, is called with the parsed options before the run (the
// command makes its application object there, as the options ask).
int RenderMain(const QStringList& arguments, std::ostream& out, std::ostream& err, const ScanOptions& scan = {},
               const std::function<void(const RenderOptions&)>& beforeRun = {});

}  // namespace pelorin
