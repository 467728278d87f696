// Reading and writing the settings beyond the player's own eight.
#include "app/options.h"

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

QByteArray loudnessText(const std::optional<double>& value) {
    return value ? QByteArray::number(*value) : QByteArray();
}
} // namespace

Options readOptions(const ProfileFile& ini) {
    Options o;
    o.outputSingles = QString::fromUtf8(ini.ReadString(section, "AusgabeEinzeltitel", {}));
    o.outputMusic = QString::fromUtf8(ini.ReadString(section, "AusgabeMusik", {}));
    o.fadeMs = std::clamp(ini.ReadInteger(section, "Ausblenden", 0), 0, Options::maxFadeMs);
    o.globalKeys = ini.ReadInteger(section, "GlobaleTasten", 0) != 0;
    o.duckDb = std::clamp(ini.ReadInteger(section, "Absenken", 0), 0, Options::maxDuckDb);
    o.loudnessSingles = readLoudness(ini, "LautheitEinzeltitel");
    o.loudnessMusic = readLoudness(ini, "LautheitMusik");
    o.playLog = ini.ReadInteger(section, "Protokoll", 1) != 0;
    o.askBeforeClosing = ini.ReadInteger(section, "BeendenNachfragen", 1) != 0;
    o.osc = ini.ReadInteger(section, "OSC", 0) != 0;
    o.oscPort = std::clamp(ini.ReadInteger(section, "OSCPort", 9000), 1, Options::maxPort);
    o.oscNetwork = ini.ReadInteger(section, "OSCNetz", 0) != 0;
    o.oscAllowed = QString::fromUtf8(ini.ReadString(section, "OSCErlaubt", {}));
    return o;
}

void writeOptions(ProfileFile& ini, const Options& o) {
    ini.WriteString(section, "AusgabeEinzeltitel", o.outputSingles.toUtf8());
    ini.WriteString(section, "AusgabeMusik", o.outputMusic.toUtf8());
    ini.WriteInteger(section, "Ausblenden", o.fadeMs);
    ini.WriteInteger(section, "GlobaleTasten", o.globalKeys ? 1 : 0);
    ini.WriteInteger(section, "Absenken", o.duckDb);
    ini.WriteString(section, "LautheitEinzeltitel", loudnessText(o.loudnessSingles));
    ini.WriteString(section, "LautheitMusik", loudnessText(o.loudnessMusic));
    ini.WriteInteger(section, "Protokoll", o.playLog ? 1 : 0);
    ini.WriteInteger(section, "BeendenNachfragen", o.askBeforeClosing ? 1 : 0);
    ini.WriteInteger(section, "OSC", o.osc ? 1 : 0);
    ini.WriteInteger(section, "OSCPort", o.oscPort);
    ini.WriteInteger(section, "OSCNetz", o.oscNetwork ? 1 : 0);
    ini.WriteString(section, "OSCErlaubt", o.oscAllowed.toUtf8());
}
