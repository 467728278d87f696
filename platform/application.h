// The application object: title, executable path and program folder, Qt's German texts,
// processing of pending events, and the error box for every error a handler did not catch.
#pragma once

#include <QApplication>
#include <QString>
#include <exception>

class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    // Waits for the program's threads with a bound.
    ~Application() override;

    // Full path of the running executable, read once at start: a stick that drops out for a
    // moment later ("… (deleted)") must not move the program's files for the rest of the run.
    static QString exeName();
    // Tests point the executable at a temporary folder; `path` is taken as the running
    // executable's link would read. Empty: the real executable again.
    static void setExeName(const QString& path);
    // Where every file of ours lives, with its trailing separator, decided once: the
    // executable's folder, or the user's data folder ~/.local/share/hufklang/ (or
    // $XDG_DATA_HOME/hufklang/, created on first use) for a copy installed under /usr, whoever
    // runs it, and for one whose folder cannot be written.
    static QString programFolder();
    // The settings file: the executable's name with its extension replaced by ".INI", in the
    // program folder.
    static QString settingsFile();

    // Loads Qt's German texts for its standard dialogs, boxes and edit menus, whatever the
    // system's language, so that they match the window.
    static void loadGermanTranslations();

    // Lets every pending event run, then returns.
    static void ProcessMessages();

    // Shows the error box: caption "MP3", error icon, OK.
    static void ShowException(const std::exception& e);
    // True for the error box: it waits for OK but takes no typing, so the operator's keys
    // still act while it is open.
    static bool isOwnBox(const QWidget* widget);

    bool notify(QObject* receiver, QEvent* event) override;
};

// The error box's text: the message with "." appended unless it is empty or already ends in
// a character whose code is at most that of ".".
QString errorBoxText(const QString& message);
