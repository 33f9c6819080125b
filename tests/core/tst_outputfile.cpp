/*
 * Checks how OutputFile swaps new bytes into a target path. Writing goes to a temporary file in
 * the target's folder; commit puts that file at the target's name, while dropping, abandoning or
 * failing removes it. The tests set the scene with Put, symlink and chmod in a fresh
 * QTemporaryDir, run OutputFile over it, then read the disk back through Slurp, Names and IsLink.
 * Those helpers use plain POSIX calls, so a wrong result in OutputFile cannot hide behind its own
 * code.
 */
#include "core/OutputFile.h"
#include "core/PelorinError.h"

#include <QtTest>

#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace pelorin;

namespace {

// A file that cannot be opened gives the text "<missing>", so a failed comparison tells it apart
// from an empty file.
std::string Slurp(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "<missing>";
    std::string text;
    char buffer[4096];
    // read may return fewer bytes than asked for, so only the n received are appended. The 100004
    // bytes of the commit test take at least 25 rounds of 4096.
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return text;
}

// QVERIFY and QCOMPARE return from this helper, not from the test that called it: by default a
// failure is recorded, but the caller runs on.
void Put(const std::string& path, const std::string& text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fd);
}

// Hidden names are listed too, since the temporary files begin with a dot. A folder that cannot be
// opened gives an empty list.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return names;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    // readdir promises no order; sorting lets the result be compared with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// lstat describes the link itself. stat would follow it, and would fail on a dangling one.
bool IsLink(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace

// QtTest calls a slot once for each row of its _data twin. The class holds no members, so rows
// share nothing but the process.
class TestOutputFile : public QObject {
    Q_OBJECT

private slots:
    void replacesWholeOnCommit_data();
    void replacesWholeOnCommit();
    void failureLeavesTargetWhole_data();
    void failureLeavesTargetWhole();
    void temporaryNameBesideTarget_data();
    void temporaryNameBesideTarget();
    void keepsPermissionBits();
};

// Each row: what stands at the target before (nothing, a file, a link to a
// file, a link to nowhere) and the target's name bytes. After commit the
// target is a plain file with the new bytes, the folder holds nothing else,
// and a file a link pointed at is untouched.
void TestOutputFile::replacesWholeOnCommit_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QByteArray>("name");
    // Passed on to commit; the outcome checked is the same for both values.
    QTest::addColumn<bool>("flush");
    QTest::newRow("new file") << "none" << QByteArray("out.png") << false;
    QTest::newRow("replaces a file") << "file" << QByteArray("out.png") << true;
    QTest::newRow("replaces a link, not its target") << "link" << QByteArray("out.bmp") << false;
    QTest::newRow("replaces a dangling link") << "dangling" << QByteArray("out.svg") << true;
    // Neither \xe9 before a space nor a lone \xff is valid UTF-8, so the name travels as
    // QByteArray: a QString would not keep these bytes.
    QTest::newRow("name that is not UTF-8") << "file" << QByteArray("caf\xe9 \xff.pdf") << false;
    QTest::newRow("no extension") << "none" << QByteArray("legend") << false;
    QTest::newRow("dot file") << "none" << QByteArray(".hidden") << true;
}

void TestOutputFile::replacesWholeOnCommit() {
    QFETCH(QString, before);
    QFETCH(QByteArray, name);
    QFETCH(bool, flush);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The target gets a folder of its own, so other.txt stays out of the list that Names returns
    // at the end.
    const std::string folder = QFile::encodeName(dir.path()).toStdString() + "/work";
    QVERIFY(::mkdir(folder.c_str(), 0755) == 0);
    const std::string other = QFile::encodeName(dir.path()).toStdString() + "/other.txt";
    Put(other, "precious");
    const std::string target = folder + "/" + name.toStdString();
    if (before == "file") Put(target, "old content");
    if (before == "link") QVERIFY(::symlink(other.c_str(), target.c_str()) == 0);
    if (before == "dangling") QVERIFY(::symlink((folder + "/nowhere").c_str(), target.c_str()) == 0);

    {
        // The inner block destroys the object before the checks, so they also show that the
        // destructor leaves a committed file in place.
        OutputFile out(target);
        out.write("new ");
        out.write(std::string(100000, 'x'));
        out.commit(flush);
    }
    QVERIFY(!IsLink(target));
    QCOMPARE(Slurp(target), "new " + std::string(100000, 'x'));
    QCOMPARE(Slurp(other), std::string("precious"));
    // One exact name rules out a leftover temporary file, and in the dangling row also a file
    // "nowhere" written through the link.
    QCOMPARE(Names(folder), std::vector<std::string>{name.toStdString()});
}

// Each row: how the writing ends. The old target keeps its bytes and no
// temporary file is left; a failure names the target, says why and is an
// I/O error.
void TestOutputFile::failureLeavesTargetWhole_data() {
    QTest::addColumn<QString>("how");
    // An empty reason means that the row must end without an exception.
    QTest::addColumn<QString>("reason");
    QTest::newRow("dropped without commit") << "drop" << "";
    QTest::newRow("abandoned") << "abandon" << "";
    // A commit after abandon must do nothing: no error, and the old bytes stay.
    QTest::newRow("abandoned then dropped") << "abandon-commit" << "";
    QTest::newRow("writer fails") << "fail" << "the picture could not be encoded";
    QTest::newRow("folder missing") << "nofolder" << "No such file or directory";
    QTest::newRow("target is a folder") << "folder" << "Is a directory";
    QTest::newRow("folder not writable") << "readonly" << "Permission denied";
}

