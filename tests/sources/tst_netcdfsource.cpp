// The NetCDF reader on files the test writes with the C library: time units
// and calendars into years BP, both dimension orders and directions, packed
// shorts with fill values, bounds, heights, a site's singleton dimensions,
// several variables and the slice of a longer dimension; and clear refusals
// of corrupt, truncated and unusable files, and of classic headers that
// declare more than their file holds before the library reads them. The
// writer's files read back to the same data set.

#include "core/Constants.h"
#include "core/PelorinError.h"
#include "sources/NetCdfChunks.h"
#include "sources/NetCdfSource.h"
#include "tests/support/TestSupport.h"

#include <QtTest>

#include <fcntl.h>
#include <netcdf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <functional>

using namespace pelorin;

namespace {

// Short form for the tables of expected cells. The tests compare whole vectors with ==, so the
// value must equal itself; a NaN in its place would make the expected rows with a missing cell
// fail.
constexpr double M = Missing;

// A file written with the C library; each call fails the test on an error.
class NcBuilder {
public:
    // Mode 0 gives the classic format, the default NetCDF-4. NC_CLOBBER lets the rows of a test
    // table write the same file name one after another.
    explicit NcBuilder(const std::string& path, int mode = NC_NETCDF4) { ok(nc_create(path.c_str(), mode | NC_CLOBBER, &id_)); }
    // Closes a file left open when a failed QCOMPARE returns from the test early. After close()
    // the id is -1, so nothing is closed twice. The status is dropped here; close() is the call
    // that checks it.
    ~NcBuilder() {
        if (id_ >= 0) nc_close(id_);
    }
    // Returns the dimension's id for use in var(). NC_UNLIMITED as length makes a record
    // dimension, whose length is zero until values are put.
    int dim(const char* name, std::size_t len) {
        int d;
        ok(nc_def_dim(id_, name, len, &d));
        return d;
    }
    // The dimensions go from the slowest varying to the fastest, and the values handed to put()
    // must lie in that same order.
    int var(const char* name, nc_type type, std::vector<int> dims) {
        int v;
        ok(nc_def_var(id_, name, type, static_cast<int>(dims.size()), dims.data(), &v));
        return v;
    }
    // Writes the text without its terminating zero, so the stored length is strlen. NC_GLOBAL in
    // place of a variable id makes it an attribute of the file.
    void text(int var, const char* name, const char* value) { ok(nc_put_att_text(id_, var, name, std::strlen(value), value)); }
    // The doubles are converted to `type` on writing. The type matters for _FillValue, which the
    // library takes only in the variable's own type.
    void number(int var, const char* name, nc_type type, std::vector<double> v) {
        ok(nc_put_att_double(id_, var, name, type, v.size(), v.data()));
    }
    // After every definition: the values of each variable.
    void put(int var, const std::vector<double>& v) {
        // The first put ends define mode, and the flag keeps a later put from ending it again,
        // which the library answers with an error. Dimensions, variables, attributes, chunk sizes
        // and filters therefore all have to be set before any put.
        if (!defined_) ok(nc_enddef(id_)), defined_ = true;
        // Writes the whole variable, and the library is not told how long the vector is: it must
        // hold the product of the dimension lengths. A record dimension counts with the records
        // written so far, zero at first, so its variables need the overload with counts.
        ok(nc_put_var_double(id_, var, v.data()));
    }
    // The values of a variable of `count` entries along each dimension
    // (a record dimension grows to its count).
    void put(int var, const std::vector<std::size_t>& count, const std::vector<double>& v) {
        if (!defined_) ok(nc_enddef(id_)), defined_ = true;
        // Writing starts at the origin in every dimension. Counts below the dimension lengths
        // leave the rest of the variable unwritten, which directChunkReads uses to get chunks that
        // do not exist. The vector must hold the product of the counts.
        const std::vector<std::size_t> start(count.size(), 0);
        ok(nc_put_vara_double(id_, var, start.data(), count.data(), v.data()));
    }
    // Takes one size per dimension of the variable, in the order given to var(). It is a
    // definition, so it must come before the first put, and it needs a NetCDF-4 file.
    void chunks(int var, std::vector<std::size_t> sizes) { ok(nc_def_var_chunking(id_, var, NC_CHUNKED, sizes.data())); }
    int id() const { return id_; }
    // Flushes the file and checks the result, so it has to run before a test reads or changes the
    // file's bytes. Resetting the id keeps the destructor from closing it again.
    void close() {
        ok(nc_close(id_));
        id_ = -1;
    }

private:
    // qFatal ends the whole test program, not just the current row: without its input file nothing
    // a test reports afterwards would mean anything.
    static void ok(int status) {
        if (status != NC_NOERR) qFatal("netcdf: %s", nc_strerror(status));
    }
    // The open file, or -1 when there is none, before nc_create succeeds and after close().
    int id_ = -1;
    // True once define mode has ended; both put() overloads share it, so whichever runs first ends
    // it.
    bool defined_ = false;
};

// Time (units, calendar) by depth in m with bounds, (time, depth) in float64.
void TimeDepthFile(const std::string& path, const char* units, const char* calendar, std::vector<double> times,
                   const std::vector<double>& values) {
    // One row per entry of `times`, two depths per row; `values` must hold 2 x times.size()
    // numbers, the two depths of the first time first.
    NcBuilder f(path);
    const int t = f.dim("time", times.size()), d = f.dim("depth", 2), nv = f.dim("nv", 2);
    const int tv = f.var("time", NC_DOUBLE, {t}), dv = f.var("depth", NC_DOUBLE, {d});
    const int bv = f.var("depth_bnds", NC_DOUBLE, {d, nv}), v = f.var("temp", NC_DOUBLE, {t, d});
    f.text(tv, "units", units);
    // An empty calendar writes no attribute at all, which leaves the choice of a default to the
    // reader.
    if (*calendar) f.text(tv, "calendar", calendar);
    f.text(dv, "units", "m");
    f.text(dv, "axis", "Z");
    f.text(dv, "bounds", "depth_bnds");
    f.put(tv, times);
    f.put(dv, {0.025, 0.075});
    // Top and bottom of each depth in turn: 0 to 0.05 m around the centre 0.025, 0.05 to 0.1 m
    // around 0.075.
    f.put(bv, {0, 0.05, 0.05, 0.1});
    f.put(v, values);
    f.close();
}

// The columns flattened to top, bottom, top, bottom, so that a table row can state them as plain
// numbers. They are in mm: bounds of 0 to 0.1 m are expected as 0, 100.
std::vector<double> Spans(const ExploreDataSet& s) {
    std::vector<double> v;
    for (const DepthSpan& d : s.columns()) v.insert(v.end(), {d.top, d.bottom});
    return v;
}
std::vector<double> Values(const ExploreDataSet& s) { return {s.values().begin(), s.values().end()}; }

// One time, two depths, and a dimension "member" of 4 beside them.
void MemberFile(const std::string& p) {
    // The member dimension varies fastest: depth 0.5 holds 1 to 4 and depth 1.5 holds 5 to 8. With
    // more than one entry it cannot be dropped like a singleton, so the refusal tests use it for a
    // missing index and for the index 4, one past the last.
    NcBuilder f(p);
    const int t = f.dim("time", 1), d = f.dim("depth", 2), m = f.dim("member", 4);
    const int tv = f.var("time", NC_DOUBLE, {t}), dv = f.var("depth", NC_DOUBLE, {d}), v = f.var("x", NC_DOUBLE, {t, d, m});
    f.text(tv, "units", "years BP");
    f.text(dv, "units", "m");
    f.text(dv, "axis", "Z");
    f.put(tv, {1});
    f.put(dv, {0.5, 1.5});
    f.put(v, {1, 2, 3, 4, 5, 6, 7, 8});
    f.close();
}

using Builder = std::function<void(const std::string& path)>;

// A small file of a classic format (0: classic, NC_64BIT_OFFSET,
// NC_64BIT_DATA): time (2) by depth (2), the data variable "temp" without
// attributes, a global "title"; with `record`, time is the record dimension.
void ClassicFile(const std::string& p, int mode, bool record = false) {
    NcBuilder f(p, mode);
    // The sizes and names here fix the file's length, which the damaged header tests expect in
    // their messages: in the classic format without records the header takes 272 bytes and the
    // eight doubles 64, together 336. Changing a name, an attribute or a dimension changes those
    // numbers.
    const int t = f.dim("time", record ? NC_UNLIMITED : 2), d = f.dim("depth", 2);
    const int tv = f.var("time", NC_DOUBLE, {t}), dv = f.var("depth", NC_DOUBLE, {d}), v = f.var("temp", NC_DOUBLE, {t, d});
    f.text(tv, "units", "years BP");
    f.text(dv, "units", "m");
    f.text(dv, "axis", "Z");
    f.text(NC_GLOBAL, "title", "site");
    // The counts are needed for the record variant, where time has no length until it is written:
    // {2} is the count and {2, 1} are the years. The data variable below passes its counts for the
    // same reason.
    f.put(tv, {2}, {2, 1});
    f.put(dv, {0.5, 1.5});
    f.put(v, {2, 2}, {1, 2, 3, 4});
    f.close();
}

// Where a field of a classic header lies, from the first place a name is
// written: `after` bytes past the name's text.
qsizetype FieldAfter(const QByteArray& bytes, const char* name, qsizetype after) {
    // The first place counts because a name can occur more than once: dimensions come before
    // variables in the header, so "depth" finds the dimension and not the coordinate variable. A
    // negative `after` reaches back to the length stored in front of the name.
    const qsizetype at = bytes.indexOf(name);
    if (at < 0) qFatal("%s is not in the header", name);
    return at + after;
}

// The file with `width` bytes at `at` set to `value`, big-endian as the
// format writes them.
void Patch(const std::string& p, qsizetype at, int width, quint64 value) {
    QByteArray bytes = test::ReadAll(p);
    // Goes from the last byte back to the first, taking the lowest eight bits each time:
    // 0x7ffffff0 in four bytes becomes 7f ff ff f0. The field must lie inside the file; the file
    // keeps its length, so only the declared value changes.
    for (int i = width - 1; i >= 0; --i, value >>= 8) bytes[at + i] = static_cast<char>(value & 0xff);
    test::WriteAll(p, bytes);
}

}  // namespace

