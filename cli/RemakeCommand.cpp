/*
 * Ties each output to the run that made it and can run that command again. RunProvenance builds
 * the record and WriteProvenanceFiles saves it beside the outputs; ReadProvenance gets it back for
 * both ShowProvenance and Remake. Remake compares the recorded inputs with the files as they are
 * now, parses the recorded arguments afresh and passes the result to RunRender with the recorded
 * time. Failures in reading and checking travel as PelorinError, and those two callers turn them
 * into an exit status: a usage error for kind Refused, a file error for other kinds.
 */
#include "cli/RemakeCommand.h"

#include "app/workflow/ProgramStart.h"
#include "cli/DataViews.h"
#include "cli/RenderCommand.h"
#include "core/OutputFile.h"
#include "core/PelorinError.h"
#include "picture/RecordMetadata.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <fcntl.h>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

namespace pelorin {

namespace {

constexpr const char* kProgram = "pelorin-render";
constexpr const char* kRecordEnding = ".provenance.json";
// A record is read from the whole output; no figure the command writes is
// near this size.
constexpr std::int64_t kLargestOutput = std::int64_t{1} << 30;

QByteArray ReadWhole(const std::string& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        throw PelorinError(std::string("The file cannot be read (") + std::strerror(errno) + ")", file, 0,
                           PelorinError::Kind::Io);
    struct stat st {};
    // The checks ask the open descriptor, not the name, so they hold for the very file that is
    // read below, even if the name is given to another file meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kLargestOutput) {
        ::close(fd);
        throw PelorinError("The file is not an output of the command (not a regular file, or too large)", file, 0,
                           PelorinError::Kind::Refused);
    }
    QFile in;
    // Once this succeeds, QFile owns the descriptor and closes it on every way out, the throw
    // below included. Until then each failing path must close it by hand.
    if (!in.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw PelorinError("The file cannot be read", file, 0, PelorinError::Kind::Io);
    }
    QByteArray bytes = in.readAll();
    // readAll reports no failure of its own: a read that breaks off looks like a short file until
    // error() is asked.
    if (in.error() != QFileDevice::NoError)
        throw PelorinError("The file cannot be read (" + in.errorString().toStdString() + ")", file, 0,
                           PelorinError::Kind::Io);
    return bytes;
}

// NetCDF's classic formats begin "CDF", NetCDF-4 files HDF5's signature.
bool IsNetCdf(const QByteArray& bytes) {
    return bytes.startsWith("CDF") || bytes.startsWith(QByteArray("\x89HDF\r\n\x1a\n", 8));
}

std::string FolderOf(const std::string& file) {
    const std::size_t slash = file.rfind('/');
    // "figs/a.png" gives "figs", "/a.png" gives "/", and a bare "a.png" gives an empty string,
    // which stands for the current folder.
    return slash == std::string::npos ? std::string() : slash == 0 ? "/" : file.substr(0, slash);
}

std::string ProgramVersion() {
    const std::string line = VersionLine(kProgram);
    const std::size_t space = line.rfind(' ');
    return space == std::string::npos ? line : line.substr(space + 1);
}

}  // namespace

ProvenanceRecord RunProvenance(const RenderOptions& o, const std::vector<std::string>& inputs) {
    // A file the run looked for and did not find (the climate file beside a
    // data file is optional) was no input.
    std::vector<std::string> read;
    for (const std::string& input : inputs) {
        struct stat st {};
        // Only a missing file is dropped. A stat that fails for another reason, such as a folder
        // without permission, keeps the name in the list, so an input that exists is not left out
        // unnoticed.
        if (::stat(input.c_str(), &st) == 0 || errno != ENOENT) read.push_back(input);
    }
    return MakeProvenance(kProgram, ProgramVersion(), o.commandLine, read, o.madeAt);
}

FileMetadata RunMetadata(const ProvenanceRecord& record) { return MetadataOfRecord(record); }

std::vector<std::string> WriteProvenanceFiles(const ProvenanceRecord& record, const std::vector<std::string>& outputs) {
    // Made once, so the record beside each output has the same bytes.
    const std::string json = ProvenanceJson(record);
    std::vector<std::string> written;
    for (const std::string& output : outputs) {
        const std::string path = output + kRecordEnding;
        OutputFile file(path, "The record of how the output was made could not be saved");
        file.write(json);
        file.commit(false);
        written.push_back(path);
    }
    return written;
}

ProvenanceRecord ReadProvenance(const std::string& file) {
    const QByteArray bytes = ReadWhole(file);
    // The name decides first, then the content. For "map.png.provenance.json", 23 characters with
    // an ending of 16, the comparison starts at 7. The size test comes first because the
    // subtraction would wrap round for a shorter name.
    const bool recordFile = file.size() > std::strlen(kRecordEnding) &&
                            file.compare(file.size() - std::strlen(kRecordEnding), std::string::npos, kRecordEnding) == 0;
    const std::string json = recordFile       ? bytes.toStdString()
                             : IsNetCdf(bytes) ? DataViews().netCdfGlobalText(file, kNetCdfProvenanceKey).value_or(std::string())
                                               : ProvenanceOfDocument(bytes);
    // A NetCDF file without the attribute arrives here as an empty string too, so it gets the same
    // answer as a figure without a record. Text that is there but cannot be parsed is reported as
    // damaged instead.
    if (json.empty())
        throw PelorinError("The file holds no record of how it was made", file, 0, PelorinError::Kind::Refused);
    std::optional<ProvenanceRecord> record = ParseProvenanceJson(json);
    if (!record) throw PelorinError("The file's record of how it was made is damaged", file, 0, PelorinError::Kind::Refused);
    return *record;
}

