// The chunk index walked from a file's bytes, against files the HDF5
// library writes itself: every chunk written found once, at the address
// whose bytes are that chunk's values, in both object header versions, in
// trees of one, two and three levels, with chunks never written and the
// indexes the walk leaves to the library; then damaged bytes, which it
// must refuse without reading outside the file.

#include "sources/Hdf5ChunkIndex.h"

#include "tests/support/TestSupport.h"

#include <QTemporaryDir>
#include <QTest>

#include <hdf5.h>

#include <cstring>
#include <map>
#include <vector>

using namespace pelorin;

namespace {

struct Written {
    std::uint64_t header = 0;
    Hdf5Addressing addressing;
};

// A rows x cols dataset of doubles in chunks of chunkRows x chunkCols,
// each value (row * 1000 + col); only the first `writtenRows` rows written.
// `low` is the oldest format the library may use.
Written Write(const std::string& path, H5F_libver_t low, hsize_t rows, hsize_t cols, hsize_t chunkRows,
              hsize_t chunkCols, hsize_t writtenRows, bool extendible, hsize_t userBlock = 0) {
    const hid_t fapl = H5Pcreate(H5P_FILE_ACCESS), fcpl = H5Pcreate(H5P_FILE_CREATE);
    H5Pset_libver_bounds(fapl, low, H5F_LIBVER_LATEST);
    if (userBlock > 0) H5Pset_userblock(fcpl, userBlock);
    const hid_t file = H5Fcreate(path.c_str(), H5F_ACC_TRUNC, fcpl, fapl);
    H5Pclose(fapl);
    H5Pclose(fcpl);
    const hsize_t dims[] = {rows, cols}, most[] = {H5S_UNLIMITED, cols}, chunk[] = {chunkRows, chunkCols};
    const hid_t space = H5Screate_simple(2, dims, extendible ? most : nullptr);
    const hid_t dcpl = H5Pcreate(H5P_DATASET_CREATE);
    H5Pset_chunk(dcpl, 2, chunk);
    const hid_t data = H5Dcreate2(file, "v", H5T_IEEE_F64LE, space, H5P_DEFAULT, dcpl, H5P_DEFAULT);
    std::vector<double> values(writtenRows * cols);
    for (hsize_t r = 0; r < writtenRows; ++r)
        for (hsize_t c = 0; c < cols; ++c) values[r * cols + c] = static_cast<double>(r * 1000 + c);
    if (writtenRows > 0) {
        const hsize_t start[] = {0, 0}, count[] = {writtenRows, cols};
        const hid_t mem = H5Screate_simple(2, count, nullptr);
        H5Sselect_hyperslab(space, H5S_SELECT_SET, start, nullptr, count, nullptr);
        H5Dwrite(data, H5T_NATIVE_DOUBLE, mem, space, H5P_DEFAULT, values.data());
        H5Sclose(mem);
    }
    H5Dclose(data);
    H5Pclose(dcpl);
    H5Sclose(space);
    H5Fclose(file);
    return {};
}

// The header's address and the file's sizes, from the library.
bool Locate(const std::string& path, Written& w) {
    const hid_t file = H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    if (file < 0) return false;
    const hid_t data = H5Dopen2(file, "v", H5P_DEFAULT);
    H5O_info_t info{};
    const bool ok = data >= 0 && H5Oget_info2(data, &info, H5O_INFO_BASIC) >= 0;
    const hid_t fcpl = H5Fget_create_plist(file);
    std::size_t o = 0, l = 0;
    hsize_t user = 0;
    H5Pget_sizes(fcpl, &o, &l);
    H5Pget_userblock(fcpl, &user);
    H5Pclose(fcpl);
    if (data >= 0) H5Dclose(data);
    H5Fclose(file);
    w.header = info.addr;
    w.addressing = {o, l, user};
    return ok;
}

// The file's bytes, counting in `asked` the bytes asked for.
FileBytes FromMemory(const QByteArray& bytes, std::uint64_t* asked = nullptr) {
    return [&bytes, asked](std::uint64_t at, std::size_t n, unsigned char* out) {
        if (asked) *asked += n;
        const auto size = static_cast<std::uint64_t>(bytes.size());
        if (at > size || n > size - at) return false;
        std::memcpy(out, bytes.constData() + at, n);
        return true;
    };
}

}  // namespace

class TestHdf5ChunkIndex : public QObject {
    Q_OBJECT

private slots:
    void everyChunkFound_data();
    void everyChunkFound();
    void damagedBytesRefused_data();
    void damagedBytesRefused();

private:
    std::string path(const char* name) const { return test::PathIn(dir_, QString::fromLatin1(name)); }
    QTemporaryDir dir_;
};