// Lets addColumn and QFETCH carry these two types as table cells. The macro has to stand outside
// any namespace.
Q_DECLARE_METATYPE(std::vector<double>)
Q_DECLARE_METATYPE(Builder)

class TestNetCdfSource : public QObject {
    Q_OBJECT

private slots:
    // QTest runs these slots in the order declared and calls the one with the suffix _data first
    // to fill its test's table. The two names must match, or the test runs without rows.
    void timeUnits_data();
    void timeUnits();
    void layouts_data();
    void layouts();
    void chunkedVariablesReadWhole_data();
    void chunkedVariablesReadWhole();
    void directChunkReads_data();
    void directChunkReads();
    void damagedChunksRefused_data();
    void damagedChunksRefused();
    void refusals_data();
    void refusals();
    void damagedClassicHeaders_data();
    void damagedClassicHeaders();
    void classicFormatsRead_data();
    void classicFormatsRead();
    void writtenFileReadsBack();
    void globalAttributesInOnePlace();

private:
    // One directory for all tests of the class, removed with the object. Rows of a table overwrite
    // each other's file, so a file must be closed before the next row starts.
    QTemporaryDir dir_;
    std::string path(const char* name) const { return test::PathIn(dir_, QString::fromLatin1(name)); }
};

// The expected value is 1950 minus the decimal year, so times after 1950 come out negative. A part
// of a year is the days passed divided by the length of that year in the calendar named.
void TestNetCdfSource::timeUnits_data() {
    QTest::addColumn<QString>("units");
    QTest::addColumn<QString>("calendar");
    QTest::addColumn<double>("time");
    QTest::addColumn<double>("yearsBP");
    QTest::newRow("days since 1950, standard") << "days since 1950-01-01" << "" << 0.0 << 0.0;
    QTest::newRow("a year of days later") << "days since 1950-01-01 00:00:00" << "standard" << 365.0 << -1.0;
    // 2000 has 366 days, so 183 of them reach 2000.5, and 1950 - 2000.5 = -50.5. Dividing by 365
    // would miss the tolerance.
    QTest::newRow("half a leap year") << "days since 2000-01-01" << "gregorian" << 183.0 << -50.5;
    QTest::newRow("seconds, ISO date with Z") << "seconds since 1950-01-01T00:00:00Z" << "standard" << 31536000.0 << -1.0;
    QTest::newRow("hours, proleptic") << "hours since 1850-01-01" << "proleptic_gregorian" << 0.0 << 100.0;
    QTest::newRow("noleap") << "days since 1950-01-01" << "noleap" << 730.0 << -2.0;
    // 1949 years of 365 days lead from the start of year 1 to the start of 1950, which is 0 BP. A
    // calendar with leap days would end more than a year earlier.
    QTest::newRow("365_day, before present") << "days since 0001-01-01" << "365_day" << 365.0 * 1949 << 0.0;
    QTest::newRow("all_leap") << "days since 1950-01-01" << "all_leap" << 366.0 << -1.0;
    QTest::newRow("366_day") << "days since 1950-01-01" << "366_day" << 183.0 << -0.5;
    QTest::newRow("360_day") << "days since 1950-01-01" << "360_day" << -180.0 << 0.5;
    // The same 366 days give different results in the two calendars. In the Julian one they fill
    // 1900 and end at 1901, 49 BP; in the proleptic Gregorian one 1900 has 365 days, so they end
    // one day into 1901, which is 1901 + 1/365.
    QTest::newRow("julian: 1900 is a leap year") << "days since 1900-01-01" << "julian" << 366.0 << 49.0;
    QTest::newRow("proleptic: 1900 is not") << "days since 1900-01-01" << "proleptic_gregorian" << 366.0
                                            << 1950.0 - (1901.0 + 1.0 / 365);
    // 1500 is a leap year in the Julian calendar but not in the Gregorian: 366 days end exactly at
    // 1501, 449 BP, only if the old rule holds for dates before the change.
    QTest::newRow("standard is julian before 1582-10-15") << "days since 1500-01-01" << "standard" << 366.0 << 449.0;
    QTest::newRow("years since") << "years since 1950-01-01" << "" << -21000.0 << 21000.0;
    QTest::newRow("years BP") << "years BP" << "" << 12.25 << 12.25;
    QTest::newRow("yr BP") << "yr BP" << "" << 7.0 << 7.0;
    QTest::newRow("a BP") << "a BP" << "" << 7.0 << 7.0;
    QTest::newRow("ka BP") << "ka BP" << "" << 1.5 << 1500.0;
    QTest::newRow("kyr BP") << "kyr BP" << "" << 21.0 << 21000.0;
    // A bare "ka" counts as thousands of years before present too: 0.125 gives 125.
    QTest::newRow("ka") << "ka" << "" << 0.125 << 125.0;
}

