// One running copy per program folder: two copies on one folder would play each other's next
// song and undo each other's edits. The first copy holds a lock file in the folder and listens
// on a local socket named after the folder; a later start asks it to bring its window to the
// front and ends. The lock is the system's lock on the open lock file (flock): it is the
// kernel's to give to one start alone, and it goes with its process, however that ends.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QLocalServer;
class QWidget;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // Takes the folder's lock, or finds that another copy holds it. A lock file left by a copy
    // that ended without releasing it (a crash, a power cut, a stick moved from another
    // computer, a lock file left empty) is taken over: no process holds its lock any more.
    explicit SingleInstance(const QString& folder, QObject* parent = nullptr);
    // Releases the lock and removes the lock file.
    ~SingleInstance() override;

    // False when another copy runs on this folder, or when the lock cannot be taken at all.
    bool isFirst() const { return first; }
    // Why no copy can run on this folder (something other than a file where the lock file
    // belongs), in German; empty when there is no such cause.
    const QString& refusal() const { return refused; }
    // Tells the operator the refusal in a box and the log; the start's exit code.
    int tellRefusal() const;
    // The later start: asks the first copy to bring its window to the front; true once it has
    // answered, false when it did not within a few seconds.
    bool askFirstToShow();
    // The first copy: the window to bring to the front when a later start asks; a request
    // that came before it existed is served now.
    void showOnRequest(QWidget* window);

    // The local socket's name for `folder`: the same for every copy started there.
    static QString serverName(const QString& folder);

private:
    void lock(const QString& path);
    void listen();
    void serve();
    void showWindow();

    QString folder;
    QByteArray lockPath;
    int lockFd = -1;
    bool first = true;
    QString refused;
    QLocalServer* server = nullptr;
    QPointer<QWidget> window;
    bool requested = false;
};
