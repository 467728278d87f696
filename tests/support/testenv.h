// Shared test set-up: the application object as test main, a fresh temporary program folder
// for each test, and answering modal dialogs and boxes the way an operator would.
#pragma once

#include "platform/application.h"
#include "support/suitesink.h"

#include <QDialog>
#include <QMap>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

// Like QTEST_MAIN, but with our application object, so that errors raised in handlers reach
// the error box as they do in the program, and a sink of the suite's own for its sound.
#define MUSIK_TEST_MAIN(TestClass)                                                                 \
    int main(int argc, char** argv) {                                                              \
        Application app(argc, argv);                                                               \
        SuiteSink sink;                                                                            \
        TestClass tc;                                                                              \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }

// A temporary program folder; the executable path points into it while the object lives.
class ProgramFolder {
public:
    ProgramFolder();
    ~ProgramFolder();
    QString path() const;                    // with trailing '/'
    QString file(const QString& name) const; // path() + name
    QString settingsPath() const;            // hufklang.INI beside the executable
    void write(const QString& name, const QByteArray& bytes) const;
    QByteArray read(const QString& name) const;
    bool exists(const QString& name) const;

private:
    QTemporaryDir dir;
};

// The files of `folder` (hidden ones too) by name, with their contents.
QMap<QString, QByteArray> snapshot(const QString& folder);

// Lines as the program's list and settings files hold them: UTF-8, each ended by CR LF.
QByteArray crlf(const QStringList& lines);

// Runs `answer` on the next modal widget (dialog or message box) as soon as it is open.
// Call before the action that opens it.
void answerNextModal(std::function<void(QWidget*)> answer);
// Closes the next message box with OK and returns its caption and text via the out-params.
void acceptNextMessageBox(QString* title = nullptr, QString* text = nullptr);

// Root ignores permission bits, so a refused write is shown by running one test function of
// the current suite again as the unprivileged user "nobody", working in `folder` (opened to
// everyone first, but writable by root only). Returns true when that run passed. In the
// child, isUnprivilegedChild() is true and childFolder() is that folder. `extra` is set in the
// child's environment on top of ours (nobody cannot reach root's sound server, for one).
bool runTestFunctionAsNobody(const char* testFunction, const QString& folder,
                             const QProcessEnvironment& extra = {});
bool isUnprivilegedChild();
QString childFolder();
// Lets "nobody" enter and read a folder (and its files) that root created.
void openFolderToEveryone(const QString& folder);
