// The application object: title, executable path, processing of pending events, and the
// error box that shows every error a handler raised and did not catch.
#pragma once

#include <QApplication>
#include <QString>
#include <exception>

class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);

    // Full path of the running executable; tests point it at a temporary folder.
    static QString exeName();
    static void setExeName(const QString& path);
    // Folder of the executable with its trailing separator.
    static QString programFolder();

    // Lets every pending event run, then returns.
    static void ProcessMessages();

    // Shows the error box: caption "MP3", error icon, OK.
    static void ShowException(const std::exception& e);

    bool notify(QObject* receiver, QEvent* event) override;
};

// The error box's text: the message with "." appended unless it is empty or already ends in
// a character whose code is at most that of ".".
QString errorBoxText(const QString& message);
