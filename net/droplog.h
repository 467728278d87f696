// Lines for the log about what came from the network and was not done, so that a flood of bad
// input cannot push everything else out of it: the first few of each minute one by one, the
// rest counted and their number told once the minute is over.
#pragma once

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QString>

class DropLog {
public:
    static constexpr int linesPerMinute = 20;
    // Each area words its lines as its operators know them.
    struct Words {
        const char* onlyCounted;     // after the minute's last line written
        const char* countedInMinute; // "%1" the lines counted in a minute that ended
        const char* countedAtEnd;    // "%1" the lines counted when the area closes
    };
    static const Words osc;
    static const Words remote;

    DropLog(const QLoggingCategory& (*category)(), const Words& words);
    ~DropLog();
    DropLog(const DropLog&) = delete;
    DropLog& operator=(const DropLog&) = delete;
    void tell(const QString& line);

private:
    const QLoggingCategory& (*category)();
    const Words& words;
    QElapsedTimer minute;
    int lines = 0;
    int counted = 0;
};