void TestHdf5ChunkIndex::everyChunkFound_data() {
    QTest::addColumn<int>("low");  // H5F_libver_t
    QTest::addColumn<qulonglong>("rows");
    QTest::addColumn<qulonglong>("chunkRows");
    QTest::addColumn<qulonglong>("chunkCols");
    QTest::addColumn<qulonglong>("writtenRows");
    QTest::addColumn<bool>("extendible");
    QTest::addColumn<qulonglong>("userBlock");  // bytes before the file's own
    QTest::addColumn<int>("levels");  // of the tree; 0: no chunk written; -1: left to the library

    const int v1 = H5F_LIBVER_EARLIEST, v2 = H5F_LIBVER_V18, newest = H5F_LIBVER_LATEST;
    QTest::newRow("object header 1, one leaf") << v1 << 40ull << 1ull << 5ull << 40ull << false << 0ull << 1;
    QTest::newRow("object header 2, one leaf") << v2 << 40ull << 1ull << 5ull << 40ull << false << 0ull << 1;
    QTest::newRow("object header 2, two levels, edge chunks") << v2 << 500ull << 3ull << 2ull << 500ull << false << 0ull << 2;
    QTest::newRow("object header 1, three levels") << v1 << 6000ull << 1ull << 5ull << 6000ull << false << 0ull << 3;
    QTest::newRow("object header 2, three levels, extendible") << v2 << 6000ull << 1ull << 5ull << 6000ull << true << 0ull << 3;
    QTest::newRow("a user block before the file") << v2 << 300ull << 2ull << 5ull << 300ull << false << 512ull << 2;
    QTest::newRow("half the chunks written") << v2 << 300ull << 2ull << 5ull << 150ull << false << 0ull << 2;
    QTest::newRow("no chunk written") << v2 << 300ull << 2ull << 5ull << 0ull << false << 0ull << 0;
    QTest::newRow("the newest format's index: left to the library")
        << newest << 300ull << 2ull << 5ull << 300ull << false << 0ull << -1;
    QTest::newRow("the newest format, extendible: left to the library")
        << newest << 300ull << 2ull << 5ull << 300ull << true << 0ull << -1;
}

void TestHdf5ChunkIndex::everyChunkFound() {
    QFETCH(int, low);
    QFETCH(qulonglong, rows);
    QFETCH(qulonglong, chunkRows);
    QFETCH(qulonglong, chunkCols);
    QFETCH(qulonglong, writtenRows);
    QFETCH(bool, extendible);
    QFETCH(qulonglong, userBlock);
    QFETCH(int, levels);
    constexpr hsize_t kCols = 5;
    const std::string p = path("index.h5");
    Written w =
        Write(p, static_cast<H5F_libver_t>(low), rows, kCols, chunkRows, chunkCols, writtenRows, extendible, userBlock);
    QVERIFY(Locate(p, w));
    QCOMPARE(w.addressing.base, static_cast<std::uint64_t>(userBlock));
    const QByteArray bytes = test::ReadAll(p);
    std::uint64_t asked = 0;
    const std::optional<StoredChunks> index =
        ReadChunkIndex(FromMemory(bytes, &asked), static_cast<std::uint64_t>(bytes.size()), w.addressing, w.header, 1 << 20);
    // The header and the index, each part once: less than the file.
    QVERIFY(asked < static_cast<std::uint64_t>(bytes.size()));
    if (levels < 0) {
        QVERIFY(!index);
        return;
    }
    QVERIFY(index);
    QCOMPARE(index->chunkDims, (std::vector<std::uint64_t>{chunkRows, chunkCols, 8}));
    // Every chunk holding a written row, once, its bytes its values.
    const hsize_t chunksAcross = (kCols + chunkCols - 1) / chunkCols;
    const hsize_t chunksDown = (writtenRows + chunkRows - 1) / chunkRows;
    QCOMPARE(index->size(), static_cast<std::size_t>(chunksDown * chunksAcross));
    QCOMPARE(index->offsets.size(), 2 * index->size());
    std::map<std::pair<std::uint64_t, std::uint64_t>, int> seen;
    for (std::size_t e = 0; e < index->size(); ++e) {
        const std::uint64_t r0 = index->offsets[2 * e], c0 = index->offsets[2 * e + 1];
        QVERIFY(r0 % chunkRows == 0 && c0 % chunkCols == 0 && r0 < rows && c0 < kCols);
        QVERIFY2(++seen[std::make_pair(r0, c0)] == 1, "a chunk found twice");
        QCOMPARE(index->sizes[e], static_cast<std::uint32_t>(chunkRows * chunkCols * 8));
        QCOMPARE(index->filters[e], 0u);
        QVERIFY(index->addresses[e] + index->sizes[e] <= static_cast<std::uint64_t>(bytes.size()));
        // The chunk's first value, and its last one in a written row.
        double first = 0;
        std::memcpy(&first, bytes.constData() + index->addresses[e], 8);
        QCOMPARE(first, static_cast<double>(r0 * 1000 + c0));
        const std::uint64_t lastRow = std::min<std::uint64_t>(r0 + chunkRows, writtenRows) - 1;
        const std::uint64_t lastCol = std::min<std::uint64_t>(c0 + chunkCols, kCols) - 1;
        double last = 0;
        std::memcpy(&last, bytes.constData() + index->addresses[e] + ((lastRow - r0) * chunkCols + lastCol - c0) * 8, 8);
        QCOMPARE(last, static_cast<double>(lastRow * 1000 + lastCol));
    }
    // Asked for a few rows, every chunk holding them, and with a tree of
    // more than one level fewer than all.
    for (const std::uint64_t from : {std::uint64_t{0}, std::uint64_t{rows / 3}, std::uint64_t{rows - 1}}) {
        const std::uint64_t to = from + 2;
        const std::optional<StoredChunks> some =
            ReadChunkIndex(FromMemory(bytes), static_cast<std::uint64_t>(bytes.size()), w.addressing, w.header, 1 << 20, from, to);
        QVERIFY(some);
        std::map<std::pair<std::uint64_t, std::uint64_t>, std::uint64_t> found;
        for (std::size_t e = 0; e < some->size(); ++e)
            found[std::make_pair(some->offsets[2 * e], some->offsets[2 * e + 1])] = some->addresses[e];
        for (std::size_t e = 0; e < index->size(); ++e) {
            const std::uint64_t r0 = index->offsets[2 * e], c0 = index->offsets[2 * e + 1];
            if (r0 < to && r0 + chunkRows > from)
                QVERIFY2(found.count(std::make_pair(r0, c0)) && found[std::make_pair(r0, c0)] == index->addresses[e],
                         qPrintable(QStringLiteral("rows %1 to %2: the chunk at %3, %4 left out").arg(from).arg(to).arg(r0).arg(c0)));
        }
        if (levels > 1) QVERIFY(some->size() < index->size());
    }
    // How deep the tree is: the root node's level, one less than the levels.
    if (levels > 0) {
        const qsizetype tree = bytes.indexOf("TREE");
        QVERIFY(tree > 0);
        int deepest = 0;
        for (qsizetype at = tree; at >= 0; at = bytes.indexOf("TREE", at + 4))
            if (bytes[at + 4] == 1) deepest = std::max(deepest, static_cast<int>(bytes[at + 5]));
        QCOMPARE(deepest + 1, levels);
    }
}

