#include "cli/RenderCommand.h"

#include "app/workflow/Batch.h"
#include "app/workflow/Figures.h"
#include "app/workflow/ProgramStart.h"
#include "cli/AnimationOutput.h"
#include "app/workflow/ShowGraphs.h"
#include "core/DataFile.h"
#include "core/PelorinError.h"
#include "core/TextReader.h"
#include "specs/SpecialEffects.h"
#include "app/workflow/Workflow.h"

#include <QCommandLineParser>
#include <QString>
#include <QStringDecoder>

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <system_error>

namespace pelorin {

namespace {

namespace fs = std::filesystem;

constexpr const char* kProgram = "pelorin-render";

// Sizes of the pictures a probe may point into (the main window's imgBIG,
// Image1 and Image2).
constexpr int kPictureWidth = 1000;
constexpr int kBigHeight = 550;
constexpr int kComparisonHeight = 300;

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
    void showLegendEditor() override {}
    void showSpecialEffects() override {}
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

// folder/name, as the pictures are written.
std::string OutputPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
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
    std::error_code ec;
    fs::create_directories(outDir, ec);
    if (!fs::is_directory(outDir, ec))
        throw PelorinError("The output folder cannot be created", outDir);
}

bool ParseCoordinate(const QString& text, int limit, int& value) {
    if (text.isEmpty() || text.size() > 6) return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9') return false;
    value = text.toInt();
    return value < limit;
}

std::optional<TextPair> SplitPair(const QString& text) {
    const qsizetype colon = text.indexOf(u':');
    if (colon < 0 || text.indexOf(u':', colon + 1) >= 0) return std::nullopt;
    return TextPair{text.left(colon).toStdString(), text.mid(colon + 1).toStdString()};
}

std::optional<ProbeRequest> ParseProbe(const QString& text) {
    const qsizetype colon = text.indexOf(u':');
    if (colon < 0) return std::nullopt;
    const QString view = text.left(colon);
    const QStringList xy = text.mid(colon + 1).split(u',');
    if (xy.size() != 2) return std::nullopt;

    ProbeRequest probe;
    int height = kComparisonHeight;
    if (view == u"big") {
        probe.picture = ReadoutPicture::Big;
        height = kBigHeight;
    } else if (view == u"1") {
        probe.picture = ReadoutPicture::Image1;
    } else if (view == u"2") {
        probe.picture = ReadoutPicture::Image2;
    } else {
        return std::nullopt;
    }
    if (!ParseCoordinate(xy[0], kPictureWidth, probe.x) || !ParseCoordinate(xy[1], height, probe.y))
        return std::nullopt;
    return probe;
}

ParsedArguments UsageError(const std::string& what) {
    ParsedArguments r;
    r.exitCode = kExitUsageError;
    r.text = std::string(kProgram) + ": " + what + "\nTry '" + kProgram + " --help'.\n";
    return r;
}

std::string Quoted(const QString& s) { return "'" + s.toStdString() + "'"; }

constexpr char16_t kEscapedByteFirst = 0xDC80;
constexpr char16_t kEscapedByteLast = 0xDCFF;

}  // namespace

QString ArgumentFromBytes(std::string_view bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (!decoder.hasError()) return text;
    text.clear();
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        text += b < 0x80 ? QChar(b) : QChar(static_cast<char16_t>(kEscapedByteFirst - 0x80 + b));
    }
    return text;
}

std::string ArgumentBytes(const QString& argument) {
    std::string bytes;
    qsizetype runStart = 0;
    auto flushRun = [&](qsizetype end) {
        if (end > runStart) bytes += argument.mid(runStart, end - runStart).toStdString();
    };
    for (qsizetype i = 0; i < argument.size(); ++i) {
        const char16_t u = argument[i].unicode();
        if (u < kEscapedByteFirst || u > kEscapedByteLast) continue;
        flushRun(i);
        bytes += static_cast<char>(u - kEscapedByteFirst + 0x80);
        runStart = i + 1;
    }
    flushRun(argument.size());
    return bytes;
}