int ShowProvenance(const std::string& file, std::ostream& out, std::ostream& err) {
    try {
        // The record is parsed and written out anew, so a damaged one is refused before anything
        // is printed. The flush makes a failed write show in the test that follows.
        out << ProvenanceJson(ReadProvenance(file)) << std::flush;
        if (!out) {
            err << kProgram << ": cannot write to standard output\n";
            return kExitFileError;
        }
        return kExitOk;
    } catch (const PelorinError& e) {
        err << kProgram << ": " << e.what() << '\n';
        return e.kind() == PelorinError::Kind::Refused ? kExitUsageError : kExitFileError;
    }
}

int Remake(const RenderOptions& options, std::ostream& out, std::ostream& err, const ScanOptions& scan) {
    ProvenanceRecord record;
    try {
        record = ReadProvenance(options.remake);
        // The recorded arguments are parsed below by this command's own option rules, so a record
        // made by another program is turned away first.
        if (record.program != kProgram)
            throw PelorinError("The file was made by " + record.program + ", not by " + kProgram, options.remake, 0,
                               PelorinError::Kind::Refused);
        std::vector<std::string> changed;
        for (const ProvenanceInput& input : record.inputs) {
            ProvenanceInput now;
            // An input that cannot be described is refused whatever kind the error had, and
            // --force does not help, as it is looked at only after this loop.
            try {
                now = DescribeInput(input.name);
            } catch (const PelorinError& e) {
                throw PelorinError("The input " + input.name + " of " + options.remake + " cannot be read: " +
                                       e.message(),
                                   input.name, 0, PelorinError::Kind::Refused);
            }
            if (now.sha256 != input.sha256 || now.size != input.size) changed.push_back(input.name);
        }
        // Every input has been described by now, so an unreadable one is reported before a changed
        // one. Without --force the first changed name ends the run; with it, each changed name
        // gets a warning.
        for (const std::string& name : changed) {
            if (!options.force)
                throw PelorinError("The input " + name + " has changed since " + options.remake +
                                       " was made (its SHA-256 differs); --force remakes it anyway",
                                   name, 0, PelorinError::Kind::Refused);
            err << kProgram << ": warning: the input " << name << " differs from the one " << options.remake
                << " was made from\n";
        }
    } catch (const PelorinError& e) {
        err << kProgram << ": " << e.what() << '\n';
        return e.kind() == PelorinError::Kind::Refused ? kExitUsageError : kExitFileError;
    }

    QStringList arguments;
    for (const std::string& argument : record.arguments) arguments << ArgumentFromBytes(argument);
    ParsedArguments parsed = ParseRenderArguments(arguments);
    // A recorded command may yield no options, as --help or a bad argument does. One that is
    // itself --remake or --provenance is refused too, since it names no data to draw.
    if (!parsed.options || !parsed.options->remake.empty() || !parsed.options->showProvenance.empty()) {
        err << kProgram << ": the command recorded in " << options.remake << " cannot be run again"
            << (parsed.text.empty() ? std::string() : ": " + parsed.text);
        return kExitUsageError;
    }
    RenderOptions run = std::move(*parsed.options);
    // The recorded --out is overridden either way: without a new --out, remaking "figs/map.png"
    // writes into "figs", even if the first run wrote elsewhere.
    run.outDir = options.outDir.empty() ? FolderOf(options.remake) : options.outDir;
    // An exported data file is written again into the same folder as the
    // figures, under its recorded name.
    if (!run.exportFile.empty()) {
        // Only the last part of the recorded path is kept: "/data/old/a.nc" with the folder "new"
        // becomes "new/a.nc".
        const std::size_t slash = run.exportFile.rfind('/');
        const std::string name = slash == std::string::npos ? run.exportFile : run.exportFile.substr(slash + 1);
        run.exportFile = run.outDir.empty() ? name : run.outDir + "/" + name;
        std::error_code ignored;  // a folder that cannot be made fails the write, naming it
        // Needed for an export without plots, because AnswerFromSources prepares the output folder
        // only when there are plots to write.
        if (!run.outDir.empty()) std::filesystem::create_directories(run.outDir, ignored);
    }
    // The same record, so the same bytes: the recorded command, not this one.
    run.commandLine = record.arguments;
    // RunProvenance passes this time on to MakeProvenance, so the new record carries the time of
    // the first run.
    run.madeAt = record.time;
    return RunRender(run, out, err, scan);
}

}  // namespace pelorin
