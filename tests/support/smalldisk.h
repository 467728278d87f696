// A small file system of its own (tmpfs) mounted over a test's folder and filled to its last
// byte, so that a write meets a full disk as it would at the event. Needs root; unmounted when
// the object goes, whatever the test's outcome.
#pragma once

#include <QString>

class SmallDisk {
public:
    // Mounts a tmpfs of `kilobytes` over `folder`, hiding what the folder held.
    explicit SmallDisk(const QString& folder, int kilobytes = 256);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return isMounted; }
    // Why the mount was refused, for QSKIP.
    QString refusal() const { return why; }
    // Fills the disk with a ballast file of zeros until the system says it is full.
    void fill();
    // Removes the ballast again.
    void release();
    // The ballast's name in the folder.
    static QString ballastName() { return QStringLiteral("ballast.bin"); }

private:
    QString folder;
    QString why;
    bool isMounted = false;
};