void TestNetCdfSource::timeUnits() {
    QFETCH(QString, units);
    QFETCH(QString, calendar);
    QFETCH(double, time);
    QFETCH(double, yearsBP);
    const std::string p = path("time.nc");
    TimeDepthFile(p, units.toLatin1().constData(), calendar.toLatin1().constData(), {time}, {1, 2});
    const DataSource s = ReadNetCdfSource(p, {});
    QCOMPARE(s.data->rows(), 1);
    // The tolerance is a billionth of a year, about 0.03 seconds. It allows for rounding in the
    // division by the year's length but not for a date one day off.
    QVERIFY2(std::abs(s.data->yearOf(0) - yearsBP) < 1e-9, qPrintable(QString::number(s.data->yearOf(0), 'g', 17)));
}

// However a file is arranged, the same result is expected: years BP from the oldest down, spans in
// mm from the surface down, values row by row.
void TestNetCdfSource::layouts_data() {
    QTest::addColumn<Builder>("build");
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("index");  // NAME=K or empty
    QTest::addColumn<std::vector<double>>("years");
    QTest::addColumn<std::vector<double>>("spans");
    QTest::addColumn<std::vector<double>>("values");
    QTest::addColumn<QString>("units");
    QTest::addColumn<QString>("title");

    // Each case holds rows 300, 200, 100 BP and two depths; value = 10 x row + column.
    const std::vector<double> years{300, 200, 100}, cells{0, 1, 10, 11, 20, 21};

    QTest::newRow("time by depth, bounds in m, units and long_name")
        << Builder([](const std::string& p) {
               NcBuilder f(p);
               const int t = f.dim("time", 3), d = f.dim("depth", 2), nv = f.dim("nv", 2);
               const int tv = f.var("time", NC_DOUBLE, {t}), dv = f.var("depth", NC_DOUBLE, {d});
               const int bv = f.var("depth_bnds", NC_DOUBLE, {d, nv}), v = f.var("t", NC_FLOAT, {t, d});
               f.text(tv, "axis", "T");
               f.text(tv, "units", "years BP");
               f.text(dv, "standard_name", "depth");
               f.text(dv, "units", "metres");
               f.text(dv, "bounds", "depth_bnds");
               f.text(v, "units", "degC");
               f.text(v, "long_name", "Ground temperature");
               f.put(tv, {300, 200, 100});
               f.put(dv, {0.05, 0.3});
               // The bounds meet at 0.1 m, while halfway between the two centres would be 0.175 m.
               // The expected edge of 100 mm therefore shows that the bounds were used and not the
               // centres.
               f.put(bv, {0, 0.1, 0.1, 0.5});
               f.put(v, {0, 1, 10, 11, 20, 21});
               f.close();
           })
        << "" << "" << years << std::vector<double>{0, 100, 100, 500} << cells << "degC" << "Ground temperature";

    QTest::newRow("depth by time, both coordinates reversed, cm, halfway spans, classic format")
        << Builder([](const std::string& p) {
               NcBuilder f(p, 0);  // the classic format
               const int d = f.dim("z", 2), t = f.dim("t", 3);
               const int dv = f.var("z", NC_DOUBLE, {d}), tv = f.var("t", NC_DOUBLE, {t});
               const int v = f.var("soil", NC_DOUBLE, {d, t});
               f.text(dv, "axis", "Z");
               f.text(dv, "units", "cm");
               f.text(tv, "units", "days since 1950-01-01");
               f.text(tv, "calendar", "noleap");
               // Without bounds the edge between two cells lies halfway, at 5 cm, and the outer
               // edges lie as far beyond the centres as that edge does: 2.5 - 2.5 = 0 and 7.5 +
               // 2.5 = 10 cm. Sorted by depth this gives 0 to 50 and 50 to 100 mm.
               f.put(dv, {7.5, 2.5});                          // deeper first
               f.put(tv, {-36500, -73000, -109500});           // 100, 200, 300 BP: youngest first
               // The first three values belong to 7.5 cm, the second column of the result, with
               // the youngest time first. So 21 (row 2, column 1) comes first, and reading it
               // right takes a transposition and a reversal of both axes.
               f.put(v, {21, 11, 1, 20, 10, 0});               // [depth][time]
               f.close();
           })
        << "" << "" << years << std::vector<double>{0, 50, 50, 100} << cells << "" << "soil";

    QTest::newRow("packed shorts, fill value, heights positive up, ka BP")
        << Builder([](const std::string& p) {
               NcBuilder f(p);
               const int t = f.dim("age", 3), d = f.dim("height", 2);
               const int tv = f.var("age", NC_DOUBLE, {t}), dv = f.var("height", NC_DOUBLE, {d});
               const int v = f.var("ice", NC_SHORT, {t, d});
               f.text(tv, "units", "ka BP");
               f.text(dv, "units", "mm");
               f.text(dv, "positive", "up");
               f.number(v, "scale_factor", NC_DOUBLE, {0.5});
               f.number(v, "add_offset", NC_DOUBLE, {1});
               f.number(v, "_FillValue", NC_SHORT, {-32767});
               // -1 lies inside the valid range, so it can become missing only through this
               // attribute.
               f.number(v, "missing_value", NC_SHORT, {-1});
               f.number(v, "valid_range", NC_SHORT, {-10, 100});
               f.put(tv, {0.3, 0.2, 0.1});
               // Heights counted upwards are negated into depths: -25 and -75 mm become 25 and 75
               // mm, with the edge halfway at 50.
               f.put(dv, {-25, -75});
               // The cells that remain are unpacked as stored x 0.5 + 1: 0 gives 1, 18 gives 10
               // and 40 gives 21.
               f.put(v, {-32767, 0, 18, 200, -1, 40});  // fill, 1, 10, above the range, missing, 21
               f.close();
           })
        << "" << "" << years << std::vector<double>{0, 50, 50, 100} << std::vector<double>{M, 1, 10, M, M, 21} << ""
        << "ice";

    QTest::newRow("a site's singleton dimensions, NaN, two variables, --variable")
        << Builder([](const std::string& p) {
               NcBuilder f(p);
               const int t = f.dim("time", 3), lat = f.dim("lat", 1), d = f.dim("depth", 2), lon = f.dim("lon", 1);
               const int tv = f.var("time", NC_DOUBLE, {t}), dv = f.var("depth", NC_DOUBLE, {d});
               // The dimensions of length one stand before, between and after time and depth, and
               // in a different place in each variable, so the reader has to find the two axes by
               // what they are and not by position.
               const int a = f.var("a", NC_DOUBLE, {t, lat, d, lon}), b = f.var("b", NC_DOUBLE, {lat, t, d});
               f.text(tv, "standard_name", "time");
               f.text(tv, "units", "years since 1950-01-01");
               f.text(dv, "units", "m");
               f.text(dv, "positive", "down");
               f.put(tv, {-300, -200, -100});
               f.put(dv, {0.025, 0.075});
               // Nothing but 9 in the variable that was not asked for, so a wrong choice shows in
               // every cell.
               f.put(a, {9, 9, 9, 9, 9, 9});
               f.put(b, {0, 1, 10, NAN, 20, 21});
               f.close();
           })
        << "b" << "" << years << std::vector<double>{0, 50, 50, 100} << std::vector<double>{0, 1, 10, M, 20, 21} << ""
        << "b";

    QTest::newRow("a slice of a longer dimension, --index")
        << Builder([](const std::string& p) {
               NcBuilder f(p);
               const int m = f.dim("member", 3), t = f.dim("time", 3), d = f.dim("depth", 2);
               const int tv = f.var("time", NC_DOUBLE, {t}), dv = f.var("depth", NC_DOUBLE, {d});
               const int v = f.var("v", NC_INT, {m, t, d});
               f.text(tv, "axis", "T");
               f.text(tv, "units", "yr BP");
               f.text(dv, "axis", "Z");
               f.text(dv, "units", "m");
               f.put(tv, {300, 200, 100});
               f.put(dv, {0.025, 0.075});
               // Member 0 holds only 5 and member 2 only 7; a slice taken one off would give
               // constant cells in place of the expected ones.
               f.put(v, {5, 5, 5, 5, 5, 5, 0, 1, 10, 11, 20, 21, 7, 7, 7, 7, 7, 7});
               f.close();
           })
        << "" << "member=1" << years << std::vector<double>{0, 50, 50, 100} << cells << "" << "v";
}

