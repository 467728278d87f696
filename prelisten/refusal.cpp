#include "prelisten/refusal.h"

#include "audio/outputdevices.h"
#include "vocabulary/options.h"

#include <algorithm>

namespace {
QString tr(const char* text) {
    return QString::fromUtf8(text);
}

bool share(const std::vector<size_t>& a, const std::vector<size_t>& b) {
    return std::any_of(a.begin(), a.end(),
                       [&](size_t i) { return std::find(b.begin(), b.end(), i) != b.end(); });
}
} // namespace

QString prelistenRefusal(const Options& o, const std::function<OutputDevices()>& listDevices) {
    const QString device = o.outputPrelisten.trimmed();
    if (device.isEmpty()) return {};
    const QString refused = tr("Ausgabe Vorhören: „%1“ %2. Was vorgehört wird, darf nie in der "
                               "Halle zu hören sein: bitte ein eigenes Gerät (Kopfhörer) wählen.");
    const struct {
        QString output;
        QString player;
    } mains[] = {{o.outputSingles.trimmed(), tr("der Einzeltitel")},
                 {o.outputMusic.trimmed(), tr("der Hintergrund- und Pausenmusik")}};
    for (const auto& main : mains)
        if (main.output == device)
            return refused.arg(device, tr("ist schon die Ausgabe %1").arg(main.player));

    const OutputDevices devices = listDevices();
    const std::vector<size_t> mine = devices.candidates(device);
    // SDL's "(2)" tells the order the devices came in, not which one is the headphones.
    if (mine.size() > 1)
        return refused.arg(device, tr("ist der Name von %1 Geräten, und welches davon gemeint "
                                      "ist, lässt sich nicht sicher sagen (in „Einstellungen“ "
                                      "steht jedes mit dem Namen, den ihm der Soundserver gibt)")
                                       .arg(mine.size()));
    const std::vector<size_t> systemDefault = devices.defaultCandidates();
    for (const auto& main : mains) {
        if (main.output.isEmpty()) {
            if (share(mine, systemDefault))
                return refused.arg(
                    device, (systemDefault.size() == 1
                                 ? tr("ist der Systemstandard, auf dem die Ausgabe %1 spielt")
                                 : tr("könnte der Systemstandard sein, auf dem die Ausgabe %1 "
                                      "spielt: mehrere Geräte heißen wie er"))
                                .arg(main.player));
            continue;
        }
        const std::vector<size_t> theirs = devices.candidates(main.output);
        // A main player whose device is missing plays on the default.
        if (theirs.empty() && share(mine, systemDefault))
            return refused.arg(device, tr("ist der Systemstandard, auf den die Ausgabe %1 "
                                          "ausweicht, solange „%2“ fehlt")
                                           .arg(main.player, main.output));
        if (!share(mine, theirs)) continue;
        if (theirs.size() == 1)
            return refused.arg(device, tr("ist schon die Ausgabe %1").arg(main.player));
        return refused.arg(device, tr("könnte die Ausgabe %1 sein: %2 Geräte heißen „%3“")
                                       .arg(main.player)
                                       .arg(theirs.size())
                                       .arg(main.output));
    }
    return {};
}