std::string RenderUsage() {
    return "pelorin-render [options] DATA1 [DATA2]\n"
           "pelorin-render [options] --batch FILE\n"
           "pelorin-render --help | --version\n"
           "  --legend FILE      colour by the classes of this legend file (default: continuous grey scale)\n"
           "  --range1 MIN:MAX   value range of data set 1, as the special-effects window sets it\n"
           "  --range2 MIN:MAX   value range of data set 2\n"
           "  --max-depth MM     deepest depth shown (as the special-effects window)\n"
           "  --years OLD:YOUNG  time window in years BP, OLD > YOUNG (as the special-effects window)\n"
           "  --align-top        a narrower data set is aligned at the top of the single view\n"
           "  --prefix TEXT      name prefix of the files written (default: DATA1's file name without its "
           "extension, then \"_\")\n"
           "  --out DIR          folder for the files (default: the current folder)\n"
           "  --format bmp|png|pdf|svg  default bmp; pdf and svg are figures: text as text, lines as lines, "
           "every data cell of the window kept\n"
           "  --scale N          bmp or png figures at N times the screen size (1 to 8)\n"
           "  --figure           also one figure page of everything shown (PREFIXfigure.FORMAT)\n"
           "  --anim-frames DIR  with --batch: every shown animation frame as a numbered PNG in DIR\n"
           "  --anim-video FILE  with --batch: the animation as FILE.mp4, .webm or .gif, made by ffmpeg "
           "(Debian package ffmpeg)\n"
           "  --fps N            frames per second of the video (1 to 120, default 10)\n"
           "  --probe VIEW:X,Y   print the pointer read-out caption for picture VIEW (big, 1 or 2) at picture "
           "pixel X,Y; repeatable\n";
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
    const QCommandLineOption help(QStringList{"h", "help"});
    const QCommandLineOption version("version");
    parser.addOption(version);
    const QCommandLineOption legend("legend", {}, "FILE");
    const QCommandLineOption range1("range1", {}, "MIN:MAX");
    const QCommandLineOption range2("range2", {}, "MIN:MAX");
    const QCommandLineOption maxDepth("max-depth", {}, "MM");
    const QCommandLineOption years("years", {}, "OLD:YOUNG");
    const QCommandLineOption alignTop("align-top");
    const QCommandLineOption prefix("prefix", {}, "TEXT");
    const QCommandLineOption out("out", {}, "DIR");
    const QCommandLineOption format("format", {}, "bmp|png");
    const QCommandLineOption probe("probe", {}, "VIEW:X,Y");
    const QCommandLineOption batch("batch", {}, "FILE");
    const QCommandLineOption scale("scale", {}, "N");
    const QCommandLineOption figure("figure");
    const QCommandLineOption animFrames("anim-frames", {}, "DIR");
    const QCommandLineOption animVideo("anim-video", {}, "FILE");
    const QCommandLineOption fps("fps", {}, "N");
    parser.addOptions({help, legend, range1, range2, maxDepth, years, alignTop, prefix, out, format, probe, batch,
                       scale, figure, animFrames, animVideo, fps});

    if (!parser.parse(QStringList{QString::fromLatin1(kProgram)} + arguments))
        return UsageError(parser.errorText().toStdString());

    if (parser.isSet(help)) {
        ParsedArguments r;
        r.text = RenderUsage();
        return r;
    }
    if (parser.isSet(version)) {
        ParsedArguments r;
        r.text = VersionLine(kProgram) + "\n";
        return r;
    }

    for (const QCommandLineOption* single :
         {&legend, &range1, &range2, &maxDepth, &years, &prefix, &out, &format, &batch, &scale, &animFrames,
          &animVideo, &fps}) {
        if (parser.values(*single).size() > 1)
            return UsageError("--" + single->names().first().toStdString() + " may be given only once");
    }

    RenderOptions o;
    const QStringList positional = parser.positionalArguments();
    if (parser.isSet(batch)) {
        if (!positional.isEmpty()) return UsageError("--batch takes no data files on the command line");
        if (parser.isSet(legend)) return UsageError("--legend cannot be combined with --batch: the batch file chooses the legend");
        o.batchFile = ArgumentBytes(parser.value(batch));
        if (o.batchFile.empty()) return UsageError("--batch needs a file name");
    } else {
        if (positional.isEmpty()) return UsageError("no data file given");
        if (positional.size() > 2)
            return UsageError("at most two data files, got " + std::to_string(positional.size()));
        o.data1 = ArgumentBytes(positional[0]);
        if (positional.size() == 2) o.data2 = ArgumentBytes(positional[1]);
        if (o.data1.empty() || (positional.size() == 2 && o.data2.empty()))
            return UsageError("a data file name is empty");
    }

    if (parser.isSet(legend)) {
        o.legendFile = ArgumentBytes(parser.value(legend));
        if (o.legendFile.empty()) return UsageError("--legend needs a file name");
    }

    struct PairOption {
        const QCommandLineOption* option;
        std::optional<TextPair>* target;
        const char* form;
    };
    for (const PairOption& p : {PairOption{&range1, &o.range1, "MIN:MAX"}, PairOption{&range2, &o.range2, "MIN:MAX"},
                                PairOption{&years, &o.years, "OLD:YOUNG"}}) {
        if (!parser.isSet(*p.option)) continue;
        const QString value = parser.value(*p.option);
        *p.target = SplitPair(value);
        if (!*p.target)
            return UsageError("--" + p.option->names().first().toStdString() + " expects " + p.form + ", got " +
                              Quoted(value));
    }
    if (parser.isSet(maxDepth)) o.maxDepth = parser.value(maxDepth).toStdString();
    o.alignTop = parser.isSet(alignTop);

    if (parser.isSet(prefix)) {
        o.prefix = ArgumentBytes(parser.value(prefix));
        if (!IsSafePrefix(*o.prefix))
            return UsageError("--prefix must not contain '/' or '..' (files are written only inside --out), got " +
                              Quoted(parser.value(prefix)));
    }
    if (parser.isSet(out)) {
        o.outDir = ArgumentBytes(parser.value(out));
        if (o.outDir.empty()) return UsageError("--out needs a folder name");
    }
    if (parser.isSet(format)) {
        const QString f = parser.value(format);
        if (f == u"bmp")
            o.format = ImageFormat::Bmp;
        else if (f == u"png")
            o.format = ImageFormat::Png;
        else if (f == u"pdf")
            o.figureFormat = FigureFormat::Pdf;
        else if (f == u"svg")
            o.figureFormat = FigureFormat::Svg;
        else
            return UsageError("--format expects bmp, png, pdf or svg, got " + Quoted(f));
    }
    if (parser.isSet(scale)) {
        int n = 0;
        if (!ParseCoordinate(parser.value(scale), 9, n) || n < 1)
            return UsageError("--scale expects a whole number from 1 to 8, got " + Quoted(parser.value(scale)));
        if (o.figureFormat) return UsageError("--scale is for bmp and png: pdf and svg have no pixel size");
        o.scale = n;
        o.figureFormat = o.format == ImageFormat::Png ? FigureFormat::Png : FigureFormat::Bmp;
    }
    o.figurePage = parser.isSet(figure);
    if (parser.isSet(animFrames)) {
        o.animFrames = parser.value(animFrames).toStdString();
        if (o.animFrames.empty()) return UsageError("--anim-frames needs a folder name");
    }
    if (parser.isSet(animVideo)) {
        o.animVideo = parser.value(animVideo).toStdString();
        if (VideoKind(o.animVideo).empty())
            return UsageError("--anim-video expects a file name ending in .mp4, .webm or .gif, got " +
                              Quoted(parser.value(animVideo)));
    }
    if (parser.isSet(fps)) {
        if (!ParseCoordinate(parser.value(fps), 121, o.fps) || o.fps < 1)
            return UsageError("--fps expects a whole number from 1 to 120, got " + Quoted(parser.value(fps)));
    }
    if ((!o.animFrames.empty() || !o.animVideo.empty()) && o.batchFile.empty())
        return UsageError("--anim-frames and --anim-video need --batch: a batch file starts the animation");
    for (const QString& p : parser.values(probe)) {
        const auto request = ParseProbe(p);
        if (!request)
            return UsageError("--probe expects VIEW:X,Y with VIEW big, 1 or 2 and X,Y a pixel of that picture "
                              "(big 1000x550, 1 and 2 1000x300), got " +
                              Quoted(p));
        o.probes.push_back(*request);
    }

    ParsedArguments r;
    r.options = std::move(o);
    return r;
}