void TestHdf5ChunkIndex::damagedBytesRefused_data() {
    QTest::addColumn<QByteArray>("find");  // the first place of these bytes ...
    QTest::addColumn<int>("shift");        // ... this far on ...
    QTest::addColumn<QByteArray>("put");   // ... is overwritten with these
    QTest::addColumn<bool>("header");      // the place counts from the dataset's header

    QTest::newRow("a node's signature") << QByteArray("TREE") << 0 << QByteArray("TRFE") << false;
    QTest::newRow("a node's type") << QByteArray("TREE") << 4 << QByteArray("\x00", 1) << false;
    QTest::newRow("a node's level too deep") << QByteArray("TREE") << 5 << QByteArray("\x7f") << false;
    QTest::newRow("a node holding more entries than the file") << QByteArray("TREE") << 6 << QByteArray("\xff\xff")
                                                               << false;
    QTest::newRow("the header's signature") << QByteArray() << 0 << QByteArray("OHDX") << true;
    QTest::newRow("the header's version") << QByteArray() << 4 << QByteArray("\x07") << true;
}

// Damaged bytes give nothing: the library then says what is wrong. Never
// more bytes asked for than the file holds (reads outside it fail in
// FromMemory; the sanitizer runs watch the rest).
void TestHdf5ChunkIndex::damagedBytesRefused() {
    QFETCH(QByteArray, find);
    QFETCH(int, shift);
    QFETCH(QByteArray, put);
    QFETCH(bool, header);
    const std::string p = path("damaged.h5");
    Written w = Write(p, H5F_LIBVER_V18, 3000, 5, 1, 5, 3000, false);
    QVERIFY(Locate(p, w));
    QByteArray bytes = test::ReadAll(p);
    const qsizetype at = header ? static_cast<qsizetype>(w.header) : bytes.indexOf(find);
    QVERIFY(at >= 0);
    bytes.replace(at + shift, put.size(), put);
    std::uint64_t asked = 0;
    QVERIFY(!ReadChunkIndex(FromMemory(bytes, &asked), static_cast<std::uint64_t>(bytes.size()), w.addressing, w.header,
                            1 << 20));
    QVERIFY(asked <= static_cast<std::uint64_t>(bytes.size()));
}

QTEST_GUILESS_MAIN(TestHdf5ChunkIndex)
#include "tst_hdf5chunkindex.moc"
