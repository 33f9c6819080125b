/*
 * Checks what SavePictures writes to disk and what it reports: file names, contents, the list of
 * paths, the message and the error for a file that cannot be written. init gives each run a fresh
 * folder, state and view, setUp then names the data files that decide which pictures are due, and
 * PaintDistinct gives the pictures different contents where these matter. Saved files are read
 * back and compared with the canvases. The whole set runs twice, with synced_ passed on to every
 * save.
 */
#include "app/workflow/SaveImages.h"

#include "core/PelorinError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pelorin;

namespace {

// Pen and brush get the same colour, so the outline that rectangle draws does not stand out from
// the inside.
void Fill(Picture& picture, Color c) {
    picture.canvas.setPenColor(c);
    picture.canvas.setBrushColor(c);
    picture.canvas.rectangle(0, 0, picture.canvas.width(), picture.canvas.height());
}

// Every picture gets a fill of its own, and the legend strip a pattern of
// colours that differ in single bits of each channel.
void PaintDistinct(MainView& view) {
    // The fill comes before the pattern, as it would otherwise paint over it. Since no two
    // pictures share a fill, one saved under another's name shows up in the comparison.
    Fill(view.Image3, 0x102030);
    Fill(view.imgBIG, 0x405060);
    Fill(view.Image1, 0x708090);
    Fill(view.Image2, 0xA0B0C0);
    Fill(view.Image4, 0xD0E0F0);
    Canvas& c = view.Image3.canvas;
    const Color pattern[] = {0x000001, 0x000100, 0x010000, 0xFEFFFF, 0xFFFEFF, 0xFFFFFE, clMissing, 0x808080, 0x123456};
    int x = 0;
    for (Color colour : pattern) {
        c.setPenColor(colour);
        c.setBrushColor(colour);
        // Bars 7 pixels wide start 11 apart, from x = 0 to 88 for the nine colours, so strips of
        // the background remain between them.
        c.rectangle(x, 3, x + 7, 117);
        x += 11;
    }
    c.setPenColor(clBlack);
    c.moveTo(0, 0);
    // From corner to corner of the 750 by 120 strip. Unlike the bars, which look much the same
    // upside down, a diagonal shows when rows are written in the wrong order.
    c.lineTo(749, 119);
}

// The format counts when two QImages are compared, and a file may load in another one than the
// canvas has, so the loaded image is brought to RGB32. An unreadable file gives a null image, and
// converting keeps it null.
QImage Load(const QString& path) {
    QImage image(path);
    return image.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

class TestExport : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<ProgramState> state_;
    std::unique_ptr<MainView> view_;
    bool synced_ = true;

    std::string folder() const { return dir_->path().toStdString(); }
    QString file(const QString& name) const { return dir_->filePath(name); }

    // Only names are set for the data files; none is created. An empty DataFileName2 means one
    // graph. ClimFileName is set in both cases, so it is the file on disk that decides whether the
    // climate picture is written.
    void setUp(bool twoFiles, bool climate) {
        state_->DataFileName1 = folder() + "/a.asg";
        state_->DataFileName2 = twoFiles ? folder() + "/b.asg" : std::string();
        state_->ClimFileName = folder() + "/Climate.txt";
        if (climate) {
            QFile f(QString::fromStdString(state_->ClimFileName));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("1 2 3\n");
        }
    }

private slots:
    // Every case holds for both ways of writing: flushed to the disk before
    // the rename (the window's), and renamed at once (the command line's).
    void initTestCase_data() {
        QTest::addColumn<bool>("synced");
        QTest::newRow("synced") << true;
        QTest::newRow("renamed without a sync") << false;
    }

    void init() {
        QFETCH_GLOBAL(bool, synced);
        synced_ = synced;
        // init runs before every test function and every data row, so each starts with an empty
        // folder and the file lists checked below hold.
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        state_ = std::make_unique<ProgramState>();
        view_ = std::make_unique<MainView>();
    }

    void namesAndMessage_data() {
        QTest::addColumn<bool>("twoFiles");
        QTest::addColumn<bool>("climate");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QStringList>("written");
        QTest::addColumn<QStringList>("listed");

        // The prefix is joined straight to the rest: site4_ gives site4_legend.bmp, and the single
        // view has no suffix of its own, hence site4_.bmp.
        QTest::newRow("one graph") << false << false << "site4_"
                                   << QStringList{"site4_legend.bmp", "site4_.bmp"}
                                   << QStringList{"site4_legend.bmp", "site4_.bmp"};
        QTest::newRow("one graph, climate file")
            << false << true << "site4_"
            << QStringList{"site4_legend.bmp", "site4_.bmp", "site4_climateperiods.bmp"}
            << QStringList{"site4_legend.bmp", "site4_.bmp", "site4_climateperiods.bmp"};
        // The single view is written too, but the comparison pictures are listed.
        QTest::newRow("two graphs") << true << false << "site4_"
                                    << QStringList{"site4_legend.bmp", "site4_.bmp", "site4_1.bmp", "site4_2.bmp"}
                                    << QStringList{"site4_legend.bmp", "site4_1.bmp", "site4_2.bmp"};
        QTest::newRow("two graphs, climate file")
            << true << true << "x"
            << QStringList{"xlegend.bmp", "x.bmp", "x1.bmp", "x2.bmp", "xclimateperiods.bmp"}
            << QStringList{"xlegend.bmp", "x1.bmp", "x2.bmp", "xclimateperiods.bmp"};
        QTest::newRow("empty prefix") << true << false << ""
                                      << QStringList{"legend.bmp", ".bmp", "1.bmp", "2.bmp"}
                                      << QStringList{"legend.bmp", "1.bmp", "2.bmp"};
        QTest::newRow("prefix with a blank") << false << false << "Image ID"
                                             << QStringList{"Image IDlegend.bmp", "Image ID.bmp"}
                                             << QStringList{"Image IDlegend.bmp", "Image ID.bmp"};
    }

    void namesAndMessage() {
        QFETCH(bool, twoFiles);
        QFETCH(bool, climate);
        QFETCH(QString, prefix);
        QFETCH(QStringList, written);
        QFETCH(QStringList, listed);
        setUp(twoFiles, climate);

        const SaveResult result = SavePictures(*state_, *view_, folder(), prefix.toStdString(), ImageFormat::Bmp, synced_);

        QStringList paths;
        for (const std::string& p : result.paths) paths << QString::fromStdString(p);
        QStringList expectedPaths;
        for (const QString& name : written) expectedPaths << file(name);
        // Order counts as well: legend, single view, the two comparison pictures, climate periods.
        QCOMPARE(paths, expectedPaths);
        for (const QString& p : expectedPaths) QVERIFY2(QFileInfo(p).isFile(), qPrintable(p));
        // The message lists the names with their prefix, one to a line; the folder stands only in
        // the last line, in brackets.
        const QString message = "Images saved to:\n" + listed.join('\n') + "\n(" + dir_->path() + ")";
        QCOMPARE(QString::fromStdString(result.message), message);
    }

    void eachFileHoldsItsPicture_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("ext");
        QTest::newRow("bmp") << int(ImageFormat::Bmp) << ".bmp";
        QTest::newRow("png") << int(ImageFormat::Png) << ".png";
    }

