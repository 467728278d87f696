// Reading and writing the settings beyond the player's own eight.
#include "vocabulary/options.h"

#include "platform/log.h"
#include "platform/profilefile.h"

#include <algorithm>
#include <cmath>

namespace {
const QByteArray section = "Musik";

// "nan" passes every range check and std::clamp, and "inf" is no loudness either: both read
// as unreadable, so that no gain can be made from them.
std::optional<double> readLoudness(const ProfileFile& ini, const QByteArray& key) {
    const QByteArray text = ini.ReadString(section, key, QByteArray());
    if (text.isEmpty()) return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        qCWarning(lcFiles).noquote()
            << key + '=' + text.left(40) << "in der INI-Datei ist keine Zahl: Lautheit aus";
        return std::nullopt;
    }
    return std::clamp(value, Options::minLoudness, Options::maxLoudness);
}

// An unknown value shows the paths, as ever.
ListDisplay readListDisplay(const ProfileFile& ini) {
    const QByteArray text = ini.ReadString(section, "ListenAnzeige", "Pfad");
    if (text.compare("Titel", Qt::CaseInsensitive) == 0) return ListDisplay::Title;
    if (!text.isEmpty() && text.compare("Pfad", Qt::CaseInsensitive) != 0)
        qCWarning(lcFiles).noquote()
            << "ListenAnzeige=" + text.left(40) << "in der INI-Datei ist unbekannt: Pfad";
    return ListDisplay::Path;
}

QByteArray loudnessText(const std::optional<double>& value) {
    return value ? QByteArray::number(*value) : QByteArray();
}

struct KeyKind {
    const char* prefix; // of the settings key: "Taste" gives TasteEinritt
    KeyTable Options::*table;
};
constexpr KeyKind keyKinds[] = {{"Taste", &Options::windowKey},
                                {"GlobalTaste", &Options::globalKey}};

QByteArray settingsKeyOf(const KeyKind& kind, const CommandRow& row) {
    return QByteArray(kind.prefix) + row.name;
}

// A line break cannot be a value: it marks a key that is not in the file.
const QByteArray missing = "\n";

// Reads one table. A key the file gives a command wins over a default that another command
// holds; of two commands the file gives the same key, the first keeps it.
KeyTable readKeys(const ProfileFile& ini, const KeyKind& kind) {
    KeyTable keys = Options().*kind.table;
    std::array<bool, commandRows.size()> fromFile{};
    for (const CommandRow& row : commandRows) {
        const QByteArray name = settingsKeyOf(kind, row);
        const QByteArray text = ini.ReadString(section, name, missing);
        if (text == missing) continue;
        const std::optional<QKeySequence> key = readKeyText(text);
        if (!key) {
            qCWarning(lcFiles).noquote()
                << name + '=' + text.left(40) << "in der INI-Datei ist keine Taste: es gilt"
                << (keys[indexOf(row.command)].isEmpty() ? QString("keine Taste")
                                                         : keyText(keys[indexOf(row.command)]));
            continue;
        }
        keys[indexOf(row.command)] = *key;
        fromFile[indexOf(row.command)] = true;
    }
    const auto beats = [&fromFile](size_t j, size_t i) {
        return fromFile[j] != fromFile[i] ? fromFile[j] : j < i;
    };
    for (const CommandRow& row : commandRows) {
        const size_t i = indexOf(row.command);
        for (const CommandRow& other : commandRows) {
            const size_t j = indexOf(other.command);
            if (j == i || keys[i].isEmpty() || keys[j] != keys[i] || !beats(j, i)) continue;
            qCWarning(lcFiles).noquote()
                << settingsKeyOf(kind, row) + ':' << keyText(keys[i]) << "hat schon"
                << QString::fromUtf8(other.caption) << "- hier gilt keine Taste";
            keys[i] = QKeySequence();
        }
    }
    return keys;
}
} // namespace

