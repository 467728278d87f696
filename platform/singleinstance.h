// One running copy per program folder: two copies on one folder would play each other's next
// song and undo each other's edits. The first copy holds a lock file in the folder and listens
// on a local socket named after the folder; a later start asks it to bring its window to the
// front and ends. Lock file and local socket exist on Windows as well.
#pragma once

#include <QLockFile>
#include <QObject>
#include <QPointer>
#include <QString>

class QLocalServer;
class QWidget;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // Takes the folder's lock, or finds that another copy on this computer holds it. A lock
    // left by a copy that ended without releasing it (a crash, a power cut, a stick moved to
    // another computer, a lock file left empty) is taken over.
    explicit SingleInstance(const QString& folder, QObject* parent = nullptr);

    // False when another copy runs on this folder.
    bool isFirst() const { return first; }
    // The later start: asks the first copy to bring its window to the front; true once it has
    // answered, false when it did not within a few seconds.
    bool askFirstToShow();
    // The first copy: the window to bring to the front when a later start asks; a request
    // that came before it existed is served now.
    void showOnRequest(QWidget* window);

    // The local socket's name for `folder`: the same for every copy started there.
    static QString serverName(const QString& folder);

private:
    // The lock that another copy holds was left by one that cannot be running.
    bool leftBehind() const;
    void listen();
    void serve();
    void showWindow();

    QString folder;
    QLockFile lock;
    bool first = true;
    QLocalServer* server = nullptr;
    QPointer<QWidget> window;
    bool requested = false;
};
