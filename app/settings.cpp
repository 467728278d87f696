// Reading the settings at start and writing them all with EinstellungenSpeichern.
#include "app/musik.h"

#include "platform/application.h"
#include "platform/profilefile.h"

namespace {
const QByteArray section = "Musik";

// The executable's name with its extension replaced by ".INI", in the program folder.
QString settingsPath() {
    const QString exe = Application::exeName();
    const QString name = exe.mid(exe.lastIndexOf('/') + 1);
    const int dot = name.lastIndexOf('.');
    return Application::programFolder() + (dot >= 0 ? name.left(dot) : name) + ".INI";
}
} // namespace

void TfrmMusik::readSettings() {
    const ProfileFile ini(settingsPath());
    auto text = [&ini](const char* key) {
        return QString::fromLocal8Bit(ini.ReadString(section, key, QByteArray()));
    };
    EroeffnungFileName = text("Eroeffnung");
    EinrittFileName = text("Einritt");
    SiegerFileName = text("Sieger");
    EhrenrundeFileName = text("Ehrenrunde");
    TrackBarPlayer2->setValue(ini.ReadInteger(section, "Volumen2", 100));
    TrackBarPlayer1->setValue(ini.ReadInteger(section, "Volumen1", 100));
    HintergrundFileName = text("HintergrundFileName");
    PausenFileName = text("PausenFileName");
    options = readOptions(ini);
}

void TfrmMusik::setOptions(const Options& changed) {
    ProfileFile ini(settingsPath());
    writeOptions(ini, changed);
    ini.UpdateFile();
    options = changed;
    emit optionsChanged();
}

void TfrmMusik::EinstellungenSpeichern() {
    ProfileFile ini(settingsPath());
    ini.WriteString(section, "Eroeffnung", EroeffnungFileName.toLocal8Bit());
    ini.WriteString(section, "Einritt", EinrittFileName.toLocal8Bit());
    ini.WriteString(section, "Sieger", SiegerFileName.toLocal8Bit());
    ini.WriteString(section, "Ehrenrunde", EhrenrundeFileName.toLocal8Bit());
    ini.WriteInteger(section, "Volumen2", TrackBarPlayer2->value());
    ini.WriteInteger(section, "Volumen1", TrackBarPlayer1->value());
    ini.WriteString(section, "HintergrundFileName", HintergrundFileName.toLocal8Bit());
    ini.WriteString(section, "PausenFileName", PausenFileName.toLocal8Bit());
    ini.UpdateFile();
}