    void eachFileHoldsItsPicture() {
        QFETCH(int, format);
        QFETCH(QString, ext);
        // Two files and a climate file make all five pictures due.
        setUp(true, true);
        PaintDistinct(*view_);

        const SaveResult result = SavePictures(*state_, *view_, folder(), "p", ImageFormat(format), synced_);

        const std::pair<QString, const Picture*> files[] = {
            {"plegend", &view_->Image3}, {"p", &view_->imgBIG}, {"p1", &view_->Image1},
            {"p2", &view_->Image2},      {"pclimateperiods", &view_->Image4}};
        QCOMPARE(result.paths.size(), std::size(files));
        for (const auto& [name, picture] : files) {
            const QImage saved = Load(file(name + ext));
            QVERIFY2(!saved.isNull(), qPrintable(name));
            QCOMPARE(saved, picture->canvas.image());
        }
        QVERIFY(result.message.find("plegend" + ext.toStdString()) != std::string::npos);
    }

    void bmpIsUncompressed24Bit() {
        setUp(false, false);
        PaintDistinct(*view_);
        SavePictures(*state_, *view_, folder(), "", ImageFormat::Bmp, synced_);
        QFile f(file("legend.bmp"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // 54 bytes are the 14-byte file header and the 40-byte information header that start a
        // plain BMP.
        const QByteArray header = f.read(54);
        QCOMPARE(header.left(2), QByteArray("BM"));
        // BMP numbers are stored low byte first. The quint8 casts matter because char may be
        // signed: the width 750 is stored as EE 02, and 0xEE would otherwise turn negative and
        // spoil 0xEE + 0x02 * 256 = 750.
        auto u16 = [&](int at) { return quint32(quint8(header[at])) | quint32(quint8(header[at + 1])) << 8; };
        auto u32 = [&](int at) { return u16(at) | u16(at + 2) << 16; };
        QCOMPARE(u32(18), 750u);   // width
        QCOMPARE(u32(22), 120u);   // height (bottom-up)
        QCOMPARE(u16(28), 24u);    // bits per pixel
        QCOMPARE(u32(30), 0u);     // no compression
    }

    void savingAgainOverwrites() {
        setUp(false, false);
        Fill(view_->imgBIG, 0x0000FF);
        SavePictures(*state_, *view_, folder(), "same", ImageFormat::Bmp, synced_);
        Fill(view_->imgBIG, 0x00FF00);
        SavePictures(*state_, *view_, folder(), "same", ImageFormat::Bmp, synced_);
        QCOMPARE(Load(file("same.bmp")).pixel(500, 300), ToQRgb(0x00FF00));
        QCOMPARE(QDir(dir_->path()).entryList(QDir::Files).size(), 2);
    }

    void prefixWithSubfolder() {
        setUp(false, false);
        QVERIFY(QDir(dir_->path()).mkdir("runs"));
        // The prefix may hold a path; the message then keeps runs/ in the names while its last
        // line still gives the outer folder.
        const SaveResult result = SavePictures(*state_, *view_, folder(), "runs/a", ImageFormat::Bmp, synced_);
        QVERIFY(QFileInfo(file("runs/alegend.bmp")).isFile());
        QVERIFY(QFileInfo(file("runs/a.bmp")).isFile());
        QCOMPARE(QString::fromStdString(result.message),
                 "Images saved to:\nruns/alegend.bmp\nruns/a.bmp\n(" + dir_->path() + ")");
    }

    void missingSubfolderFailsOnFirstFile() {
        setUp(true, true);
        try {
            SavePictures(*state_, *view_, folder(), "nothere/a", ImageFormat::Bmp, synced_);
            QFAIL("saving into a missing folder reported success");
        } catch (const PelorinError& e) {
            // The legend is written first, so it is the file the error names.
            QCOMPARE(QString::fromStdString(e.file()), file("nothere/alegend.bmp"));
            // The system's reason, as the legend writer gives it.
            QCOMPARE(e.message(), std::string("The picture could not be saved (") + std::strerror(ENOENT) + ")");
        }
        QVERIFY(!QFileInfo::exists(file("nothere")));
        QCOMPARE(QDir(dir_->path()).entryList(QDir::Files), QStringList{"Climate.txt"});
    }

    void failureKeepsEarlierFiles() {
        // A folder named like the second picture's file blocks only that file.
        setUp(true, true);
        // Renaming a file onto a folder fails, so q.bmp cannot be written although the outer
        // folder takes new files.
        QVERIFY(QDir(dir_->path()).mkdir("q.bmp"));
        try {
            SavePictures(*state_, *view_, folder(), "q", ImageFormat::Bmp, synced_);
            QFAIL("an unwritable picture reported success");
        } catch (const PelorinError& e) {
            QCOMPARE(QString::fromStdString(e.file()), file("q.bmp"));
            QVERIFY2(QString::fromStdString(e.message()).contains("directory"), e.what());
        }
        // The legend came before the failure and stays; saving stops there, so the later pictures
        // do not appear.
        QVERIFY(QFileInfo(file("qlegend.bmp")).isFile());
        QVERIFY(!QFileInfo::exists(file("q1.bmp")));
        QVERIFY(!QFileInfo::exists(file("qclimateperiods.bmp")));
    }

    // A picture written over an older one replaces it whole, keeps its
    // permissions, and leaves no temporary file beside it.
    void replacesOldFileWhole() {
        setUp(false, false);
        PaintDistinct(*view_);
        QFile old(file("rlegend.bmp"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        // Far longer than what replaces it: 750 * 3 = 2250 bytes a row, padded to 2252, times 120
        // rows plus 54 is 270,294 bytes.
        old.write(QByteArray(3'000'000, 'x'));
        old.close();
        const auto mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
        QVERIFY(old.setPermissions(mode));
        SavePictures(*state_, *view_, folder(), "r", ImageFormat::Bmp, synced_);
        QCOMPARE(Load(file("rlegend.bmp")), view_->Image3.canvas.image());
        // Qt also reports what the current user may do, in bits that mode does not set: 0640 reads
        // back as 0x6640 against 0x6040. The mask drops them and leaves 0x6040 on both sides.
        const auto owners = QFileDevice::Permissions(0x7077);  // owner, group and others; not "user"
        QCOMPARE(QFileInfo(file("rlegend.bmp")).permissions() & owners, QFileDevice::Permissions(mode) & owners);
        // Hidden is asked for so that a leftover temporary file with a leading dot would be listed
        // too.
        QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"r.bmp", "rlegend.bmp"}));
    }

    // Each row: what stands at a picture's name. A link is replaced by the
    // picture, never written through (the file it points at stays as it
    // was); a name whose bytes are not UTF-8 is written under those bytes.
    void outputNamesKeptAndLinksReplaced_data() {
        QTest::addColumn<QByteArray>("prefix");
        QTest::addColumn<bool>("link");
        QTest::newRow("link to another file") << QByteArray("l") << true;
        // A hex escape runs on as long as hex digits follow; t and _ end it here, but an a or an e
        // would be swallowed.
        QTest::newRow("link, name not UTF-8") << QByteArray("\xe9t\xe9_") << true;
        QTest::newRow("name not UTF-8") << QByteArray("caf\xe9 \xff") << false;
    }
    void outputNamesKeptAndLinksReplaced() {
        QFETCH(QByteArray, prefix);
        QFETCH(bool, link);
        setUp(false, false);
        PaintDistinct(*view_);
        const std::string victim = folder() + "/victim.txt";
        QFile v(QString::fromStdString(victim));
        QVERIFY(v.open(QIODevice::WriteOnly));
        v.write("precious");
        v.close();
        const std::string legend = folder() + "/" + prefix.toStdString() + "legend.bmp";
        if (link) QVERIFY(::symlink(victim.c_str(), legend.c_str()) == 0);
        const SaveResult result =
            SavePictures(*state_, *view_, folder(), prefix.toStdString(), ImageFormat::Bmp, synced_);
        QCOMPARE(result.paths.front(), legend);
        struct stat st {};
        // lstat looks at the name itself; stat would follow a link and report victim.txt, a
        // regular file, so the check would pass with the link still there.
        QVERIFY(::lstat(legend.c_str(), &st) == 0);
        QVERIFY(S_ISREG(st.st_mode));
        // Read by the name's bytes: Qt's own file names cannot say them.
        const int fd = ::open(legend.c_str(), O_RDONLY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        QByteArray bytes;
        char buffer[65536];
        // Reads until 0 at the end of the file or a negative result on an error; a short read only
        // means another round.
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
        ::close(fd);
        QCOMPARE(QImage::fromData(bytes).convertToFormat(QImage::Format_RGB32), view_->Image3.canvas.image());
        QFile again(QString::fromStdString(victim));
        QVERIFY(again.open(QIODevice::ReadOnly));
        QCOMPARE(again.readAll(), QByteArray("precious"));
    }

    void folderForms() {
        setUp(false, false);
        const SaveResult slash = SavePictures(*state_, *view_, folder() + "/", "s", ImageFormat::Bmp, synced_);
        QCOMPARE(QString::fromStdString(slash.paths.front()), file("slegend.bmp"));

        // No folder: the files go to the current one, and the message says so.
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir_->path()));
        const SaveResult none = SavePictures(*state_, *view_, "", "c", ImageFormat::Bmp, synced_);
        // Asked while the folder is current, since currentPath may spell it differently from
        // dir_->path(), for example with links resolved. The old folder is restored before the
        // checks on the result, which return on failure.
        const QString current = QDir::currentPath();
        QVERIFY(QDir::setCurrent(before));
        QVERIFY(QFileInfo(file("clegend.bmp")).isFile());
        QVERIFY(QString::fromStdString(none.message).endsWith("\n(" + current + ")"));
    }
};

QTEST_MAIN(TestExport)
#include "tst_saveimages.moc"
