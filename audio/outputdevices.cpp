// Which device a setting means. Where the sound server tells its own names, the devices of one
// shown name are matched to them by order: SDL lists them in the order they came, the server
// makes them in that same order. Where the counts differ (a device came or went between the two
// questions) or the server does not tell, the devices of a shared name stay unknown, and a
// setting of that name may mean any of them.
#include "audio/outputdevices.h"

#include <QRegularExpression>

#include <set>

namespace {
// "Name (2)" as SDL numbers a second device of a name: "Name"; any other name as it is.
QString withoutNumber(const QString& listed) {
    static const QRegularExpression numbered(QStringLiteral("^(.+) \\(([0-9]+)\\)$"));
    const QRegularExpressionMatch m = numbered.match(listed);
    return m.hasMatch() && m.captured(2).toInt() >= 2 ? m.captured(1) : listed;
}
} // namespace

DeviceSetting DeviceSetting::parse(const QString& setting) {
    const QString s = setting.trimmed();
    const qsizetype open = s.lastIndexOf(QStringLiteral(" <"));
    if (s.endsWith('>') && open > 0)
        return {s.left(open).trimmed(), s.mid(open + 2, s.size() - open - 3).trimmed()};
    return {s, {}};
}

OutputDevices::OutputDevices(const QStringList& listed, const std::optional<ServerSinks>& server,
                             const QString& defaultListed)
    : defaultListed(defaultListed) {
    std::set<QString> described, unsure;
    if (server)
        for (const ServerSink& sink : server->sinks)
            described.insert(sink.description);
    for (const QString& name : listed) {
        const QString bare = withoutNumber(name);
        OutputDevice device{name, bare, {}};
        if (server) {
            const bool asIs = described.count(name) > 0;
            const bool numbered = bare != name && described.count(bare) > 0;
            // A server's name that itself ends in "(2)" could be SDL's number: taken as one.
            if (asIs && numbered) unsure.insert(bare);
            if (!numbered) device.shown = name;
            if (!asIs && !numbered) unsure.insert(device.shown);
        }
        devices.push_back(device);
    }
    if (!server) return;
    defaultId = server->defaultSink;
    std::set<QString> shownNames;
    for (const OutputDevice& d : devices)
        shownNames.insert(d.shown);
    for (const QString& shown : shownNames) {
        if (unsure.count(shown)) continue;
        std::vector<OutputDevice*> mine;
        for (OutputDevice& d : devices)
            if (d.shown == shown) mine.push_back(&d);
        std::vector<const ServerSink*> theirs;
        for (const ServerSink& sink : server->sinks)
            if (sink.description == shown) theirs.push_back(&sink);
        if (mine.size() != theirs.size()) continue;
        for (size_t i = 0; i < mine.size(); ++i)
            mine[i]->id = theirs[i]->name;
    }
}

QString OutputDevices::setting(size_t i) const {
    const OutputDevice& d = devices.at(i);
    int sharing = 0;
    for (const OutputDevice& other : devices)
        sharing += other.shown == d.shown;
    if (sharing == 1) return d.shown;
    return d.id.isEmpty() ? d.listed : QStringLiteral("%1 <%2>").arg(d.shown, d.id);
}

std::vector<size_t> OutputDevices::candidates(const QString& setting) const {
    const DeviceSetting wanted = DeviceSetting::parse(setting);
    std::vector<size_t> found;
    if (wanted.shown.isEmpty() && wanted.id.isEmpty()) return found;
    if (!wanted.id.isEmpty()) {
        for (size_t i = 0; i < devices.size(); ++i)
            if (devices[i].id == wanted.id) return {i};
        // Not told apart by the server: any of its shown name may be the one.
        for (size_t i = 0; i < devices.size(); ++i)
            if (devices[i].shown == wanted.shown && devices[i].id.isEmpty()) found.push_back(i);
        return found;
    }
    QString shown = withoutNumber(wanted.shown);
    for (const OutputDevice& d : devices)
        if (d.listed == wanted.shown || d.shown == wanted.shown) {
            shown = d.shown;
            break;
        }
    for (size_t i = 0; i < devices.size(); ++i)
        if (devices[i].shown == shown) found.push_back(i);
    return found;
}

std::vector<size_t> OutputDevices::defaultCandidates() const {
    if (!defaultId.isEmpty())
        for (size_t i = 0; i < devices.size(); ++i)
            if (devices[i].id == defaultId) return {i};
    return candidates(defaultListed);
}

OutputDevices::Opening OutputDevices::opening(const QString& setting, bool strict) const {
    const DeviceSetting wanted = DeviceSetting::parse(setting);
    if (!strict && wanted.id.isEmpty())
        for (const OutputDevice& d : devices)
            if (d.listed == setting) return {setting, {}};
    const std::vector<size_t> found = candidates(setting);
    // The one device of its shown name left may be the other card: strictly, only the server's
    // word counts.
    if (strict && !wanted.id.isEmpty() && found.size() == 1 && devices[found.front()].id.isEmpty())
        return {{},
                QString::fromUtf8("lässt sich nicht sicher finden: der Soundserver nennt "
                                  "seine Geräte nicht")};
    if (found.size() == 1) return {devices[found.front()].listed, {}};
    if (found.empty()) return {{}, QString::fromUtf8("ist nicht vorhanden")};
    return {{}, QString::fromUtf8("ist nicht eindeutig: %1 Geräte heißen so").arg(found.size())};
}