namespace {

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

int RunRender(const RenderOptions& o, std::ostream& out, std::ostream& err) {
    auto state = std::make_unique<ProgramState>();
    auto view = std::make_unique<MainView>();
    const bool figures = o.figureFormat || o.figurePage;
    if (figures) RecordPictures(*view);
    try {
        if (!o.animVideo.empty() && FindFfmpeg().empty())
            throw PelorinError("--anim-video needs ffmpeg, which is not on the PATH: install Debian's ffmpeg package");
        std::unique_ptr<AnimationOutput> frames;
        if (!o.animFrames.empty()) PrepareOutDir(o.animFrames);
        bool animation = false;
        if (!o.batchFile.empty()) {
            HeadlessPlatform platform;
            platform.onFrame = [&](std::int64_t year) {
                if (o.animFrames.empty() && o.animVideo.empty()) return;
                if (!frames) {
                    // The video and the frames are written as the animation
                    // plays; by its first frame every input is known.
                    if (!o.animVideo.empty()) RefuseOutputsOverInputs({o.animVideo}, InputFiles(o, *state));
                    const std::string framePrefix =
                        (o.prefix ? *o.prefix : DefaultPrefix(state->DataFileName1)) + "frame";
                    frames = std::make_unique<AnimationOutput>(o.animFrames, framePrefix, o.animVideo, o.fps);
                }
                frames->frame(AnimationFrame(*view), year);
            };
            // The legend is read where the batch file names it: the command
            // writes nothing but its pictures, and nothing outside --out.
            RunBatchFile(
                o.batchFile, *state, *view, platform, [&o](ProgramState& s) { ApplyOverrides(o, s); },
                BatchLegend::InPlace);
            // The graph view hides the animation pictures; the animation shows them.
            animation = view->imgANIM.visible;
        } else {
            std::vector<std::string> files{o.data1};
            if (!o.data2.empty()) files.push_back(o.data2);
            HeadlessPlatform platform(files);
            view->itemIndex = o.data2.empty() ? 0 : 1;
            Do_rdgrpNoGraphsClick(*state, *view);
            Do_bttnSelectFilesClick(*state, *view, platform);
            ApplyOverrides(o, *state);
            if (o.legendFile.empty()) {
                Do_bttnContLegClick(*state, *view);
                Do_bttnShowGraphsClick(*state, *view, platform);
            } else {
                Do_bttnDefineLegendClick(*state, *view, platform);
                Do_bttnShowGraphsClick(*state, *view, platform, o.legendFile);
            }
        }

        for (const ProbeRequest& p : o.probes) {
            const auto caption = PointerReadout(*state, *view, p.picture, p.x, p.y);
            out << caption.value_or(std::string()) << '\n';
        }

        if (!o.animFrames.empty() || !o.animVideo.empty()) {
            if (!frames) {
                if (animation)
                    if (const std::string plain = PlainDataFile(*state, view->itemIndex == 1); !plain.empty())
                        throw PelorinError("The animation shows no frames: " + plain +
                                               " is a plain-layout data file, and only a headed data file (with "
                                               "its row count) can be animated",
                                           o.batchFile);
                throw PelorinError("The batch file shows no animation: no frames were written", o.batchFile);
            }
            frames->finish();
            if (!o.animVideo.empty()) out << o.animVideo << '\n';
        }

        const std::string prefix = o.prefix ? *o.prefix : DefaultPrefix(state->DataFileName1);
        // Every file the run writes is checked against the inputs before the
        // first one is written.
        std::vector<std::pair<const Picture*, std::string>> written;
        if (animation) {
            for (const AnimationPicture& p : AnimationPictures(*view)) written.push_back({p.picture, p.suffix});
        } else {
            written = PicturesToSave(*state, *view);
        }
        const std::string extension = o.figureFormat ? FigureExtension(*o.figureFormat) : ImageExtension(o.format);
        std::vector<std::string> outputs;
        for (const auto& [picture, suffix] : written) outputs.push_back(OutputPath(o.outDir, prefix + suffix + extension));
        if (o.figurePage) outputs.push_back(OutputPath(o.outDir, prefix + "figure" + FigureExtension(PageFormat(o))));
        RefuseOutputsOverInputs(outputs, InputFiles(o, *state));

        PrepareOutDir(o.outDir);
        if (o.figureFormat) {
            std::vector<std::pair<const Picture*, std::string>> pictures;
            for (const auto& [picture, suffix] : written) pictures.push_back({picture, suffix});
            for (const std::string& path :
                 SaveFigures(*state, *view, pictures, o.outDir, prefix, *o.figureFormat, o.scale))
                out << path << '\n';
        } else if (animation) {
            for (const AnimationPicture& p : AnimationPictures(*view)) {
                const std::string path = PicturePath(o.outDir, prefix, p.suffix, o.format);
                SavePicture(p.picture->canvas, path, o.format);
                out << path << '\n';
            }
        } else {
            for (const std::string& path : SavePictures(*state, *view, o.outDir, prefix, o.format).paths)
                out << path << '\n';
        }
        if (o.figurePage) out << SaveFigurePage(*state, *view, o.outDir, prefix, PageFormat(o), o.scale) << '\n';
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
    } catch (const std::exception& e) {
        err << kProgram << ": " << e.what() << '\n';
        return kExitFileError;
    }
}

int RenderMain(const QStringList& arguments, std::ostream& out, std::ostream& err) {
    // The pictures replace old ones whole, by a rename, but nobody waits for
    // each to reach the disk before drawing the next.
    struct Unsynced {
        bool before = SavedPicturesSynced();
        Unsynced() { SetSavedPicturesSynced(false); }
        ~Unsynced() { SetSavedPicturesSynced(before); }
    } unsynced;
    const ParsedArguments parsed = ParseRenderArguments(arguments);
    if (!parsed.options) {
        std::ostream& stream = parsed.exitCode == kExitOk ? out : err;
        stream << parsed.text << std::flush;
        if (parsed.exitCode == kExitOk && !out) {
            err << kProgram << ": cannot write to standard output\n";
            return kExitFileError;
        }
        return parsed.exitCode;
    }
    return RunRender(*parsed.options, out, err);
}

}  // namespace pelorin
