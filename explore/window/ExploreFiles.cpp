/*
 * Opens Explore windows on data files and writes the shown part of the data back out.
 * OpenExploreOnFiles reads the files, has WindowOnData build the window, then gives it the file
 * names, climate periods and, through WatchInputs, a check for changed files. Opening other files
 * from a window builds the new one first and closes the old one only on success. An export takes
 * the shown window and sets, refuses to replace an input, and stores the equivalent command as its
 * record; names and options for that come from setDataFiles.
 */
#include "explore/window/ExploreFiles.h"

#include "core/ClimateFile.h"
#include "core/DataFile.h"
#include "core/NumberText.h"
#include "core/PelorinError.h"
#include "core/Provenance.h"
#include "picture/QtText.h"
#include "sources/DataExport.h"

#include <QAction>
#include <QBoxLayout>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMetaObject>
#include <QPushButton>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace pelorin {

std::optional<FileIdentity> IdentityOfFile(const std::string& path) {
    // O_NONBLOCK keeps the open from hanging on a pipe that has no writer, and O_CLOEXEC keeps the
    // descriptor out of child processes.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    FileIdentity id;
    const bool known = IdentityOfDescriptor(fd, id);
    ::close(fd);
    // A file that opens but whose identity cannot be read gives nothing, the same as one that
    // cannot be opened.
    return known ? std::optional<FileIdentity>(id) : std::nullopt;
}

void WatchInputs(ExploreWindow& window, std::vector<std::string> paths,
                 std::vector<std::optional<FileIdentity>> identities, std::function<void()> reopen) {
    // The check owns its copies of both lists, as it runs long after this call. They are matched
    // by index, so `identities` needs an entry for each path.
    window.setInputsCheck(
        [paths = std::move(paths), identities = std::move(identities)] {
            // Compares as optionals: a file that had an identity and can no longer be opened
            // counts as changed, while one that had none and still has none does not. The first
            // difference ends the search.
            for (std::size_t i = 0; i < paths.size(); ++i)
                if (IdentityOfFile(paths[i]) != identities[i]) return true;
            return false;
        },
        std::move(reopen));
}

// The sources are all made from the same data object. With one set `difference` stays null, which
// tells the window to have no difference map. The window is created with new, and the caller or
// `parent` has to own it.
ExploreWindow* WindowOnData(std::shared_ptr<const ExploreData> data, ColorMap classes,
                            ExploreWindow::ApplyToMain apply, QWidget* parent) {
    std::vector<std::unique_ptr<MapSource>> sets;
    sets.push_back(SetMapSource(data, 1));
    std::unique_ptr<MapSource> difference;
    if (data->twoSets()) {
        sets.push_back(SetMapSource(data, 2));
        difference = DifferenceMapSource(data);
    }
    return new ExploreWindow(std::move(sets), std::move(difference), std::move(classes), std::move(apply), parent);
}

bool MainWindowReads(const std::vector<std::string>& paths) {
    // One file in another format makes the answer false; an empty list gives true, as all_of does.
    return std::all_of(paths.begin(), paths.end(), [](const std::string& path) {
        try {
            return DetectSourceFormat(path) == SourceFormat::PelorinText;
        } catch (const PelorinError&) {
            return true;
        }
    });
}

ExploreWindow* OpenExploreOnFiles(const std::vector<std::string>& paths, const SourceOptions& options,
                                  ExploreWindow::ApplyToMain apply, QWidget* parent, std::function<void()> reopen) {
    // The scan's settings as a new main window has them.
    const auto settings = std::make_unique<ProgramState>();
    const SourceList sources = OpenSources(paths, options, *settings);
    auto data = std::make_shared<const ExploreData>(sources.exploreData());
    // Held by a unique_ptr until the end because the steps below can throw, and a half-prepared
    // window must not be left behind. `apply` is copied, not moved, since the default reopen
    // further down needs it too.
    std::unique_ptr<ExploreWindow> owned(WindowOnData(data, ColorMap(), apply, parent));
    ExploreWindow* window = owned.get();
    window->setDataFiles(paths, options);
    // The climate file is found from the name of data file 1, so `paths` must not be empty.
    window->setClimatePeriods(ReadClimateRecords(ClimFileNameFor(paths.front())));
    // Each file as its reader's own descriptor saw it: a change while the
    // files were read counts too.
    std::vector<std::string> watched;
    std::vector<std::optional<FileIdentity>> identities;
    for (const DataSource& source : sources.sources()) {
        // A source without a path has no file to watch. Path and identity are added together,
        // which keeps the two lists matched by index for WatchInputs.
        if (source.path.empty()) continue;
        watched.push_back(source.path);
        identities.emplace_back(source.identity);
    }
    if (!reopen)
        reopen = [window, paths, options, apply] {
            // Queued because openFiles closes this window: the handler that asked for the
            // reopening returns first. With the window as context, a call still waiting is dropped
            // if the window is destroyed.
            QMetaObject::invokeMethod(
                window, [window, paths, options, apply] { window->openFiles(paths, options, apply); },
                Qt::QueuedConnection);
        };
    WatchInputs(*window, std::move(watched), std::move(identities), std::move(reopen));
    return owned.release();
}