void TestNetCdfSource::layouts() {
    QFETCH(Builder, build);
    QFETCH(QString, variable);
    QFETCH(QString, index);
    QFETCH(std::vector<double>, years);
    QFETCH(std::vector<double>, spans);
    QFETCH(std::vector<double>, values);
    QFETCH(QString, units);
    QFETCH(QString, title);
    const std::string p = path("layout.nc");
    build(p);
    SourceOptions options;
    // An empty name leaves the choice to the reader, which works in the rows where a single
    // variable lies on time and depth.
    options.variable = variable.toStdString();
    // "member=1" is split at the sign into the dimension's name and the entry, counted from 0.
    if (!index.isEmpty())
        options.indexes.push_back({index.section(u'=', 0, 0).toStdString(), index.section(u'=', 1).toLongLong()});
    const DataSource s = ReadNetCdfSource(p, options);
    QCOMPARE(s.format, SourceFormat::NetCdf);
    QCOMPARE(s.data->years(), years);
    QCOMPARE(Spans(*s.data), spans);
    QCOMPARE(Values(*s.data), values);
    QCOMPARE(QString::fromStdString(s.data->units()), units);
    // The data set's file name carries the variable's long_name, or its plain name where the file
    // gives none.
    QCOMPARE(QString::fromStdString(s.data->fileName()), title);
    QVERIFY(s.identity.size > 0);
}

// A finely chunked variable is read in slabs of whole chunks: each layout
// holds more chunks than one slab takes, so every slab boundary, the last
// short slab and the placing of each slab in the data set show in the values.
void TestNetCdfSource::chunkedVariablesReadWhole_data() {
    QTest::addColumn<bool>("depthFirst");     // (depth, time) instead of (time, depth)
    QTest::addColumn<bool>("youngestFirst");  // the time coordinate rises
    QTest::addColumn<bool>("member");         // a leading dimension of 2, slice 1 read
    QTest::addColumn<QList<qulonglong>>("chunk");
    QTest::newRow("one time step per chunk") << false << false << false << QList<qulonglong>{1, 3};
    QTest::newRow("one time step per chunk, youngest first") << false << true << false << QList<qulonglong>{1, 3};
    // Neither size divides its dimension: 1000 steps are 142 chunks of 7 and a rest of 6, and the
    // 3 depths leave a chunk with one column in use.
    QTest::newRow("chunks of 7 steps and 2 depths") << false << false << false << QList<qulonglong>{7, 2};
    QTest::newRow("a slice of a leading dimension") << false << false << true << QList<qulonglong>{1, 1, 3};
    QTest::newRow("depth by time, one cell per chunk") << true << true << false << QList<qulonglong>{1, 1};
}

void TestNetCdfSource::chunkedVariablesReadWhole() {
    QFETCH(bool, depthFirst);
    QFETCH(bool, youngestFirst);
    QFETCH(bool, member);
    QFETCH(QList<qulonglong>, chunk);
    constexpr std::size_t kRows = 1000, kCols = 3;
    // The year at place i of the file's time coordinate: 1 up to 1000 with the youngest first,
    // otherwise 1000 down to 1.
    auto yearOf = [&](std::size_t i) { return static_cast<double>(youngestFirst ? i + 1 : kRows - i); };
    // With three columns, year x 4 + column is different for every cell and exact in a double, so
    // a misplaced slab cannot match by chance and plain comparison is enough.
    auto valueOf = [](double year, std::size_t col) { return year * 4 + static_cast<double>(col); };
    const std::string p = path("chunked.nc");
    {
        NcBuilder f(p);
        const int m = member ? f.dim("member", 2) : -1;
        const int t = f.dim("time", kRows), d = f.dim("depth", kCols);
        const int tv = f.var("time", NC_DOUBLE, {t}), dv = f.var("depth", NC_DOUBLE, {d});
        std::vector<int> dims = depthFirst ? std::vector<int>{d, t} : std::vector<int>{t, d};
        if (member) dims.insert(dims.begin(), m);
        const int v = f.var("v", NC_DOUBLE, dims);
        f.chunks(v, {chunk.begin(), chunk.end()});
        f.text(tv, "units", "years BP");
        f.text(dv, "axis", "Z");
        f.text(dv, "units", "m");
        std::vector<double> years(kRows), cells;
        for (std::size_t i = 0; i < kRows; ++i) years[i] = yearOf(i);
        // The slice that must not be read holds -1, which valueOf cannot give: its smallest value
        // is 4. The order of the loops follows the order of the variable's dimensions.
        for (int k = 0; k < (member ? 2 : 1); ++k)
            for (std::size_t a = 0; a < (depthFirst ? kCols : kRows); ++a)
                for (std::size_t b = 0; b < (depthFirst ? kRows : kCols); ++b)
                    cells.push_back(member && k == 0 ? -1.0
                                    : depthFirst    ? valueOf(yearOf(b), a)
                                                    : valueOf(yearOf(a), b));
        f.put(tv, years);
        f.put(dv, {0.5, 1.5, 2.5});
        f.put(v, cells);
        f.close();
    }
    SourceOptions options;
    if (member) options.indexes.push_back({"member", 1});
    const DataSource s = ReadNetCdfSource(p, options);
    QCOMPARE(s.data->rows(), static_cast<std::int64_t>(kRows));
    QCOMPARE(s.data->cols(), static_cast<std::int64_t>(kCols));
    for (std::size_t r = 0; r < kRows; ++r) {
        // The result runs from the oldest year down whichever way the file's coordinate ran, so
        // the expectation does not depend on youngestFirst.
        const double year = static_cast<double>(kRows - r);  // oldest first
        QCOMPARE(s.data->yearOf(static_cast<std::int64_t>(r)), year);
        for (std::size_t c = 0; c < kCols; ++c)
            if (s.data->at(static_cast<std::int64_t>(r), static_cast<std::int64_t>(c)) != valueOf(year, c))
                QFAIL(qPrintable(QStringLiteral("row %1, column %2: %3").arg(r).arg(c).arg(
                    s.data->at(static_cast<std::int64_t>(r), static_cast<std::int64_t>(c)))));
    }
}

