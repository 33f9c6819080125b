/*
 * Holds the command-line options as one constant table, from which a parser, the help text and the
 * manual page can all be driven. Each value-taking row carries a function that checks the form of
 * one value, stores it in the shared RenderOptions and returns an empty string, or returns the
 * usage error to print. Checks here concern a single value; rules between options belong
 * elsewhere. The help and version rows have no function, so a caller must deal with them before
 * calling through the row. The functions at the end turn the same rows into synopsis lines and
 * roff text.
 */
#include "cli/RenderOptionTable.h"

#include "app/workflow/MainView.h"
#include "app/workflow/ProgramStart.h"
#include "cli/AnimationOutput.h"
#include "cli/DataQueries.h"
#include "cli/RenderCommand.h"

#include <array>

namespace pelorin {

namespace {

// A whole number of at most six digits below `limit`.
bool ParseCoordinate(const QString& text, int limit, int& value) {
    // Six digits at most means 999999 at most, so the conversion below cannot overflow an int
    // however long the argument is.
    if (text.isEmpty() || text.size() > 6) return false;
    // Checked by hand because toInt is more lenient: it would take a sign or surrounding spaces,
    // so "+5" or " 5" would pass. With digits alone the result can't be negative either.
    for (QChar c : text)
        if (c < u'0' || c > u'9') return false;
    value = text.toInt();
    // The limit itself is refused: with limit 9, "8" passes and "9" does not. The value has
    // already been written by then, so a caller must not use it after false; the callers here
    // answer false with a usage error.
    return value < limit;
}

// Splits at the one ':' and judges nothing else. "5:10" gives "5" and "10", and ":10" gives an
// empty first half, which still counts as a pair.
std::optional<TextPair> SplitPair(const QString& text) {
    const qsizetype colon = text.indexOf(u':');
    // Exactly one colon is required, so "10" and "1:2:3" are both refused instead of being cut at
    // an arbitrary place.
    if (colon < 0 || text.indexOf(u':', colon + 1) >= 0) return std::nullopt;
    return TextPair{text.left(colon).toStdString(), text.mid(colon + 1).toStdString()};
}

// For messages only. A name that has to be opened goes through ArgumentBytes instead, since
// toStdString writes UTF-8 and does not restore bytes that were not valid UTF-8 to begin with.
std::string Quoted(const QString& s) { return "'" + s.toStdString() + "'"; }

// Reads the same canvas sides that bound the probe's coordinates, so the message and the check
// agree. A picture shown as 640x400 takes X up to 639 and Y up to 399.
std::string SizeText(const Picture& p) {
    return std::to_string(p.canvas.width()) + "x" + std::to_string(p.canvas.height());
}

// VIEW:X,Y with X,Y inside the picture VIEW names, as the main window sizes it.
std::string TakeProbe(const QString& text, RenderOptions& o) {
    // Built only to ask for its picture sizes, so the bounds follow the view's own layout and no
    // numbers are repeated here.
    const MainView sizes;
    // Put together before any check because every refusal below returns this same text. The size
    // of Image1 stands for both small pictures in the message, while the check uses the canvas of
    // the picture chosen.
    const std::string usage = "--probe expects VIEW:X,Y with VIEW big, 1 or 2 and X,Y a pixel of that picture (big " +
                              SizeText(sizes.imgBIG) + ", 1 and 2 " + SizeText(sizes.Image1) + "), got " +
                              Quoted(text);
    // Only the first colon divides the argument. A second one stays in the coordinate part and is
    // refused there, as it is not a digit: "big:1:2,3" fails on "1:2".
    const qsizetype colon = text.indexOf(u':');
    if (colon < 0) return usage;
    const QString view = text.left(colon);
    const QStringList xy = text.mid(colon + 1).split(u',');
    // Exactly one comma is needed; "big:10" gives one part and "big:1,2,3" gives three, and both
    // are refused.
    if (xy.size() != 2) return usage;

    ProbeRequest probe;
    // Set together with probe.picture in each branch that goes on, so it is not null when the
    // bounds are read. A further picture needs both assignments.
    const Picture* picture = nullptr;
    if (view == u"big") {
        probe.picture = ReadoutPicture::Big;
        picture = &sizes.imgBIG;
    } else if (view == u"1") {
        probe.picture = ReadoutPicture::Image1;
        picture = &sizes.Image1;
    } else if (view == u"2") {
        probe.picture = ReadoutPicture::Image2;
        picture = &sizes.Image2;
    } else {
        return usage;
    }
    // Both coordinates count from 0 and must lie below the canvas side. They are parsed into the
    // local probe, so a bad Y after a good X leaves the options untouched.
    if (!ParseCoordinate(xy[0], picture->canvas.width(), probe.x) ||
        !ParseCoordinate(xy[1], picture->canvas.height(), probe.y))
        return usage;
    // Appended, not assigned: the option is repeatable, and the probes keep the order in which
    // they were given.
    o.probes.push_back(probe);
    return {};
}

// Shared by the options whose two halves stay text. The target is assigned before the test, so a
// malformed value leaves it empty. The order of the halves is not checked: "10:2" is accepted at
// this stage.
std::string TakePair(const char* option, const char* form, const QString& value, std::optional<TextPair>& target) {
    target = SplitPair(value);
    if (!target) return std::string("--") + option + " expects " + form + ", got " + Quoted(value);
    return {};
}

// A file or folder name, byte for byte as given.
std::string TakeName(const QString& value, std::string& target, const char* ifEmpty) {
    // ArgumentBytes keeps a file name in another encoding openable, which a plain conversion to
    // UTF-8 would not. An empty name is the only thing refused; whether the file or folder exists
    // is not looked at here.
    target = ArgumentBytes(value);
    return target.empty() ? ifEmpty : std::string();
}

// To add an option: add a row here (name, value name or nullptr, help line,
// repeatable, and a function that takes one value into RenderOptions and
// returns a usage error or ""), add its field to RenderOptions, and act on
// that field in RunRender. Rules that tie two options together go in
// CheckCombinations (cli/RenderCommand.cpp). The parser, --help and the
// manual page follow from the row.
constexpr std::array kOptions{
    RenderOptionSpec{"legend", "FILE", "colour by the classes of this legend file (default: continuous grey scale)",
                     false,
                     [](const QString& v, RenderOptions& o) { return TakeName(v, o.legendFile, "--legend needs a file name"); }},
    RenderOptionSpec{"range1", "MIN:MAX", "value range of data set 1, as the special-effects window sets it", false,
                     [](const QString& v, RenderOptions& o) { return TakePair("range1", "MIN:MAX", v, o.range1); }},
    RenderOptionSpec{"range2", "MIN:MAX", "value range of data set 2", false,
                     [](const QString& v, RenderOptions& o) { return TakePair("range2", "MIN:MAX", v, o.range2); }},
    RenderOptionSpec{"max-depth", "MM", "deepest depth shown (as the special-effects window)", false,
                     [](const QString& v, RenderOptions& o) {
                         // Kept as typed and accepted whatever it holds, even if it is not a
                         // number, because it is judged only once the data are scanned.
                         o.maxDepth = v.toStdString();
                         return std::string();
                     }},
    RenderOptionSpec{"years", "OLD:YOUNG", "time window in years BP, OLD > YOUNG (as the special-effects window)",
                     false,
                     [](const QString& v, RenderOptions& o) { return TakePair("years", "OLD:YOUNG", v, o.years); }},
    RenderOptionSpec{"align-top", nullptr, "a narrower data set is aligned at the top of the single view", false,
                     [](const QString&, RenderOptions& o) {
                         // A row without a value name still gets a value argument, since all rows
                         // share one function signature. It is ignored, and with nothing to check
                         // a switch can't fail.
                         o.alignTop = true;
                         return std::string();
                     }},
    RenderOptionSpec{"prefix", "TEXT",
                     "name prefix of the files written (default: DATA1's file name without its extension, then \"_\")",
                     false,
                     [](const QString& v, RenderOptions& o) {
                         // Stored as an optional, so a prefix that was given stays distinct from
                         // none at all, in which case the name is derived from the first data
                         // file.
                         o.prefix = ArgumentBytes(v);
                         if (!IsSafePrefix(*o.prefix))
                             return "--prefix must not contain '/' or '..' (files are written only inside --out), got " +
                                    Quoted(v);
                         return std::string();
                     }},
    RenderOptionSpec{"out", "DIR", "folder for the files (default: the current folder)", false,
                     [](const QString& v, RenderOptions& o) { return TakeName(v, o.outDir, "--out needs a folder name"); }},
    RenderOptionSpec{"format", "bmp|png|pdf|svg",
                     "default bmp; pdf and svg are figures: text as text, lines as lines, every data cell of the window "
                     "kept",
                     false,
                     [](const QString& v, RenderOptions& o) {
                         // The raster formats go into format and the vector ones into
                         // figureFormat; a set figureFormat is what sends the pictures through the
                         // figure painter. The match is exact, so "PNG" is refused.
                         if (v == u"bmp")
                             o.format = ImageFormat::Bmp;
                         else if (v == u"png")
                             o.format = ImageFormat::Png;
                         else if (v == u"pdf")
                             o.figureFormat = FigureFormat::Pdf;
                         else if (v == u"svg")
                             o.figureFormat = FigureFormat::Svg;
                         else
                             return "--format expects bmp, png, pdf or svg, got " + Quoted(v);
                         return std::string();
                     }},
    RenderOptionSpec{"scale", "N", "bmp or png figures at N times the screen size (1 to 8)", false,
                     [](const QString& v, RenderOptions& o) {
                         // The limit is exclusive, hence 9 for a largest scale of 8.
                         // ParseCoordinate lets 0 through, so the lower bound needs its own test.
                         if (!ParseCoordinate(v, 9, o.scale) || o.scale < 1)
                             return "--scale expects a whole number from 1 to 8, got " + Quoted(v);
                         // Recorded apart from the number because --scale 1 equals the default
                         // value and could not otherwise be told from no --scale.
                         o.scaled = true;
                         return std::string();
                     }},
    RenderOptionSpec{"figure", nullptr, "also one figure page of everything shown (PREFIXfigure.FORMAT)", false,
                     [](const QString&, RenderOptions& o) {
                         o.figurePage = true;
                         return std::string();
                     }},
    RenderOptionSpec{"anim-frames", "DIR",
                     "with --batch: every shown animation frame as a numbered PNG in DIR (PREFIXframe000001.png, ...); "
                     "they replace the earlier frames of that name pattern in DIR only once the whole run has succeeded, "
                     "nothing else in DIR",
                     false,
                     [](const QString& v, RenderOptions& o) {
                         return TakeName(v, o.animFrames, "--anim-frames needs a folder name");
                     }},
    RenderOptionSpec{"anim-video", "FILE",
                     "with --batch: the animation as FILE.mp4, .webm or .gif, made by ffmpeg (Debian package ffmpeg); "
                     "FILE is replaced only when ffmpeg succeeds",
                     false,
                     [](const QString& v, RenderOptions& o) {
                         // The video type comes from the name's ending alone; an empty answer from
                         // VideoKind means the ending is not one of the accepted ones.
                         o.animVideo = ArgumentBytes(v);
                         if (VideoKind(o.animVideo).empty())
                             return "--anim-video expects a file name ending in .mp4, .webm or .gif, got " + Quoted(v);
                         return std::string();
                     }},
    RenderOptionSpec{"fps", "N", "frames per second of the video (1 to 120, default 10)", false,
                     [](const QString& v, RenderOptions& o) {
                         // As the limit is exclusive, 121 admits 120. Zero passes the parse and is
                         // caught by the second test.
                         if (!ParseCoordinate(v, 121, o.fps) || o.fps < 1)
                             return "--fps expects a whole number from 1 to 120, got " + Quoted(v);
                         return std::string();
                     }},
    RenderOptionSpec{"probe", "VIEW:X,Y",
                     "print the pointer read-out caption for picture VIEW (big, 1 or 2) at picture pixel X,Y; "
                     "repeatable",
                     true, TakeProbe},
    RenderOptionSpec{"value", "YEAR,DEPTH",
                     "print the values at YEAR (years BP) and DEPTH (mm) as CSV and draw no pictures; repeatable", true,
                     TakeValuePoint},
    RenderOptionSpec{"profile", "YEAR",
                     "print the depth profile at YEAR as CSV, one line per column of the depth window; repeatable", true,
                     TakeProfileYear},
    RenderOptionSpec{"series", "DEPTH",
                     "print the time series at DEPTH (mm) as CSV, one line per row of the time window; repeatable",
                     true, TakeSeriesDepth},
    RenderOptionSpec{"time-window", "OLD:YOUNG",
                     "years BP the data queries look at, OLD >= YOUNG (default: the whole data)", false,
                     TakeTimeWindow},
    RenderOptionSpec{"depth-window", "TOP:BOTTOM",
                     "depths in mm the data queries look at, TOP <= BOTTOM (default: the whole data)", false,
                     TakeDepthWindow},
    RenderOptionSpec{"plot", "map|difference|profile|series|crossing|view",
                     "write the Explore view as PREFIXmap or PREFIXdifference (both in one figure, as the Explore "
                     "window shows them: PREFIXview), the --profile years' depth profiles as "
                     "PREFIXprofile, the --series depths' time series as PREFIXseries, the --crossing values' depths as "
                     "PREFIXcrossing (--format pdf, svg or png; "
                     "narrowed by --time-window and --depth-window) instead of the pictures; repeatable",
                     true, TakePlot},
    RenderOptionSpec{"size", "WxH",
                     "the Explore figures' size in logical pixels, 100 to 8000 each way (default: 1000x560 for a "
                     "map, 1000x860 for two, 600x800 for profiles, 1000x500 for series)",
                     false,
                     [](const QString& v, RenderOptions& o) {
                         // The separator is a small 'x': "1000x560" gives two sides, while
                         // "1000X560" stays in one piece and is refused.
                         const QStringList sides = v.split(u'x');
                         int width = 0, height = 0;
                         // The number of sides is tested first, because sides[1] does not exist
                         // when there is no 'x'. The lower bounds are reached only after both
                         // sides have parsed, and 8001 is exclusive, so 8000 is the largest side.
                         if (sides.size() != 2 || !ParseCoordinate(sides[0], 8001, width) ||
                             !ParseCoordinate(sides[1], 8001, height) || width < 100 || height < 100)
                             return "--size expects WxH, each from 100 to 8000, got " + Quoted(v);
                         // Set only when both sides have passed; while it is unset, each kind of
                         // figure uses its own size.
                         o.plotSize = std::pair{width, height};
                         return std::string();
                     }},
    RenderOptionSpec{"colormap", "NAME", "colour map of the Explore figures: viridis, cividis, grey or diverging",
                     false, TakeColormap},
    RenderOptionSpec{"range", "MIN:MAX", "value range of the colour map (default: each data set's own)", false,
                     TakeValueRange},
    RenderOptionSpec{"shared-range", nullptr, "one colour range for both data sets", false,
                     [](const QString&, RenderOptions& o) {
                         o.sharedRange = true;
                         return std::string();
                     }},
    RenderOptionSpec{"robust", nullptr, "colour range from the 2nd to the 98th percentile of the shown values (ignored with --range)", false,
                     [](const QString&, RenderOptions& o) {
                         o.robustRange = true;
                         return std::string();
                     }},
    RenderOptionSpec{"log", nullptr, "log scale colours, for data above 0", false,
                     [](const QString&, RenderOptions& o) {
                         o.logScale = true;
                         return std::string();
                     }},
    RenderOptionSpec{"center", "V", "the value at the centre of the diverging colour map (default 0)", false,
                     TakeCenter},
    RenderOptionSpec{"export", "FILE",
                     "write DATA1 [DATA2], narrowed by --time-window and --depth-window, as FILE.nc (NetCDF-4, CF-1.8; "
                     "each data set on its own coordinates) or FILE.csv (one data set) instead of the pictures",
                     false, TakeExport},
    RenderOptionSpec{"variable", "NAME", "the NetCDF variable to read (default: the only one on time and depth)",
                     false, TakeVariable},
    RenderOptionSpec{"index", "NAME=K",
                     "read index K (from 0) of the NetCDF dimension NAME beside time and depth; repeatable", true,
                     TakeIndex},
    RenderOptionSpec{"delimiter", "comma|semicolon|tab", "the field separator of CSV files (default: sniffed)", false,
                     TakeDelimiter},
    RenderOptionSpec{"isoline", "V",
                     "draw the line where the field equals V, labelled with V, on --plot map and --plot difference; "
                     "repeatable",
                     true, TakeIsoline},
    RenderOptionSpec{"crossing", "V",
                     "print the shallowest and deepest depth (mm) at which each year's profile crosses V as CSV, one "
                     "line per row of the time window (--plot crossing draws them); repeatable",
                     true, TakeCrossing},
    RenderOptionSpec{"anomaly", "OLD:YOUNG",
                     "every value of the queries and figures minus the mean of its depth over the years OLD to YOUNG "
                     "BP; the maps' colours diverge about 0",
                     false, TakeAnomaly},
    RenderOptionSpec{"running-mean", "YEARS",
                     "smooth the series and crossing depths by the mean over the rows within YEARS/2 of each year "
                     "(profiles are not smoothed)",
                     false, TakeRunningMean},
    RenderOptionSpec{"window-stats", nullptr,
                     "print the mean, minimum and maximum of each depth over the time window as CSV", false,
                     [](const QString&, RenderOptions& o) {
                         // Only notes the request. The place of this table among the other query
                         // outputs is not recorded by this function.
                         o.windowStats = true;
                         return std::string();
                     }},
    RenderOptionSpec{"batch", "FILE",
                     "run a batch file in the viewer's batch format (paths relative to the current folder) instead of "
                     "DATA1 [DATA2]",
                     false,
                     [](const QString& v, RenderOptions& o) { return TakeName(v, o.batchFile, "--batch needs a file name"); }},
    RenderOptionSpec{"provenance-file", nullptr,
                     "also write the record of how each output was made beside it, as NAME.provenance.json", false,
                     [](const QString&, RenderOptions& o) {
                         o.provenanceFile = true;
                         return std::string();
                     }},
    RenderOptionSpec{"provenance", "FILE",
                     "print the record of how FILE (a figure, plot, NetCDF export or NAME.provenance.json) was made: program, "
                     "command, inputs with size and SHA-256, time; status 2 if it holds none",
                     false,
                     [](const QString& v, RenderOptions& o) {
                         return TakeName(v, o.showProvenance, "--provenance needs a file name");
                     }},
    RenderOptionSpec{"remake", "FILE",
                     "make FILE again from its record: every input is checked against its SHA-256 (a changed or "
                     "missing input is refused), then the recorded command writes its outputs into --out (default: "
                     "FILE's folder) with the recorded time",
                     false,
                     [](const QString& v, RenderOptions& o) { return TakeName(v, o.remake, "--remake needs a file name"); }},
    RenderOptionSpec{"force", nullptr, "with --remake: remake even from changed inputs, naming each", false,
                     [](const QString&, RenderOptions& o) {
                         o.force = true;
                         return std::string();
                     }},
    RenderOptionSpec{"help", nullptr, "list the options", false, nullptr},
    RenderOptionSpec{"version", nullptr, "print the program's name and version", false, nullptr},
};

// Text for roff: a backslash and a minus sign escaped, and a line that
// would start a request kept as text.
std::string Roff(const std::string& text) {
    std::string out;
    // roff takes a line starting with '.' or ' as a request and would swallow it. The zero-width
    // \& in front prevents that: ".mp4" becomes "\&.mp4". Only the start of the text is looked at,
    // so a text with line breaks inside would not be covered.
    if (!text.empty() && (text.front() == '.' || text.front() == '\'')) out = "\\&";
    for (char c : text) {
        // Characters are replaced in a single pass, so backslashes added here are not escaped
        // again. A plain '-' may be set as a hyphen, while \- keeps it a minus sign that can be
        // copied into a shell: "--out" becomes "\-\-out".
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    return out;
}

}  // namespace

// The span points into a constant of static lifetime, so callers may keep it; its order is the
// order of the rows.
std::span<const RenderOptionSpec> RenderOptionTable() { return kOptions; }

// Gives the option as a user types it: "--range1 MIN:MAX" for a row with a value, "--align-top"
// for one without.
std::string OptionSynopsis(const RenderOptionSpec& spec) {
    std::string text = std::string("--") + spec.name;
    // The test is needed because a switch has a null value name, which must not be appended to a
    // string.
    if (spec.valueName) text += std::string(" ") + spec.valueName;
    return text;
}

// Produces one tagged paragraph for each row of the viewer's own option table. The tag is the bold
// option name alone, with no value after it.
std::string ViewerManPageOptions() {
    std::string page;
    for (const ViewerOptionSpec& spec : ViewerOptionTable())
        page += ".TP\n.B " + Roff(std::string("--") + spec.name) + "\n" + Roff(spec.help) + "\n";
    return page;
}

// Writes one tagged paragraph per row, in table order: .TP, then the line that becomes the tag,
// then the help text. roff reads them by position, so these lines must stay in this order.
std::string ManPageOptions() {
    std::string page;
    for (const RenderOptionSpec& spec : kOptions) {
        page += ".TP\n";
        // .BI sets its arguments alternately bold and italic and joins them without a gap. The
        // space between name and value therefore sits inside the quotes: .BI \-\-range1 "
        // MIN:MAX". Roff does not escape double quotes, so a value name must not contain one.
        if (spec.valueName)
            page += ".BI " + Roff(std::string("--") + spec.name) + " \" " + Roff(spec.valueName) + "\"\n";
        else
            page += ".B " + Roff(std::string("--") + spec.name) + "\n";
        // The help text starts a line of its own, which is where a leading '.' would be read as a
        // request, so it has to go through Roff as a whole. The final newline lets the next .TP
        // start its own line.
        page += Roff(spec.help) + "\n";
    }
    return page;
}

}  // namespace pelorin