void TestOutputFile::failureLeavesTargetWhole() {
    QFETCH(QString, how);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string folder = QFile::encodeName(dir.path()).toStdString();
    std::string target = folder + "/out.png";
    Put(target, "old content");
    // Permission bits do not stop the superuser, so the expected error would not come.
    if (how == "readonly" && ::geteuid() == 0) QSKIP("the superuser writes into any folder");

    try {
        if (how == "nofolder") target = folder + "/missing/out.png";
        if (how == "folder") {
            target = folder + "/sub";
            QVERIFY(::mkdir(target.c_str(), 0755) == 0);
            // A file inside shows afterwards that the folder was neither replaced nor emptied.
            Put(target + "/inside", "kept");
        }
        // Creating a file needs write permission on the folder, so this must follow Put. The mode
        // is set back on both ways out, as QTemporaryDir has to delete the contents.
        if (how == "readonly") QVERIFY(::chmod(folder.c_str(), 0555) == 0);
        OutputFile out(target, "The picture could not be saved");
        out.write("new");
        if (how == "abandon" || how == "abandon-commit") out.abandon();
        if (how == "abandon-commit") out.commit(true);
        if (how == "fail") out.fail(std::string("the picture could not be encoded"));
        if (how == "folder") out.commit(false);
        // Reached only when nothing was thrown, so a row that expects a reason fails here.
        QVERIFY(reason.isEmpty());
    } catch (const PelorinError& e) {
        ::chmod(folder.c_str(), 0755);
        QVERIFY2(!reason.isEmpty(), e.what());
        QCOMPARE(e.kind(), PelorinError::Kind::Io);
        // The error names the target the caller asked for, not the temporary path.
        QCOMPARE(e.file(), target);
        QCOMPARE(QString::fromStdString(e.message()), "The picture could not be saved (" + reason + ")");
    }
    ::chmod(folder.c_str(), 0755);
    QCOMPARE(Slurp(folder + "/out.png"), std::string("old content"));
    if (how == "folder") QCOMPARE(Slurp(target + "/inside"), std::string("kept"));
    const std::vector<std::string> expected =
        how == "folder" ? std::vector<std::string>{"out.png", "sub"} : std::vector<std::string>{"out.png"};
    // In the "nofolder" row this also shows that the missing folder was not created.
    QCOMPARE(Names(folder), expected);
}

// The temporary file sits in the target's folder, hidden, with the target's
// extension last (writers that pick a format by the name need it), and fits
// the file system's limit on a name however long the target's is.
void TestOutputFile::temporaryNameBesideTarget_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QByteArray>("end");
    QTest::newRow("picture") << QByteArray("graph.png") << QByteArray(".graph.") << QByteArray(".png");
    QTest::newRow("two dots") << QByteArray("a.b.mp4") << QByteArray(".a.b.") << QByteArray(".mp4");
    QTest::newRow("plain") << QByteArray("Legend") << QByteArray(".Legend.") << QByteArray("");
    // 251 + 4 = 255 bytes already fill the limit, so the added dots and unique part must shorten
    // the stem; hence only ".nnn" is expected at the start.
    QTest::newRow("longest name") << QByteArray(251, 'n') + ".svg" << QByteArray(".nnn") << QByteArray(".svg");
}

void TestOutputFile::temporaryNameBesideTarget() {
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, start);
    QFETCH(QByteArray, end);
    QTemporaryDir dir;
    const std::string folder = QFile::encodeName(dir.path()).toStdString();
    OutputFile out(folder + "/" + name.toStdString());
    const std::string temp = out.tempPath();
    QCOMPARE(temp.substr(0, folder.size() + 1), folder + "/");
    const QByteArray base = QByteArray::fromStdString(temp.substr(folder.size() + 1));
    QVERIFY2(base.startsWith(start) && base.endsWith(end), base.constData());
    QVERIFY(base.size() <= 255);
    // The file exists as soon as the object is built, before the first write.
    QVERIFY(::access(temp.c_str(), F_OK) == 0);
    // With this flag a program started during the writing does not inherit the descriptor.
    QVERIFY(::fcntl(out.fd(), F_GETFD) & FD_CLOEXEC);
    out.commit(false);
    QCOMPARE(Names(folder), std::vector<std::string>{name.toStdString()});
}

void TestOutputFile::keepsPermissionBits() {
    QTemporaryDir dir;
    const std::string folder = QFile::encodeName(dir.path()).toStdString();
    const std::string kept = folder + "/kept.txt";
    Put(kept, "old");
    // 0604 differs from the 0644 a new file gets below, so bits that were not carried over would
    // show.
    QVERIFY(::chmod(kept.c_str(), 0604) == 0);
    const std::string fresh = folder + "/fresh.txt";
    // A fixed mask makes the fresh file's mode predictable: 0666 without 022 is 0644. umask
    // belongs to the whole process, so the old value is put back after the loop.
    const mode_t mask = ::umask(022);
    for (const std::string& target : {kept, fresh}) {
        OutputFile out(target);
        out.write("new");
        out.commit(false);
    }
    ::umask(mask);
    struct stat st {};
    QVERIFY(::stat(kept.c_str(), &st) == 0);
    // 07777 strips the file type from st_mode and leaves the permission, set-id and sticky bits.
    QCOMPARE(st.st_mode & 07777, mode_t(0604));
    QVERIFY(::stat(fresh.c_str(), &st) == 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0644));
}

QTEST_GUILESS_MAIN(TestOutputFile)
#include "tst_outputfile.moc"