void TestNetCdfSource::directChunkReads_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("bigEndian");
    QTest::addColumn<QList<qulonglong>>("chunk");  // per dimension of the variable
    QTest::addColumn<bool>("depthFirst");          // (depth, time) instead of (time, depth)
    QTest::addColumn<bool>("member");              // a leading dimension of 3, slice 1 read
    QTest::addColumn<int>("written");              // steps written along the first dimension; the rest never
    QTest::addColumn<bool>("deflate");
    QTest::addColumn<bool>("handled");  // read from the file's bytes, not by the library

    // The sizes 7 and 2 leave chunks cut at both edges of the 103 x 5 variable: 103 = 14 x 7 + 5
    // and 5 = 2 x 2 + 1.
    const QList<qulonglong> row{1, 5}, col{5, 1}, odd{7, 2};
    QTest::newRow("float64, a time step per chunk") << NC_DOUBLE << false << row << false << false << -1 << false << true;
    QTest::newRow("float32, a time step per chunk") << NC_FLOAT << false << row << false << false << -1 << false << true;
    QTest::newRow("float64 big-endian") << NC_DOUBLE << true << row << false << false << -1 << false << true;
    QTest::newRow("float32 big-endian, edge chunks")
        << NC_FLOAT << true << odd << false << false << -1 << false << true;
    QTest::newRow("int, edge chunks") << NC_INT << false << odd << false << false << -1 << false << true;
    QTest::newRow("packed short big-endian, edge chunks")
        << NC_SHORT << true << odd << false << false << -1 << false << true;
    QTest::newRow("unsigned byte") << NC_UBYTE << false << row << false << false << -1 << false << true;
    QTest::newRow("int64") << NC_INT64 << false << odd << false << false << -1 << false << true;
    QTest::newRow("depth by time, one depth and 5 steps per chunk")
        << NC_DOUBLE << false << row << true << false << -1 << false << true;
    QTest::newRow("depth by time, float32 edge chunks")
        << NC_FLOAT << false << QList<qulonglong>{2, 7} << true << false << -1 << false << true;
    QTest::newRow("depth by time, a whole depth per chunk")
        << NC_DOUBLE << true << QList<qulonglong>{1, 103} << true << false << -1 << false << true;
    // Chunks of two members: slice 1 is the second half of the first chunk, so its values start in
    // the middle of the stored bytes and not at the chunk's address.
    QTest::newRow("a slice of a chunked leading dimension")
        << NC_FLOAT << false << QList<qulonglong>{2, 7, 5} << false << true << -1 << false << true;
    QTest::newRow("a slice, a member per chunk")
        << NC_DOUBLE << false << QList<qulonglong>{1, 1, 5} << false << true << -1 << false << true;
    // 60 steps are 8 chunks of 7 and 4 steps more. The chunk of steps 56 to 62 is stored with fill
    // in its last three rows, and the chunks from step 63 on do not exist.
    QTest::newRow("chunks never written: the fill") << NC_DOUBLE << false << odd << false << false << 60 << false << true;
    QTest::newRow("float32 chunks never written") << NC_FLOAT << true << row << false << false << 1 << false << true;
    QTest::newRow("deflated: the library reads it") << NC_DOUBLE << false << row << false << false << -1 << true << false;
}

// Every value a chunked variable gives read from the file's bytes is the
// library's own double, bit for bit: byte orders, types, chunks cut by the
// edges, both orders, a slice of a further dimension, fill of chunks never
// written; a filtered variable is left to the library.
void TestNetCdfSource::directChunkReads() {
    QFETCH(int, type);
    QFETCH(bool, bigEndian);
    QFETCH(QList<qulonglong>, chunk);
    QFETCH(bool, depthFirst);
    QFETCH(bool, member);
    QFETCH(int, written);
    QFETCH(bool, deflate);
    QFETCH(bool, handled);
    constexpr std::size_t kRows = 103, kCols = 5, kMembers = 3;
    const std::string p = path("direct.nc");
    std::vector<std::size_t> shape;
    {
        NcBuilder f(p);
        const int m = member ? f.dim("member", kMembers) : -1;
        const int t = f.dim("time", kRows), d = f.dim("depth", kCols);
        const int tv = f.var("time", NC_DOUBLE, {t}), dv = f.var("depth", NC_DOUBLE, {d});
        std::vector<int> dims = depthFirst ? std::vector<int>{d, t} : std::vector<int>{t, d};
        shape = depthFirst ? std::vector<std::size_t>{kCols, kRows} : std::vector<std::size_t>{kRows, kCols};
        if (member) dims.insert(dims.begin(), m), shape.insert(shape.begin(), kMembers);
        const int v = f.var("v", static_cast<nc_type>(type), dims);
        f.chunks(v, {chunk.begin(), chunk.end()});
        // Byte order and filter are set through the plain library calls, while the file is still
        // in define mode. A failing QCOMPARE returns from the test, and the builder's destructor
        // then closes the file.
        if (bigEndian) QCOMPARE(nc_def_var_endian(f.id(), v, NC_ENDIAN_BIG), NC_NOERR);
        if (deflate) QCOMPARE(nc_def_var_deflate(f.id(), v, 1, 1, 4), NC_NOERR);
        f.text(tv, "units", "years BP");
        f.text(dv, "axis", "Z");
        f.text(dv, "units", "m");
        if (type == NC_SHORT) {
            f.number(v, "scale_factor", NC_DOUBLE, {0.01});
            f.number(v, "add_offset", NC_DOUBLE, {5});
            f.number(v, "_FillValue", NC_SHORT, {-32767});
        } else if (type == NC_FLOAT || type == NC_DOUBLE) {
            f.number(v, "_FillValue", static_cast<nc_type>(type), {-999});
        }
        std::vector<double> years(kRows), depths{0.5, 1.5, 2.5, 3.5, 4.5}, cells;
        for (std::size_t i = 0; i < kRows; ++i) years[i] = static_cast<double>(2 * kRows - i);
        std::size_t all = 1;
        for (std::size_t n : shape) all *= n;
        // Values picked to show conversion errors: thirds that a float32 must round, fills and
        // NaNs at steps of 17 and 29 so that they fall in changing columns, and integers that stay
        // within their types. The largest int is 514 x 7919 - 1000000 = 3070366.
        for (std::size_t i = 0; i < all; ++i) {
            const double x = static_cast<double>(i);
            cells.push_back(type == NC_FLOAT || type == NC_DOUBLE ? (i % 17 == 3 ? -999 : i % 29 == 5 ? NAN : x / 3 - 40)
                            : type == NC_UBYTE                    ? static_cast<double>(i % 251)
                            : type == NC_SHORT                    ? (i % 13 == 0 ? -32767 : x - 300)
                                                                  : x * 7919 - 1e6);
        }
        f.put(tv, years);
        f.put(dv, depths);
        // Only the first dimension is cut to the steps to write, and the cells are cut to match:
        // 60 steps of 5 depths keep 300 of the 515 values.
        std::vector<std::size_t> count = shape;
        if (written >= 0) count[0] = static_cast<std::size_t>(written);
        std::size_t put = 1;
        for (std::size_t n : count) put *= n;
        cells.resize(put);
        f.put(v, count, cells);
        f.close();
    }
    // The variable's slice read both ways.
    int nc = -1, var = -1;
    QCOMPARE(nc_open(p.c_str(), NC_NOWRITE, &nc), NC_NOERR);
    QCOMPARE(nc_inq_varid(nc, "v", &var), NC_NOERR);
    NetCdfSlice slice{nc, var, type, std::vector<std::size_t>(shape.size(), 0), shape, shape, nullptr, p, "v"};
    // A member variable has its further dimension in front, so taking one entry of it leaves the
    // last two dimensions whole. Both readings then cover shape's last two lengths, 103 x 5 = 515
    // cells.
    if (member) slice.start[0] = 1, slice.count[0] = 1;
    const std::size_t cells = shape[shape.size() - 1] * shape[shape.size() - 2];
    std::vector<double> library(cells);
    QCOMPARE(nc_get_vara_double(nc, var, slice.start.data(), slice.count.data(), library.data()), NC_NOERR);
    const int fd = ::open(p.c_str(), O_RDONLY);
    struct stat st {};
    QVERIFY(fd >= 0 && ::fstat(fd, &st) == 0);
    // Each way of finding the chunks on its own: the index walked here, and
    // the library's lookup in the file's image.
    // The files are closed before any failure is reported: the next row
    // writes a file of the same name.
    QString failure;
    for (const ChunkSource from : {ChunkSource::Index, ChunkSource::Image}) {
        const QString way = from == ChunkSource::Index ? "index" : "image";
        // Filled with a number that none of the tables' variables hold, so a cell the reader
        // leaves out differs from the library's value instead of passing as zero.
        std::vector<double> direct(cells, 12345.0);
        slice.out = direct.data();
        // The return value says whether the variable was read here. Both answers are checked: a
        // plain variable passed over and a filtered one taken on count as failures alike.
        if (ReadChunksDirect(slice, fd, st.st_size, from) != handled) {
            failure = way + (handled ? " left the variable to the library" : " read the variable");
            break;
        }
        // Compares bits and not numbers: a NaN is unequal to itself, and 0.0 equals -0.0, so ==
        // would reject the first and miss the second. The loop stops at the first difference, and
        // has nothing to compare when the variable is left to the library.
        for (std::size_t i = 0; handled && i < cells && failure.isEmpty(); ++i)
            if (std::memcmp(&direct[i], &library[i], sizeof(double)) != 0)
                failure = QStringLiteral("%1, value %2: %3, the library %4")
                              .arg(way)
                              .arg(i)
                              .arg(direct[i], 0, 'g', 17)
                              .arg(library[i], 0, 'g', 17);
    }
    ::close(fd);
    nc_close(nc);
    if (!failure.isEmpty()) QFAIL(qPrintable(failure));
    // And the whole data set, both ways.
    SourceOptions options;
    if (member) options.indexes.push_back({"member", 1});
    // This comparison includes what the slice above leaves out: scaling, fill turned into missing
    // cells and the ordering of the axes. The sizes are compared first because memcmp relies on
    // them.
    const DataSource a = ReadNetCdfSource(p, options), b = ReadNetCdfSource(p, options, NetCdfChunkReading::LibraryOnly);
    QCOMPARE(a.data->rows(), static_cast<std::int64_t>(kRows));
    QCOMPARE(a.data->years(), b.data->years());
    const std::vector<double> va = Values(*a.data), vb = Values(*b.data);
    QCOMPARE(va.size(), vb.size());
    QVERIFY(std::memcmp(va.data(), vb.data(), va.size() * sizeof(double)) == 0);
}

