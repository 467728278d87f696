// What the lists show for their entries: the entry as it stands (ListenAnzeige=Pfad), or the
// song as its tags name it (Titel), read on a thread of its own so that ten thousand entries
// never hold the window. The entries themselves stay paths either way.
#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>

class TfrmMusik;

// "Titel – Interpret (3:45)"; without an artist "Titel (3:45)"; without a length no brackets.
QString songLine(const QString& title, const QString& artist, int lengthMs);

class ListTexts : public QObject {
    Q_OBJECT
public:
    // Follows the window's option ListenAnzeige and gives both lists their texts.
    explicit ListTexts(TfrmMusik& frm);
    ~ListTexts() override;

    // GUI thread. What the lists show for `entry`. As songs: the file name until its tags have
    // been read, which this asks for.
    QString of(const QString& entry);

signals:
    // The texts changed: the setting, or tags that arrived.
    void changed();

private:
    TfrmMusik& frm;
    bool asSongs = false;
    QHash<QString, QString> songs; // entry -> its line, once read
    QSet<QString> asked;
    struct Reader;
    std::shared_ptr<Reader> reader; // shared with the thread, which a stalled disk may hold
    bool arrivalPending = false;
    void follow();
    void arrived(const QString& entry, const QString& line);
};