// The order of `paths` matters: the first is data file 1, beside which recordedInputs looks for
// the climate file, and ExportCommand lists them in this order.
void ExploreWindow::setDataFiles(std::vector<std::string> paths, SourceOptions options) {
    dataFiles_ = std::move(paths);
    sourceOptions_ = std::move(options);
}

ExploreWindow* ExploreWindow::openFiles(const std::vector<std::string>& paths, const SourceOptions& options,
                                        ApplyToMain apply) {
    ExploreWindow* next = nullptr;
    // On failure this window stays open as it was and the result is null. The new window gets the
    // same parent, and no reopen is passed, so it receives the default one.
    if (!guarded([&] { next = OpenExploreOnFiles(paths, options, std::move(apply), parentWidget()); })) return nullptr;
    next->messages_ = messages_;
    next->ask_ = ask_;
    next->setGeometry(geometry());
    // A hidden window is replaced by a hidden one; only a visible one brings its successor to the
    // front.
    if (isVisible()) {
        next->show();
        next->raise();
        next->activateWindow();
    }
    // Comes last, since the lines above still read from this window; after it only the local
    // `next` is used.
    close();
    return next;
}

// ---- Open… and Export data… ---------------------------------------------

namespace {

// The record of an export is that of the command that writes the same file.
constexpr const char* kExportProgram = "pelorin-render";

// Writes the pair in the order given: callers pass older before younger and top before bottom, so
// 6000 and 0 become "6000:0".
std::string WindowText(double from, double to) { return ShortestText(from) + ":" + ShortestText(to); }

// Whether a file is there to be read (one that cannot be looked at counts):
// the climate file beside the data is read only where it exists.
bool Present(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 || errno != ENOENT;
}

// An empty result means cancelled, for both questions. Opening can return any number of files,
// which openAsked limits; exporting returns at most one.
std::vector<std::string> AskFiles(ExploreWindow* parent, ExploreWindow::FileQuestion question) {
    if (question == ExploreWindow::FileQuestion::OpenData) {
        std::vector<std::string> paths;
        for (const QString& p : QFileDialog::getOpenFileNames(
                 parent, QStringLiteral("Open data files"), QString(),
                 QStringLiteral("Data files (*.nc *.nc4 *.cdf *.csv *.tsv *.txt *.asg *.kvr *.kvq);;All files (*)")))
            paths.push_back(ToFileName(p));
        return paths;
    }
    QString filter;
    QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("Export data"), QString(),
                                                QStringLiteral("NetCDF (*.nc);;CSV, one data set (*.csv)"), &filter);
    if (path.isEmpty()) return {};
    // A name typed without its ending takes the chosen type's.
    const QString suffix = QFileInfo(path).suffix().toLower();
    // "run" with the CSV type becomes "run.csv", and "run.v2" with NetCDF becomes "run.v2.nc",
    // since only nc and csv count as endings. "run.CSV" stays as typed because the suffix is
    // compared in lower case.
    if (suffix != u"nc" && suffix != u"csv") path += filter.startsWith(u"CSV") ? u".csv"_s : u".nc"_s;
    return {ToFileName(path)};
}

}  // namespace

std::vector<std::string> ExportCommand(const std::string& path, const ViewWindow& window,
                                       const std::vector<std::string>& files, const SourceOptions& options) {
    // Options come first and files last. Each reader option is added only when it was set, so the
    // command of a plain file stays short.
    std::vector<std::string> args{"--export",       path, "--time-window", WindowText(window.older, window.younger),
                                  "--depth-window", WindowText(window.top, window.bottom)};
    if (!options.variable.empty()) args.insert(args.end(), {"--variable", options.variable});
    // Each index gets its own --index pair, such as "lev=3".
    for (const DimensionIndex& index : options.indexes)
        args.insert(args.end(), {"--index", index.name + "=" + std::to_string(index.index)});
    if (options.delimiter)
        args.insert(args.end(), {"--delimiter", options.delimiter == ','   ? "comma"
                                                : options.delimiter == ';' ? "semicolon"
                                                                           : "tab"});
    // A name that starts like an option is a file after "--".
    if (std::any_of(files.begin(), files.end(), [](const std::string& f) { return !f.empty() && f[0] == '-'; }))
        args.push_back("--");
    args.insert(args.end(), files.begin(), files.end());
    return args;
}