void TestNetCdfSource::damagedChunksRefused_data() {
    QTest::addColumn<int>("field");  // 0: the chunk's address, 1: its size, 2: its row, 3: its column, 4: the node
    QTest::addColumn<quint64>("value");
    QTest::addColumn<QString>("message");
    // The value is a factor here: the address becomes four times the file's length. In the rows on
    // size and offsets it is written as it stands.
    QTest::newRow("a chunk beyond the end of the file") << 0 << quint64{4} << "outside the file";
    QTest::newRow("a chunk larger than its shape") << 1 << quint64{4096} << "where one of its shape takes 40:";
    QTest::newRow("a chunk smaller than its shape") << 1 << quint64{8} << "where one of its shape takes 40:";
    // Row 50's entry is renamed to row 51, which has an entry of its own. The column offset in the
    // next row fails for another reason: 2 is not a multiple of the chunk's width of 5.
    QTest::newRow("two entries for one chunk") << 2 << quint64{51} << "names a chunk twice";
    QTest::newRow("an entry between chunks") << 3 << quint64{2} << "out of place";
    QTest::newRow("a node of the index damaged") << 4 << quint64{0} << "cannot be read";
}

// A chunk index pointing outside the file or giving a chunk more or fewer
// bytes than its shape takes is refused with what is wrong, never read
// past.
void TestNetCdfSource::damagedChunksRefused() {
    QFETCH(int, field);
    QFETCH(quint64, value);
    QFETCH(QString, message);
    constexpr std::size_t kRows = 100, kCols = 5;
    const std::string p = path("damaged.nc");
    {
        NcBuilder f(p);
        const int t = f.dim("time", kRows), d = f.dim("depth", kCols);
        const int tv = f.var("time", NC_DOUBLE, {t}), dv = f.var("depth", NC_DOUBLE, {d}), v = f.var("v", NC_DOUBLE, {t, d});
        f.chunks(v, {1, kCols});
        f.text(tv, "units", "years BP");
        f.text(dv, "axis", "Z");
        f.text(dv, "units", "m");
        std::vector<double> years(kRows), cells;
        for (std::size_t i = 0; i < kRows; ++i) years[i] = static_cast<double>(kRows - i);
        // Every value is different, so the bytes of one chunk's first value lead to that chunk's
        // place in the file.
        for (std::size_t i = 0; i < kRows * kCols; ++i) cells.push_back(100000.25 + static_cast<double>(i));
        f.put(tv, years);
        f.put(dv, {0.5, 1.5, 2.5, 3.5, 4.5});
        f.put(v, cells);
        f.close();
    }
    // Row 50's chunk: where its values lie, then the index entry pointing there.
    QByteArray bytes = test::ReadAll(p);
    // The search goes by bytes in two steps: row 50 starts with 100250.25, and the place where
    // that is found is then sought as an 8-byte number, which is the index entry's pointer. HDF5
    // stores addresses little-endian, so this needs a machine of that byte order.
    const double first = 100000.25 + 50 * kCols;
    const qsizetype at = bytes.indexOf(QByteArray(reinterpret_cast<const char*>(&first), sizeof first));
    QVERIFY(at > 0);
    const quint64 address = static_cast<quint64>(at);
    const qsizetype pointer = bytes.indexOf(QByteArray(reinterpret_cast<const char*>(&address), 8));
    // The key in front of the pointer takes 32 bytes: 4 + 4, then three offsets of 8 for row,
    // column and the place within an element. The reads at -32 and -24 need that much room.
    QVERIFY(pointer > 32);
    // Its key before it: the size (4 bytes), the filter mask (4), the offsets (8 each).
    quint32 size = 0;
    quint64 offset = 0;
    std::memcpy(&size, bytes.constData() + pointer - 32, 4);
    std::memcpy(&offset, bytes.constData() + pointer - 24, 8);
    // Makes sure that the bytes found really are the entry for row 50 before they are changed: 5
    // doubles take 40 bytes. A chance match elsewhere would damage something the test does not
    // mean.
    QCOMPARE(size, quint32{kCols * 8});
    QCOMPARE(offset, quint64{50});
    if (field == 0) {
        const quint64 beyond = static_cast<quint64>(bytes.size()) * value;
        std::memcpy(bytes.data() + pointer, &beyond, 8);
    } else if (field == 1) {
        const quint32 larger = static_cast<quint32>(value);
        std::memcpy(bytes.data() + pointer - 32, &larger, 4);
    } else if (field == 4) {
        // The nearest signature before the entry belongs to the node that holds it. Changing one
        // letter leaves the node's contents as they were but no longer recognisable as a node.
        const qsizetype node = bytes.lastIndexOf("TREE", pointer);
        QVERIFY(node > 0);
        bytes[node + 1] = 'X';
    } else {
        // The row offset starts 24 bytes before the pointer and the column offset 16, each 8 bytes
        // wide.
        std::memcpy(bytes.data() + pointer - (field == 2 ? 24 : 16), &value, 8);
    }
    test::WriteAll(p, bytes);
    try {
        ReadNetCdfSource(p, {});
        QFAIL("the damaged file was read");
    } catch (const PelorinError& e) {
        QVERIFY2(QString::fromStdString(e.what()).contains(message), e.what());
    }
}

