/*
 * Turns a session into JSON text and back, and finds the data files it names. Writing goes from
 * the struct through ExploreSessionJson to one output file; reading opens the file, bounds its
 * size and hands the bytes to ParseExploreSession, which checks each value before storing it. The
 * two directions must agree on key names and forms, so a key added to one belongs in the other.
 * Parsing does not look for the data files; LocateSessionInputs does that afterwards, and compares
 * them with the recorded sizes and digests.
 */
#include "explore/plot/ExploreSession.h"

#include "core/OutputFile.h"
#include "core/PelorinError.h"
#include "explore/plot/ExploreView.h"

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cerrno>
#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelorin {

namespace {

// The largest side of a window's geometry kept; anything beyond is no screen's.
constexpr int kLargestSide = 100000;

QString Text(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// An unset value becomes JSON null, which optionalNumber turns back into nothing, so a pair of
// limits keeps both its places.
QJsonValue Number(std::optional<double> v) { return v ? QJsonValue(*v) : QJsonValue(); }

QJsonArray Numbers(const std::vector<double>& values) {
    QJsonArray a;
    for (double v : values) a.append(v);
    return a;
}

// Takes four bits at a time from bit 23 down and leaves out the alpha byte: 0xFF1F4E9A gives
// "#1f4e9a". ColourOf puts full opacity back, so a translucent colour would not survive the round
// trip.
std::string ColourText(Argb c) {
    static const char digits[] = "0123456789abcdef";
    std::string text = "#";
    for (int shift = 20; shift >= 0; shift -= 4) text += digits[(c >> shift) & 0xF];
    return text;
}

// Reads one session's JSON object, refusing with the key that is wrong.
class SessionReader {
public:
    SessionReader(const QJsonObject& object, const std::string& file) : object_(object), file_(file) {}

    // Being noreturn, it lets callers use a value straight after the check, as in the colour map's
    // "if (!named) r.fail(...)" followed by *named.
    [[noreturn]] void fail(const std::string& what) const {
        throw PelorinError("The session file cannot be opened: " + what, file_, 0, PelorinError::Kind::BadData);
    }

    // Qt returns an undefined value for an absent key and a null value for a written null. Only
    // the absent one counts as missing here; what a null means is left to the caller.
    QJsonValue value(const char* key, bool required) const {
        const QJsonValue v = object_.value(QLatin1String(key));
        if (required && v.isUndefined()) fail(std::string("\"") + key + "\" is missing");
        return v;
    }

    double number(const QJsonValue& v, const std::string& what) const {
        if (!v.isDouble() || !std::isfinite(v.toDouble())) fail(what + " is not a number");
        return v.toDouble();
    }

    std::optional<double> optionalNumber(const QJsonValue& v, const std::string& what) const {
        if (v.isNull() || v.isUndefined()) return std::nullopt;
        return number(v, what);
    }

    // Only an absent key takes the fallback; null, 0 or "true" in quotes is refused.
    bool flag(const char* key, bool fallback) const {
        const QJsonValue v = value(key, false);
        if (v.isUndefined()) return fallback;
        if (!v.isBool()) fail(std::string("\"") + key + "\" is not true or false");
        return v.toBool();
    }

    // An absent key gives an empty list, the same as a written []. The length is checked before
    // any entry is converted, and one bad entry refuses the whole session.
    std::vector<double> numbers(const char* key, std::size_t most) const {
        const QJsonValue v = value(key, false);
        if (v.isUndefined()) return {};
        if (!v.isArray() || static_cast<std::size_t>(v.toArray().size()) > most)
            fail(std::string("\"") + key + "\" is not a list of at most " + std::to_string(most) + " numbers");
        std::vector<double> out;
        for (const QJsonValue& e : v.toArray()) out.push_back(number(e, std::string("an entry of \"") + key + "\""));
        return out;
    }

    std::string string(const QJsonValue& v, const std::string& what) const {
        if (!v.isString()) fail(what + " is not a text");
        return v.toString().toStdString();
    }

private:
    // Both members are references, so the object and the file name must outlive the reader.
    // ParseExploreSession keeps the object in a named local for this.
    const QJsonObject& object_;
    const std::string& file_;
};

// Capitals are refused because LocateSessionInputs compares digests as plain text, where "AB" and
// "ab" differ.
bool IsDigest(const std::string& s) {
    if (s.size() != 64) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// Reads exactly "#rrggbb", in small or capital letters, and starts from full alpha. Digit i is
// shifted by 4 * (6 - i) bits, so the first lands at bit 20 and the sixth at bit 0: "#1f4e9a"
// gives 0xFF1F4E9A.
std::optional<Argb> ColourOf(const std::string& text) {
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    Argb c = 0xFF000000u;
    for (std::size_t i = 1; i < 7; ++i) {
        const char d = text[i];
        // A digit gives 0 to 9 and a letter 10 to 15, so "b" is 11; -1 marks any other character.
        const int v = d >= '0' && d <= '9' ? d - '0' : d >= 'a' && d <= 'f' ? d - 'a' + 10 : d >= 'A' && d <= 'F' ? d - 'A' + 10 : -1;
        if (v < 0) return std::nullopt;
        c |= static_cast<Argb>(v) << (4 * (6 - i));
    }
    return c;
}

// stat follows symbolic links, so a link to a regular file counts as one.
bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Any failure of stat counts as not there, including a folder that may not be searched.
bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

std::string ExploreSessionJson(const ExploreSession& s) {
    QJsonObject o;
    o.insert(QStringLiteral("pelorin-session"), ExploreSession::kFormat);
    QJsonArray inputs;
    // The order of the entries carries meaning: the first is data set 1. JSON numbers are doubles,
    // so a size is exact only up to 2^53, and the reader's bound on sizes stays just below that.
    for (const ProvenanceInput& in : s.inputs)
        inputs.append(QJsonObject{{QStringLiteral("name"), Text(in.name)},
                                  {QStringLiteral("size"), static_cast<double>(in.size)},
                                  {QStringLiteral("sha256"), Text(in.sha256)}});
    o.insert(QStringLiteral("data"), inputs);
    o.insert(QStringLiteral("window"), QJsonObject{{QStringLiteral("older"), s.window.older},
                                                   {QStringLiteral("younger"), s.window.younger},
                                                   {QStringLiteral("top"), s.window.top},
                                                   {QStringLiteral("bottom"), s.window.bottom}});
    // Stored by name, which ColorMapNamed must recognise when the session is read.
    o.insert(QStringLiteral("colormap"), Text(std::string(ColorMapName(s.colorMap))));
    o.insert(QStringLiteral("sharedRange"), s.sharedRange);
    o.insert(QStringLiteral("log"), s.logScale);
    o.insert(QStringLiteral("center"), s.center);
    o.insert(QStringLiteral("low"), QJsonArray{Number(s.low[0]), Number(s.low[1])});
    o.insert(QStringLiteral("high"), QJsonArray{Number(s.high[0]), Number(s.high[1])});
    o.insert(QStringLiteral("missingColor"), Text(ColourText(s.missingColor)));
    // Left out when no point is set; the reader takes an absent key and a null alike as no point.
    if (s.point) o.insert(QStringLiteral("point"), QJsonArray{s.point->first, s.point->second});
    o.insert(QStringLiteral("profilePins"), Numbers(s.profilePins));
    o.insert(QStringLiteral("seriesPins"), Numbers(s.seriesPins));
    o.insert(QStringLiteral("statistics"), s.statistics);
    QJsonArray panes;
    for (int v : s.paneSizes) panes.append(v);
    o.insert(QStringLiteral("paneSizes"), panes);
    if (s.geometry) {
        const auto& g = *s.geometry;
        o.insert(QStringLiteral("geometry"), QJsonArray{g[0], g[1], g[2], g[3]});
    }
    return QJsonDocument(o).toJson(QJsonDocument::Indented).toStdString();
}

ExploreSession ParseExploreSession(std::string_view json, const std::string& file) {
    // The limit is tested before parsing, so it also covers text that did not come through
    // ReadExploreSession, which itself relies on this test to refuse a longer file.
    if (json.size() > static_cast<std::size_t>(kLargestSessionFile))
        throw PelorinError("The session file cannot be opened: it is too large to be one", file, 0,
                           PelorinError::Kind::BadData);
    QJsonParseError error{};
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray(json.data(), static_cast<qsizetype>(json.size())), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw PelorinError("The session file cannot be opened: it is not a session (no JSON object)", file, 0,
                           PelorinError::Kind::BadData);
    const QJsonObject object = doc.object();
    const SessionReader r(object, file);
    // The format is checked before any other key, so a session of another format is refused for
    // that and not for some key it lacks.
    const QJsonValue format = r.value("pelorin-session", true);
    if (!format.isDouble() || format.toDouble() != ExploreSession::kFormat)
        r.fail("it is of a format this version does not read");

    // Starts from the struct's defaults. Only the format, the data files and the window are
    // required; any other absent key leaves its default, and keys not looked up here are ignored.
    ExploreSession s;
    const QJsonValue data = r.value("data", true);
    if (!data.isArray() || data.toArray().isEmpty() || data.toArray().size() > 2)
        r.fail("\"data\" does not list one or two data files");
    for (const QJsonValue& entry : data.toArray()) {
        if (!entry.isObject()) r.fail("an entry of \"data\" is not a file");
        const QJsonObject f = entry.toObject();
        ProvenanceInput in;
        in.name = r.string(f.value(QStringLiteral("name")), "a data file's name");
        // A zero byte would end the name early once it is passed to stat as a C string, so another
        // file than the one named would be looked for.
        if (in.name.empty() || in.name.find('\0') != std::string::npos) r.fail("a data file has no name");
        const double size = r.number(f.value(QStringLiteral("size")), "the size of " + in.name);
        // Up to 9.0e15, a little below 2^53, a double holds each whole number exactly, so the cast
        // to an integer loses nothing.
        if (size < 0 || size > 9.0e15 || size != std::floor(size)) r.fail("the size of " + in.name + " is not a size");
        in.size = static_cast<std::int64_t>(size);
        in.sha256 = r.string(f.value(QStringLiteral("sha256")), "the SHA-256 of " + in.name);
        if (!IsDigest(in.sha256)) r.fail("the SHA-256 of " + in.name + " is not 64 hexadecimal digits");
        s.inputs.push_back(std::move(in));
    }

    const QJsonValue window = r.value("window", true);
    if (!window.isObject()) r.fail("\"window\" is not a time and depth window");
    const QJsonObject w = window.toObject();
    s.window.older = r.number(w.value(QStringLiteral("older")), "the window's older year");
    s.window.younger = r.number(w.value(QStringLiteral("younger")), "the window's younger year");
    s.window.top = r.number(w.value(QStringLiteral("top")), "the window's top depth");
    s.window.bottom = r.number(w.value(QStringLiteral("bottom")), "the window's bottom depth");
    // Years count back from the present, so older is the larger number, as bottom is the larger
    // depth. Equal ends are refused too: 5000 to 5000 spans no time.
    if (!(s.window.older > s.window.younger) || !(s.window.bottom > s.window.top))
        r.fail("\"window\" is empty or reversed");

    if (const QJsonValue kind = r.value("colormap", false); !kind.isUndefined()) {
        const std::optional<ColorMapKind> named = ColorMapNamed(r.string(kind, "\"colormap\""));
        if (!named) r.fail("\"colormap\" names no colour map");
        s.colorMap = *named;
    }
    s.sharedRange = r.flag("sharedRange", s.sharedRange);
    s.logScale = r.flag("log", s.logScale);
    if (const QJsonValue c = r.value("center", false); !c.isUndefined()) s.center = r.number(c, "\"center\"");
    // Each pair holds the limit of data set 1, then of data set 2. Either may be null, so [null,
    // 4.5] limits only the second.
    for (const char* key : {"low", "high"}) {
        const QJsonValue v = r.value(key, false);
        if (v.isUndefined()) continue;
        if (!v.isArray() || v.toArray().size() != 2) r.fail(std::string("\"") + key + "\" is not a pair of limits");
        // The first letter is enough to tell "low" from "high"; another key in the loop would need
        // a real comparison.
        auto& limits = key[0] == 'l' ? s.low : s.high;
        for (int i = 0; i < 2; ++i)
            limits[static_cast<std::size_t>(i)] = r.optionalNumber(v.toArray().at(i), std::string("a limit of \"") + key + "\"");
    }
    if (const QJsonValue c = r.value("missingColor", false); !c.isUndefined()) {
        const std::optional<Argb> colour = ColourOf(r.string(c, "\"missingColor\""));
        if (!colour) r.fail("\"missingColor\" is not a colour #rrggbb");
        s.missingColor = *colour;
    }
    if (const QJsonValue p = r.value("point", false); !p.isUndefined() && !p.isNull()) {
        if (!p.isArray() || p.toArray().size() != 2) r.fail("\"point\" is not a year and a depth");
        s.point = std::pair{r.number(p.toArray().at(0), "the point's year"), r.number(p.toArray().at(1), "the point's depth")};
    }
    // A list longer than kMaxPins is refused here, whereas ExploreView::restorePoint would cut it
    // short.
    s.profilePins = r.numbers("profilePins", ExploreView::kMaxPins);
    s.seriesPins = r.numbers("seriesPins", ExploreView::kMaxPins);
    s.statistics = r.flag("statistics", s.statistics);
    // Five or more entries fail inside numbers, and one to three fail after the loop, which leaves
    // none or exactly four.
    for (double v : r.numbers("paneSizes", 4)) {
        // Whole numbers from 0 to kLargestSide fit an int, so the cast below is exact.
        if (v < 0 || v > kLargestSide || v != std::floor(v)) r.fail("\"paneSizes\" are not sizes");
        s.paneSizes.push_back(static_cast<int>(v));
    }
    if (!s.paneSizes.empty() && s.paneSizes.size() != 4) r.fail("\"paneSizes\" are not four sizes");
    // Null has to be sorted out before numbers is called, which would refuse it as no list.
    if (const QJsonValue g = r.value("geometry", false); !g.isUndefined() && !g.isNull()) {
        const std::vector<double> v = r.numbers("geometry", 4);
        std::array<int, 4> geometry{};
        if (v.size() != 4) r.fail("\"geometry\" is not a place and a size");
        for (std::size_t i = 0; i < 4; ++i) {
            // The place may be negative, as on a screen left of the main one, but width and height
            // (entries 2 and 3) must be at least 1. So [-1200, 0, 800, 600] passes and [0, 0, 0,
            // 600] does not.
            if (std::abs(v[i]) > kLargestSide || v[i] != std::floor(v[i]) || (i >= 2 && v[i] < 1))
                r.fail("\"geometry\" is not a place and a size");
            geometry[i] = static_cast<int>(v[i]);
        }
        s.geometry = geometry;
    }
    return s;
}

ExploreSession ReadExploreSession(const std::string& path) {
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a named pipe, and
    // O_NOCTTY keeps a terminal from becoming the controlling one. Both kinds are then refused
    // below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        throw PelorinError(std::string("The session file cannot be read (") + std::strerror(errno) + ")", path, 0,
                           PelorinError::Kind::Io);
    struct stat st {};
    // The check is made on the open descriptor and not on the path, so the file checked is the
    // file read even if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw PelorinError("The session file cannot be opened: it is not a regular file", path, 0,
                           PelorinError::Kind::Refused);
    }
    QFile in;
    // From a successful open on, the QFile owns the descriptor and closes it on every way out,
    // including a throw. Until then each failure must close it by hand.
    if (!in.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw PelorinError("The session file cannot be read", path, 0, PelorinError::Kind::Io);
    }
    // One byte more than a session may hold tells a larger file apart.
    const QByteArray bytes = in.read(kLargestSessionFile + 1);
    if (in.error() != QFileDevice::NoError)
        throw PelorinError("The session file cannot be read (" + in.errorString().toStdString() + ")", path, 0,
                           PelorinError::Kind::Io);
    // The view points into bytes, which lives until the parser has returned a session holding its
    // own copies.
    return ParseExploreSession(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), path);
}