// chooser_, when set, answers in place of the file dialogs, and its answer is used just as theirs
// is.
std::vector<std::string> ExploreWindow::askFiles(FileQuestion question) {
    return chooser_ ? chooser_(question) : AskFiles(this, question);
}

std::vector<std::string> ExploreWindow::recordedInputs() const {
    // As the command names them: the data files, then the climate periods
    // beside data file 1 where that file is there.
    std::vector<std::string> inputs = dataFiles_;
    // Windows made by WindowOnData alone have no file names; the emptiness test keeps front() from
    // being called on an empty list.
    if (!dataFiles_.empty() && Present(ClimFileNameFor(dataFiles_.front())))
        inputs.push_back(ClimFileNameFor(dataFiles_.front()));
    return inputs;
}

// Throws on refusal or failure, so callers wrap it in guarded as the menu does. The window and
// sets are taken once at the start, and the recorded command is built from that same window.
void ExploreWindow::exportData(const std::string& path) {
    const ViewWindow window = view_->shown();
    const std::vector<const ExploreDataSet*> sets = shownSets();
    const std::vector<std::string> inputs = recordedInputs();
    // Done before anything is written, and for the climate file as well as the data files.
    // SameFile is asked instead of comparing names, since two different paths can lead to one
    // file.
    for (const std::string& input : inputs)
        if (SameFile(path, input))
            throw PelorinError("The export would replace the input file " + input + "; choose another name", path, 0,
                               PelorinError::Kind::Refused);
    const ProvenanceRecord record = MakeProvenance(kExportProgram, PELORIN_VERSION,
                                                   ExportCommand(path, window, dataFiles_, sourceOptions_), inputs);
    // One window per set is expected, so the shown one is repeated.
    ExportDataWindows(path, sets, std::vector<ViewWindow>(sets.size(), window),
                      std::string("Pelorin ") + PELORIN_VERSION, record);
}

void ExploreWindow::openAsked() {
    const std::vector<std::string> paths = askFiles(FileQuestion::OpenData);
    if (paths.empty()) return;
    // Refused before any file is read: a window compares at most two sets.
    if (paths.size() > 2) {
        message("Open one data file, or two to compare them.");
        return;
    }
    // Files of their own: the main window shows others, and Apply would
    // set its window from these.
    openFiles(paths, {});
}

QMenu* ExploreWindow::addFileMenu(QBoxLayout* bar) {
    // One button for the file actions keeps the rows within a small screen.
    auto* fileButton = new QPushButton(QStringLiteral("File"), this);
    fileButton->setObjectName(QStringLiteral("file"));
    auto* menu = new QMenu(fileButton);
    fileButton->setMenu(menu);
    // Inserted at position 0 so that the button comes first whatever the bar already holds.
    bar->insertWidget(0, fileButton);
    QAction* open = menu->addAction(QStringLiteral("Open\u2026"));
    open->setObjectName(QStringLiteral("openData"));
    open->setToolTip(QStringLiteral("Show one data file, or two to compare: NetCDF, CSV/TSV or Pelorin's own layouts"));
    QAction* exportData = menu->addAction(QStringLiteral("Export data\u2026"));
    exportData->setObjectName(QStringLiteral("exportData"));
    exportData->setToolTip(QStringLiteral("Write the shown time and depth window of the data as NetCDF or CSV"));
    // QMenu does not show the tooltips of its actions unless told to.
    menu->setToolTipsVisible(true);
    connect(open, &QAction::triggered, this, [this] { openAsked(); });
    connect(exportData, &QAction::triggered, this, [this] {
        const std::vector<std::string> path = askFiles(FileQuestion::ExportData);
        // `this->` is needed because the local QAction has the same name as the method and would
        // hide it.
        if (!path.empty()) guarded([&] { this->exportData(path.front()); });
    });
    // Ends the file actions, so entries the caller adds to the returned menu stand apart below
    // them.
    menu->addSeparator();
    return menu;
}

}  // namespace pelorin