void TestNetCdfSource::refusals_data() {
    QTest::addColumn<Builder>("build");
    QTest::addColumn<QString>("options");  // --variable or NAME=K
    QTest::addColumn<QString>("message");

    const auto good = [](const std::string& p) { TimeDepthFile(p, "years BP", "", {3, 2, 1}, {1, 2, 3, 4, 5, 6}); };
    QTest::newRow("corrupt header") << Builder([](const std::string& p) {
        // The length is given because the text holds zero bytes, at which a plain C string would
        // end.
        test::WriteAll(p, QByteArray("CDF\x01\0\0\0\x05garbage that is no header", 32));
    }) << "" << "Not a readable NetCDF file";
    QTest::newRow("truncated classic file") << Builder([](const std::string& p) {
        NcBuilder f(p, NC_64BIT_OFFSET);
        const int t = f.dim("time", 50), d = f.dim("depth", 40);
        const int tv = f.var("time", NC_DOUBLE, {t}), dv = f.var("depth", NC_DOUBLE, {d}), v = f.var("x", NC_DOUBLE, {t, d});
        f.text(tv, "units", "years BP");
        f.text(dv, "units", "m");
        f.text(dv, "axis", "Z");
        std::vector<double> ts(50), ds(40), xs(2000, 1.0);
        for (int i = 0; i < 50; ++i) ts[i] = 100 - i;
        for (int i = 0; i < 40; ++i) ds[i] = i;
        f.put(tv, ts);
        f.put(dv, ds);
        f.put(v, xs);
        f.close();
        QByteArray bytes = test::ReadAll(p);
        // The values of x alone take 50 x 40 x 8 = 16000 bytes, so half the file still holds the
        // whole header and breaks off among the values.
        test::WriteAll(p, bytes.left(bytes.size() / 2));
    }) << "" << "Not a readable NetCDF file (it ends before the values its header declares";
    QTest::newRow("truncated NetCDF-4 file") << Builder([&](const std::string& p) {
        TimeDepthFile(p, "years BP", "", {3, 2, 1}, {1, 2, 3, 4, 5, 6});
        QByteArray bytes = test::ReadAll(p);
        test::WriteAll(p, bytes.left(bytes.size() / 2));
    }) << "" << "Not a readable NetCDF file";
    QTest::newRow("no variable on time and depth") << Builder([](const std::string& p) {
        NcBuilder f(p);
        const int t = f.dim("time", 2);
        const int tv = f.var("time", NC_DOUBLE, {t}), v = f.var("x", NC_DOUBLE, {t});
        f.text(tv, "units", "years BP");
        f.put(tv, {2, 1});
        f.put(v, {1, 2});
        f.close();
    }) << "" << "The file has no variable on a time and a depth dimension";
    QTest::newRow("time turns back") << Builder([](const std::string& p) {
        TimeDepthFile(p, "years BP", "", {3, 1, 2}, {1, 2, 3, 4, 5, 6});
    }) << "" << "The time coordinate time is not monotonic (at index 2)";
    QTest::newRow("a year twice") << Builder([](const std::string& p) {
        // Days 360 and 360 in a calendar of 360 days both give -1 BP. The index named in the
        // message is that of the second of the pair.
        TimeDepthFile(p, "days since 1950-01-01", "360_day", {0, 360, 360}, {1, 2, 3, 4, 5, 6});
    }) << "" << "The time coordinate time holds the same value twice (at index 2)";
    QTest::newRow("a depth twice") << Builder([](const std::string& p) {
        NcBuilder f(p);
        const int t = f.dim("time", 1), d = f.dim("depth", 2);
        const int tv = f.var("time", NC_DOUBLE, {t}), dv = f.var("depth", NC_DOUBLE, {d}), v = f.var("x", NC_DOUBLE, {t, d});
        f.text(tv, "units", "years BP");
        f.text(dv, "units", "m");
        f.text(dv, "axis", "Z");
        f.put(tv, {1});
        f.put(dv, {0.5, 0.5});
        f.put(v, {1, 2});
        f.close();
    }) << "" << "The depth coordinate depth holds the same value twice";
    QTest::newRow("several variables") << Builder([](const std::string& p) {
        NcBuilder f(p);
        const int t = f.dim("time", 1), d = f.dim("depth", 2);
        const int tv = f.var("time", NC_DOUBLE, {t}), dv = f.var("depth", NC_DOUBLE, {d});
        // The second variable has its dimensions the other way round and still counts as a
        // candidate, so the message must list both.
        const int a = f.var("alpha", NC_DOUBLE, {t, d}), b = f.var("beta", NC_DOUBLE, {d, t});
        f.text(tv, "units", "years BP");
        f.text(dv, "units", "m");
        f.text(dv, "axis", "Z");
        f.put(tv, {1});
        f.put(dv, {0.5, 1.5});
        f.put(a, {1, 2});
        f.put(b, {1, 2});
        f.close();
    }) << "" << "The file has several variables on time and depth: alpha, beta; choose one with --variable NAME";
    QTest::newRow("no such variable") << Builder(good) << "salinity" << "The file has no variable salinity";
    QTest::newRow("a longer dimension without --index")
        << Builder(MemberFile) << ""
        << "The variable x has the dimension member of 4 entries: choose one with --index member=K";
    QTest::newRow("an index outside its dimension")
        << Builder(MemberFile) << "member=4" << "--index member=4 is outside the dimension member of 4 entries (0 to 3)";
    QTest::newRow("a calendar it does not know") << Builder([](const std::string& p) {
        TimeDepthFile(p, "days since 1950-01-01", "lunar", {1}, {1, 2});
    }) << "" << "The time coordinate time uses the calendar \"lunar\"";
    QTest::newRow("a time unit it does not know") << Builder([](const std::string& p) {
        TimeDepthFile(p, "fortnights since 1950-01-01", "", {1}, {1, 2});
    }) << "" << "The time coordinate time counts in \"fortnights\"";
    QTest::newRow("no date after since") << Builder([](const std::string& p) {
        TimeDepthFile(p, "days since yesterday", "", {1}, {1, 2});
    }) << "" << "The time coordinate time has no date after \"since\"";
}

void TestNetCdfSource::refusals() {
    QFETCH(Builder, build);
    QFETCH(QString, options);
    QFETCH(QString, message);
    const std::string p = path("bad.nc");
    build(p);
    SourceOptions o;
    // Text with an equals sign becomes an index, anything else a variable name. Rows with empty
    // text thus pass an empty name, and the reader chooses for itself.
    if (options.contains(u'='))
        o.indexes.push_back({options.section(u'=', 0, 0).toStdString(), options.section(u'=', 1).toLongLong()});
    else
        o.variable = options.toStdString();
    try {
        ReadNetCdfSource(p, o);
        QFAIL("no refusal");
    } catch (const PelorinError& e) {
        bool matches = false;
        // A table message may hold alternatives separated by a bar; the refusal has to begin with
        // one of them. Text after that beginning is free to change.
        for (const QString& m : message.split(u'|')) matches = matches || QString::fromStdString(e.message()).startsWith(m);
        QVERIFY2(matches, e.what());
        QCOMPARE(QString::fromStdString(e.file()), QString::fromStdString(p));
    }
}

