// Marks the slots and list songs whose files are gone, at start and whenever a list's songs
// change, so the operator sees them before pressing Play. The files are looked up on a thread
// of their own: a slow or stalled disk never holds up the window.
#pragma once

#include <QObject>
#include <QSet>
#include <QTimer>

class TfrmMusik;

class MissingFiles : public QObject {
    Q_OBJECT
public:
    explicit MissingFiles(TfrmMusik& frm);

    // Looks again shortly; the changes of one moment are looked at once.
    void check();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void lookUp();
    void apply(const QSet<QString>& looked, const QSet<QString>& missing);

    TfrmMusik& frm;
    QTimer soon;
    bool looking = false;   // a look's thread runs
    bool lookAgain = false; // something changed while it ran
};
