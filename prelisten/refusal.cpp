#include "prelisten/refusal.h"

#include "app/options.h"

#include <optional>

QString prelistenRefusal(const Options& o, const std::function<QString()>& defaultDevice) {
    const QString device = o.outputPrelisten.trimmed();
    if (device.isEmpty()) return {};
    const QString refused = QString::fromUtf8(
        "Ausgabe Vorhören: „%1“ %2. Was vorgehört wird, darf nie in der Halle zu hören sein: "
        "bitte ein eigenes Gerät (Kopfhörer) wählen.");
    const struct {
        const QString& output;
        const char* player;
    } mains[] = {{o.outputSingles, "der Einzeltitel"},
                 {o.outputMusic, "der Hintergrund- und Pausenmusik"}};
    std::optional<QString> systemDefault;
    for (const auto& main : mains) {
        const QString other = main.output.trimmed();
        if (other == device)
            return refused.arg(
                device,
                QString::fromUtf8("ist schon die Ausgabe %1").arg(QString::fromUtf8(main.player)));
        if (other.isEmpty() && !systemDefault) systemDefault = defaultDevice();
        if (other.isEmpty() && device == *systemDefault)
            return refused.arg(device,
                               QString::fromUtf8("ist der Systemstandard, auf dem die Ausgabe %1 "
                                                 "spielt")
                                   .arg(QString::fromUtf8(main.player)));
    }
    return {};
}
