// Reading the settings at start and writing them all with EinstellungenSpeichern.
#include "app/families.h"
#include "app/musik.h"

#include "platform/application.h"
#include "platform/pathbytes.h"
#include "platform/profilefile.h"

namespace {
const QByteArray section = "Musik";
} // namespace

void TfrmMusik::readSettings() {
    const ProfileFile ini(Application::settingsFile());
    auto text = [&ini](const char* key) {
        return pathFromBytes(ini.ReadString(section, key, QByteArray()));
    };
    for (const SlotRow& row : slotRows)
        this->*row.fileName = text(row.settingsKey);
    TrackBarPlayer2->setValue(ini.ReadInteger(section, "Volumen2", 100));
    TrackBarPlayer1->setValue(ini.ReadInteger(section, "Volumen1", 100));
    for (const ListRow& row : listRows)
        this->*row.pathField = text(row.settingsKey);
    options = readOptions(ini);
}

void TfrmMusik::setOptions(const Options& changed) {
    ProfileFile ini(Application::settingsFile());
    writeOptions(ini, changed);
    ini.UpdateFile();
    options = changed;
    emit optionsChanged();
}

void TfrmMusik::EinstellungenSpeichern() {
    ProfileFile ini(Application::settingsFile());
    for (const SlotRow& row : slotRows)
        ini.WriteString(section, row.settingsKey, pathBytes(this->*row.fileName));
    ini.WriteInteger(section, "Volumen2", TrackBarPlayer2->value());
    ini.WriteInteger(section, "Volumen1", TrackBarPlayer1->value());
    for (const ListRow& row : listRows)
        ini.WriteString(section, row.settingsKey, pathBytes(this->*row.pathField));
    ini.UpdateFile();
}