Options readOptions(const ProfileFile& ini) {
    Options o;
    o.outputSingles = QString::fromUtf8(ini.ReadString(section, "AusgabeEinzeltitel", {}));
    o.outputMusic = QString::fromUtf8(ini.ReadString(section, "AusgabeMusik", {}));
    o.outputPrelisten = QString::fromUtf8(ini.ReadString(section, "AusgabeVorhoeren", {}));
    o.fadeMs = std::clamp(ini.ReadInteger(section, "Ausblenden", 0), 0, Options::maxFadeMs);
    o.globalKeys = ini.ReadInteger(section, "GlobaleTasten", 0) != 0;
    o.duckDb = std::clamp(ini.ReadInteger(section, "Absenken", 0), 0, Options::maxDuckDb);
    o.loudnessSingles = readLoudness(ini, "LautheitEinzeltitel");
    o.loudnessMusic = readLoudness(ini, "LautheitMusik");
    o.playLog = ini.ReadInteger(section, "Protokoll", 1) != 0;
    o.askBeforeClosing = ini.ReadInteger(section, "BeendenNachfragen", 1) != 0;
    o.listDisplay = readListDisplay(ini);
    for (const KeyKind& kind : keyKinds)
        o.*kind.table = readKeys(ini, kind);
    o.osc = ini.ReadInteger(section, "OSC", 0) != 0;
    o.oscPort = std::clamp(ini.ReadInteger(section, "OSCPort", 9000), 1, Options::maxPort);
    o.oscNetwork = ini.ReadInteger(section, "OSCNetz", 0) != 0;
    o.oscAllowed = QString::fromUtf8(ini.ReadString(section, "OSCErlaubt", {}));
    o.remote = ini.ReadInteger(section, "Fernbedienung", 0) != 0;
    o.remotePort =
        std::clamp(ini.ReadInteger(section, "FernbedienungPort", 8765), 1, Options::maxPort);
    o.remoteKeyControl = QString::fromLatin1(ini.ReadString(section, "FernbedienungBedienen", {}));
    o.remoteKeyView = QString::fromLatin1(ini.ReadString(section, "FernbedienungAnsehen", {}));
    return o;
}

void writeOptions(ProfileFile& ini, const Options& o) {
    ini.WriteString(section, "AusgabeEinzeltitel", o.outputSingles.toUtf8());
    ini.WriteString(section, "AusgabeMusik", o.outputMusic.toUtf8());
    ini.WriteString(section, "AusgabeVorhoeren", o.outputPrelisten.toUtf8());
    ini.WriteInteger(section, "Ausblenden", o.fadeMs);
    ini.WriteInteger(section, "GlobaleTasten", o.globalKeys ? 1 : 0);
    ini.WriteInteger(section, "Absenken", o.duckDb);
    ini.WriteString(section, "LautheitEinzeltitel", loudnessText(o.loudnessSingles));
    ini.WriteString(section, "LautheitMusik", loudnessText(o.loudnessMusic));
    ini.WriteInteger(section, "Protokoll", o.playLog ? 1 : 0);
    ini.WriteInteger(section, "BeendenNachfragen", o.askBeforeClosing ? 1 : 0);
    ini.WriteString(section, "ListenAnzeige",
                    o.listDisplay == ListDisplay::Title ? "Titel" : "Pfad");
    for (const KeyKind& kind : keyKinds)
        for (const CommandRow& row : commandRows)
            ini.WriteString(section, settingsKeyOf(kind, row),
                            storedKeyText((o.*kind.table)[indexOf(row.command)]));
    ini.WriteInteger(section, "OSC", o.osc ? 1 : 0);
    ini.WriteInteger(section, "OSCPort", o.oscPort);
    ini.WriteInteger(section, "OSCNetz", o.oscNetwork ? 1 : 0);
    ini.WriteString(section, "OSCErlaubt", o.oscAllowed.toUtf8());
    ini.WriteInteger(section, "Fernbedienung", o.remote ? 1 : 0);
    ini.WriteInteger(section, "FernbedienungPort", o.remotePort);
    ini.WriteString(section, "FernbedienungBedienen", o.remoteKeyControl.toLatin1());
    ini.WriteString(section, "FernbedienungAnsehen", o.remoteKeyView.toLatin1());
}
