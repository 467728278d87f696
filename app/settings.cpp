// Reading the settings at start and writing them all with EinstellungenSpeichern.
#include "app/musik.h"

#include "platform/application.h"
#include "platform/pathbytes.h"
#include "platform/profilefile.h"

namespace {
const QByteArray section = "Musik";

// The executable's path with its extension replaced by ".INI".
QString settingsPath() {
    const QString exe = Application::exeName();
    const int dot = exe.lastIndexOf('.');
    const int slash = exe.lastIndexOf('/');
    return (dot > slash ? exe.left(dot) : exe) + ".INI";
}
} // namespace

void TfrmMusik::readSettings() {
    const ProfileFile ini(settingsPath());
    auto text = [&ini](const char* key) {
        return pathFromBytes(ini.ReadString(section, key, QByteArray()));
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
    ini.WriteString(section, "Eroeffnung", pathBytes(EroeffnungFileName));
    ini.WriteString(section, "Einritt", pathBytes(EinrittFileName));
    ini.WriteString(section, "Sieger", pathBytes(SiegerFileName));
    ini.WriteString(section, "Ehrenrunde", pathBytes(EhrenrundeFileName));
    ini.WriteInteger(section, "Volumen2", TrackBarPlayer2->value());
    ini.WriteInteger(section, "Volumen1", TrackBarPlayer1->value());
    ini.WriteString(section, "HintergrundFileName", pathBytes(HintergrundFileName));
    ini.WriteString(section, "PausenFileName", pathBytes(PausenFileName));
    ini.UpdateFile();
}
