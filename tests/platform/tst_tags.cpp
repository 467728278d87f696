// Title, artist and composer as the play log reads them: ID3v2 with its TCOM frame, ID3v1,
// Vorbis comments through libavformat, and the file name where a file has no title.
#include "platform/tags.h"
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

QTEST_GUILESS_MAIN(TestTags)
#include "tst_tags.moc"