void TestNetCdfSource::damagedClassicHeaders_data() {
    QTest::addColumn<Builder>("build");
    QTest::addColumn<QString>("message");
    // In the classic and 64-bit offset formats a count is 4 bytes, in the
    // 64-bit data format 8; a name's text is padded to 4 bytes.
    QTest::newRow("an attribute of 2^31 values") << Builder([](const std::string& p) {
        ClassicFile(p, 0);
        // From the start of "title": 8 bytes of padded text and 4 of type lead to the count.
        // 0x7ffffff0 is the 2147483632 the message names.
        Patch(p, FieldAfter(test::ReadAll(p), "title", 8 + 4), 4, 0x7ffffff0);
    }) << "its header does not fit the file's 336 bytes: the attribute \"title\" declares 2147483632 values";
    QTest::newRow("an attribute of 2^47 values, 64-bit data") << Builder([](const std::string& p) {
        ClassicFile(p, NC_64BIT_DATA);
        Patch(p, FieldAfter(test::ReadAll(p), "title", 8 + 4), 8, 0x7ffffffffff0);
    }) << "the attribute \"title\" declares 140737488355312 values";
    QTest::newRow("2^31 dimensions") << Builder([](const std::string& p) {
        ClassicFile(p, 0);
        // The count of dimensions has a fixed place: after 4 bytes of signature, 4 of record count
        // and 4 of list tag.
        Patch(p, 8 + 4, 4, 0x7ffffff0);
    }) << "its header does not fit the file's 336 bytes: it declares 2147483632 dimensions";
    QTest::newRow("a name of 2^31 bytes") << Builder([](const std::string& p) {
        ClassicFile(p, NC_64BIT_OFFSET);
        // The length of a name stands in the 4 bytes right before its text.
        Patch(p, FieldAfter(test::ReadAll(p), "title", -4), 4, 0x7ffffff0);
    }) << "it declares a name of 2147483632 bytes";
    QTest::newRow("a dimension of 2^31 entries") << Builder([](const std::string& p) {
        ClassicFile(p, NC_64BIT_OFFSET);
        Patch(p, FieldAfter(test::ReadAll(p), "depth", 8), 4, 0x7ffffff0);
    }) << "it ends before the values its header declares: truncated, or a damaged header (the variable \"depth\" takes more";
    QTest::newRow("a dimension of 2^62 entries, 64-bit data") << Builder([](const std::string& p) {
        ClassicFile(p, NC_64BIT_DATA);
        // 2^62 entries of 8 bytes are 2^65 bytes, which no longer fit in 64 bits: a plain product
        // would wrap to 0 and look as if it fitted the file.
        Patch(p, FieldAfter(test::ReadAll(p), "depth", 8), 8, quint64(1) << 62);
    }) << "it ends before the values its header declares: truncated, or a damaged header (the variable \"depth\" takes more";
    QTest::newRow("2^31 records") << Builder([](const std::string& p) {
        ClassicFile(p, 0, true);
        // The record count follows the 4 bytes of signature. It gives the length of each variable
        // along time, and the first of these in the file is the one the message names.
        Patch(p, 4, 4, 0x7ffffff0);
    }) << "the variable \"time\" takes more";
    QTest::newRow("values far after the end") << Builder([](const std::string& p) {
        ClassicFile(p, NC_64BIT_OFFSET);
        // name, rank, two dimension ids, no attributes, type, size: the offset.
        Patch(p, FieldAfter(test::ReadAll(p), "temp", 4 + 4 + 8 + 8 + 4 + 4), 8, 0x7fffffff00);
    }) << "the values of \"temp\" begin after the end of the file";
    QTest::newRow("header cut short") << Builder([](const std::string& p) {
        ClassicFile(p, 0);
        // The list of attributes begins at byte 44 and its count of 1 ends at byte 52, so both can
        // still be read. The name "title" with its length would end at byte 64, past the cut.
        test::WriteAll(p, test::ReadAll(p).left(60));
    }) << "its header does not fit the file's 60 bytes: it declares 1 attribute";
}

// The header is checked against the file before the library allocates what
// it declares: each damage is refused, naming the file, with what the header
// declares.
void TestNetCdfSource::damagedClassicHeaders() {
    QFETCH(Builder, build);
    QFETCH(QString, message);
    const std::string p = path("damaged.nc");
    build(p);
    try {
        ReadNetCdfSource(p, {});
        QFAIL("no refusal");
    } catch (const PelorinError& e) {
        QVERIFY2(QString::fromStdString(e.message()).startsWith(u"Not a readable NetCDF file ("), e.what());
        QVERIFY2(QString::fromStdString(e.message()).contains(message), e.what());
        QCOMPARE(QString::fromStdString(e.file()), QString::fromStdString(p));
    }
    // The provenance reader asks the same file for its text and gets none.
    QVERIFY(!NetCdfGlobalText(p, "title"));
}

void TestNetCdfSource::classicFormatsRead_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("record");
    QTest::newRow("classic") << 0 << false;
    QTest::newRow("classic, time along records") << 0 << true;
    QTest::newRow("64-bit offset") << int(NC_64BIT_OFFSET) << false;
    QTest::newRow("64-bit offset, time along records") << int(NC_64BIT_OFFSET) << true;
    QTest::newRow("64-bit data") << int(NC_64BIT_DATA) << false;
    QTest::newRow("64-bit data, time along records") << int(NC_64BIT_DATA) << true;
}

// Whole files of every classic format pass the header check.
void TestNetCdfSource::classicFormatsRead() {
    QFETCH(int, mode);
    QFETCH(bool, record);
    const std::string p = path("classic.nc");
    ClassicFile(p, mode, record);
    const DataSource s = ReadNetCdfSource(p, {});
    QCOMPARE(s.data->years(), (std::vector<double>{2, 1}));
    QCOMPARE(Values(*s.data), (std::vector<double>{1, 2, 3, 4}));
    // An absent title turns into an empty string, so the comparison fails with a message instead
    // of reading an empty optional.
    QCOMPARE(NetCdfGlobalText(p, "title").value_or(""), std::string("site"));
}

void TestNetCdfSource::writtenFileReadsBack() {
    // Depths that do not survive m -> mm as plain arithmetic (0.35 m x 1000).
    const ExploreDataSet one("model run.asg", "degC", {12000.5, 12000, 3}, {{0, 50}, {50, 350}, {350, 1234.5}},
                             {0.1, M, -1e-300, 1.0 / 3, 2e300, M, 7, 8, -0.0});
    const ExploreDataSet two("other", "K", {5, 4}, {{100, 200}}, {1, 2});
    const std::string p = path("written.nc");
    WriteNetCdf(p, {&one, &two}, GlobalAttributes("t", "s", "h"));
    // The two sets differ in years, depths and size but share one file, so each has to come back
    // with axes of its own.
    for (const auto& [variable, set] : {std::pair{"model_run", &one}, std::pair{"other", &two}}) {
        const DataSource back = ReadNetCdfSource(p, {variable, {}, 0});
        QCOMPARE(back.data->years(), set->years());
        QCOMPARE(back.data->columns(), set->columns());
        QCOMPARE(Values(*back.data), Values(*set));
        QCOMPARE(back.data->units(), set->units());
        QCOMPARE(back.data->fileName(), set->fileName());
    }
    // The writer never leaves its temporary file beside the target.
    QCOMPARE(QDir(dir_.path()).entryList({".written*"}, QDir::Hidden | QDir::Files).size(), 0);
}

void TestNetCdfSource::globalAttributesInOnePlace() {
    // A further attribute with a name already present replaces the value where it stands: "H2"
    // takes the place of "H" and history stays fourth. A new name goes to the end.
    const auto all = GlobalAttributes("T", "S", "H", {{"history", "H2"}, {"provenance", "P"}});
    QStringList names, values;
    for (const TextAttribute& a : all) names << QString::fromStdString(a.name), values << QString::fromStdString(a.value);
    QCOMPARE(names, (QStringList{"Conventions", "title", "source", "history", "provenance"}));
    QCOMPARE(values, (QStringList{"CF-1.8", "T", "S", "H2", "P"}));
}

QTEST_GUILESS_MAIN(TestNetCdfSource)
#include "tst_netcdfsource.moc"