void WriteExploreSession(const ExploreSession& session, const std::string& path) {
    OutputFile file(path, "The session could not be saved");
    file.write(ExploreSessionJson(session));
    file.commit(true);
}

// Keeps paths in the order of the session's inputs, so paths[i] is the file of inputs[i]. A
// missing or irregular file throws, while a changed one only adds a warning and is still returned.
SessionInputs LocateSessionInputs(const ExploreSession& session, const std::string& sessionFile) {
    const std::size_t slash = sessionFile.rfind('/');
    // The slash stays on the folder so that a name can be appended directly. For "/work/a.pelorin"
    // and the name "core.dat" the places are "/work/core.dat", then "core.dat"; a session file
    // given without a folder leaves only the name itself.
    const std::string folder = slash == std::string::npos ? std::string() : sessionFile.substr(0, slash + 1);
    SessionInputs found;
    for (const ProvenanceInput& input : session.inputs) {
        std::vector<std::string> places;
        if (!input.name.starts_with('/') && !folder.empty()) places.push_back(folder + input.name);
        if (places.empty() || places.front() != input.name) places.push_back(input.name);
        std::string at;
        for (const std::string& place : places)
            if (Exists(place)) {
                // The first place that exists wins, whatever it is: a directory of that name
                // beside the session is refused below and the second place is not tried.
                at = place;
                break;
            }
        if (at.empty()) {
            std::string looked;
            for (const std::string& place : places) looked += (looked.empty() ? "" : ", ") + place;
            throw PelorinError("The data file " + input.name + " of the session was not found (looked at " + looked +
                                   ")",
                               sessionFile, 0, PelorinError::Kind::Refused);
        }
        if (!IsRegularFile(at))
            throw PelorinError("The data file " + input.name + " of the session is not a regular file (" + at + ")",
                               sessionFile, 0, PelorinError::Kind::Refused);
        const ProvenanceInput now = DescribeInput(at);
        // When both differ the warning names the size, since the size is tested first.
        if (now.size != input.size || now.sha256 != input.sha256)
            found.warnings.push_back("The data file " + at + " has changed since the session was saved (its " +
                                     (now.size != input.size ? "size" : "SHA-256") + " differs).");
        found.paths.push_back(at);
    }
    return found;
}

}  // namespace pelorin
