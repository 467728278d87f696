// The writers every file of the program goes through: what they create is the user's alone, a
// file they replace keeps its owner's permissions and loses the others', and what is no regular
// file (directly or at the end of a link) is refused, never replaced or written to.
#include "platform/exception.h"
#include "platform/files.h"
#include "platform/profilefile.h"
#include "platform/safewrite.h"
#include "support/odd_fixtures.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
enum class Way { Replace, Copy, Append, Settings };

unsigned modeOf(const QString& path) {
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0xffff;
}

// Writes `path` the way `way` does; false with the refusal in `why`.
bool writeBy(Way way, const QString& path, QString& why) {
    const ToneFile source = tone(440, 300);
    switch (way) {
    case Way::Replace:
        try {
            writeFileSafely(path, "neu\r\n", "nicht geschrieben");
            return true;
        } catch (const Exception& e) {
            why = e.message();
            return false;
        }
    case Way::Copy:
        return copyFile(source.path, path, &why);
    case Way::Append: {
        bool notRegular = false;
        const int fd = openForAppend(QFile::encodeName(path), notRegular);
        if (fd < 0) {
            why = notRegular ? notRegularCause() : QString("errno");
            return false;
        }
        const bool written = ::write(fd, "neu\r\n", 5) == 5;
        ::close(fd);
        return written;
    }
    case Way::Settings:
        try {
            ProfileFile ini(path);
            ini.WriteString("Musik", "FernbedienungBedienen", "geheim");
            ini.UpdateFile();
            return true;
        } catch (const Exception& e) {
            why = e.message();
            return false;
        }
    }
    return false;
}
} // namespace

class TestSafeWrite : public QObject {
    Q_OBJECT
private slots:
    void theUsersAlone_data();
    void theUsersAlone();
    void onlyAFileIsWrittenOver_data();
    void onlyAFileIsWrittenOver();
};

void TestSafeWrite::theUsersAlone_data() {
    QTest::addColumn<Way>("way");
    QTest::addColumn<int>("oldMode"); // -1: nothing there yet
    QTest::addColumn<int>("mode");
    const std::pair<const char*, Way> ways[] = {{"replaced", Way::Replace},
                                                {"copied", Way::Copy},
                                                {"appended", Way::Append},
                                                {"settings", Way::Settings}};
    for (const auto& [name, way] : ways) {
        QTest::addRow("%s: new", name) << way << -1 << 0600;
        QTest::addRow("%s: over one everybody could read", name) << way << 0644 << 0600;
    }
    // The owner's own choice stays.
    QTest::newRow("replaced: over one of the owner's only to read") << Way::Replace << 0400 << 0400;
    QTest::newRow("appended: over one of group and owner") << Way::Append << 0660 << 0600;
}

void TestSafeWrite::theUsersAlone() {
    QFETCH(Way, way);
    QFETCH(int, oldMode);
    QFETCH(int, mode);
    ProgramFolder folder;
    const QString path = folder.file("datei");
    if (oldMode >= 0) {
        folder.write("datei", "alt\r\n");
        QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(oldMode)) == 0);
    }
    QString why;
    QVERIFY2(writeBy(way, path, why), qPrintable(why));
    QCOMPARE(modeOf(path), unsigned(mode));
}

void TestSafeWrite::onlyAFileIsWrittenOver_data() {
    QTest::addColumn<Way>("way");
    QTest::addColumn<QString>("thing");
    const std::pair<const char*, Way> ways[] = {{"replaced", Way::Replace},
                                                {"copied", Way::Copy},
                                                {"appended", Way::Append},
                                                {"settings", Way::Settings}};
    for (const auto& [name, way] : ways)
        for (const char* thing : {"device", "link to device", "fifo", "link to nothing"})
            QTest::addRow("%s: %s", name, thing) << way << QString(thing);
    QTest::newRow("replaced: folder") << Way::Replace << "folder";
}

void TestSafeWrite::onlyAFileIsWrittenOver() {
    QFETCH(Way, way);
    QFETCH(QString, thing);
    ProgramFolder folder;
    QTemporaryDir elsewhere;
    const QString path = folder.file("datei");
    if (thing == "device") makeDeviceNode(folder.path(), "datei");
    if (thing == "fifo") makeFifo(folder.path(), "datei");
    if (thing == "folder") QVERIFY(QDir().mkpath(path));
    if (thing == "link to device")
        QVERIFY(QFile::link(makeDeviceNode(elsewhere.path(), "knoten"), path));
    if (thing == "link to nothing") QVERIFY(QFile::link(elsewhere.filePath("nichts"), path));
    struct stat before, after;
    QVERIFY(::lstat(QFile::encodeName(path).constData(), &before) == 0);
    QString why;
    QVERIFY(!writeBy(way, path, why));
    // A folder is refused in the system's words, as ever.
    QVERIFY2(thing == "folder" || why.contains(notRegularCause()), qPrintable(why));
    QVERIFY(::lstat(QFile::encodeName(path).constData(), &after) == 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
    QVERIFY(!QFile::exists(elsewhere.filePath("nichts")));
    // What a link names is left as it was too.
    if (thing == "link to device") {
        QVERIFY(::stat(QFile::encodeName(path).constData(), &after) == 0);
        QVERIFY(S_ISCHR(after.st_mode));
    }
    // Nothing left beside it either.
    QCOMPARE(QDir(folder.path())
                 .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"datei"});
}

MUSIK_TEST_MAIN(TestSafeWrite)
#include "tst_safewrite.moc"
