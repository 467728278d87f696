// Title, artist and composer as the play log reads them: ID3v2 with its TCOM frame (as lame
// and ffmpeg write it, terminators included), ID3v1, Vorbis comments through libavformat, and
// the file name where a file has no title.
#include "audio/tags.h"
#include "support/tagged_fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(ToneTags)

class TestTags : public QObject {
    Q_OBJECT
private slots:
    void readsTitleArtistComposer_data();
    void readsTitleArtistComposer();
    void unreadableFileGivesItsName();
    void terminatorsAndPaddingAreNoText_data();
    void terminatorsAndPaddingAreNoText();
    void valuesOfAMultiValueFrame();

private:
    QTemporaryDir dir;
};

void TestTags::readsTitleArtistComposer_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<ToneTags>("written");
    QTest::addColumn<QStringList>("read"); // title, artist, composer

    const QString title = QString::fromUtf8("Ständchen; \"Nr. 2\"");
    const QString artist = QString::fromUtf8("Blaskapelle Österreich");
    const QString composer = QString::fromUtf8("J. Strauß");
    QTest::newRow("ID3v2 with composer")
        << "v2.mp3" << ToneTags{title, artist, composer} << QStringList{title, artist, composer};
    // ID3v1 is Latin-1 and has no composer field.
    QTest::newRow("ID3v1 only") << "v1.mp3" << ToneTags{"Fanfare", artist, {}, true}
                                << QStringList{"Fanfare", artist, ""};
    QTest::newRow("ID3v2 without title")
        << "notitle.mp3" << ToneTags{{}, {}, composer} << QStringList{"notitle", "", composer};
    QTest::newRow("no tag: the name without extension")
        << "Einritt live.2024.mp3" << ToneTags{} << QStringList{"Einritt live.2024", "", ""};
    QTest::newRow("ID3v2.4 by ffmpeg, each text with its terminator")
        << "ffmpeg24.mp3" << ToneTags{title, artist, composer, false, 4}
        << QStringList{title, artist, composer};
    QTest::newRow("ID3v2.3 by ffmpeg")
        << "ffmpeg23.mp3" << ToneTags{title, artist, composer, false, 3}
        << QStringList{title, artist, composer};
    QTest::newRow("FLAC") << "lied.flac" << ToneTags{title, artist, composer}
                          << QStringList{title, artist, composer};
    QTest::newRow("Ogg Vorbis") << "lied.ogg" << ToneTags{title, artist, composer}
                                << QStringList{title, artist, composer};
}

void TestTags::readsTitleArtistComposer() {
    QFETCH(QString, name);
    QFETCH(ToneTags, written);
    QFETCH(QStringList, read);
    const QString path = dir.filePath(name);
    makeTaggedTone(path, 440, 300, written);
    const Tags tags = readTags(path);
    QCOMPARE(tags.title, read[0]);
    QCOMPARE(tags.artist, read[1]);
    QCOMPARE(tags.composer, read[2]);
}

void TestTags::unreadableFileGivesItsName() {
    const QString text = dir.filePath("notiz.mp3");
    QFile f(text);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(5000, 'x'));
    f.close();
    QVERIFY(QDir().mkpath(dir.filePath("ordner.mp3")));
    for (const QString& path : {text, dir.filePath("fehlt.flac"), dir.filePath("ordner.mp3")}) {
        const Tags tags = readTags(path);
        QCOMPARE(tags.title, QFileInfo(path).completeBaseName());
        QVERIFY(tags.artist.isEmpty() && tags.composer.isEmpty());
    }
}

void TestTags::terminatorsAndPaddingAreNoText_data() {
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("shown");
    const auto nul = [](const char* text, int size) { return QString::fromLatin1(text, size); };
    QTest::newRow("terminator") << nul("Fanfare\0", 8) << "Fanfare";
    QTest::newRow("NUL padding") << nul("Fanfare\0\0\0\0", 11) << "Fanfare";
    QTest::newRow("spaces around") << nul("  Fanfare \0 ", 12) << "Fanfare";
    QTest::newRow("two values") << nul("Anna\0Bert\0", 10) << "Anna / Bert";
    QTest::newRow("two values, spaces and an empty one")
        << nul("Anna \0\0 Bert", 12) << "Anna / Bert";
    QTest::newRow("only padding") << nul("\0 \t\0", 4) << "";
    QTest::newRow("nothing") << QString() << "";
}

void TestTags::terminatorsAndPaddingAreNoText() {
    QFETCH(QString, raw);
    QFETCH(QString, shown);
    QCOMPARE(cleanTagText(raw), shown);
}

// ffmpeg writes one value per frame; a frame with two performers, as ID3v2.4 allows, is made
// from its tag by putting the NUL between them.
void TestTags::valuesOfAMultiValueFrame() {
    const QString path = dir.filePath("zwei.mp3");
    makeTaggedTone(path, 440, 300, {"Duett", "Anna|Bert", {}, false, 4});
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    const qsizetype bar = bytes.indexOf("Anna|Bert") + 4;
    QVERIFY(bar > 4);
    bytes[bar] = '\0';
    QVERIFY(f.seek(0) && f.write(bytes) == bytes.size());
    f.close();
    const Tags tags = readTags(path);
    QCOMPARE(tags.title, QString("Duett"));
    QCOMPARE(tags.artist, QString("Anna / Bert"));
}

QTEST_GUILESS_MAIN(TestTags)
#include "tst_tags.moc"
