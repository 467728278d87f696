// Reading requests with liblo's parser and writing the view with its serialiser. Our own code
// only looks at what liblo has checked: the address and the typed arguments.
#include "osc/oscmessages.h"

#include "commands/showview.h"
#include "vocabulary/timetext.h"

#include <lo/lo.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {
struct Address {
    const char* path;
    OscRequest::Kind kind;
    Command command;
    VolumeOf player;
};

using K = OscRequest::Kind;
constexpr std::array<Address, 12> addresses = {{
    {"/hufklang/einzeltitel/1/start", K::Command, Command::StartEroeffnung, {}},
    {"/hufklang/einzeltitel/2/start", K::Command, Command::StartEinritt, {}},
    {"/hufklang/einzeltitel/3/start", K::Command, Command::StartSieger, {}},
    {"/hufklang/einzeltitel/4/start", K::Command, Command::StartEhrenrunde, {}},
    {"/hufklang/einzeltitel/stop", K::Command, Command::StopSingles, {}},
    {"/hufklang/musik/hintergrund/start", K::Command, Command::StartHintergrund, {}},
    {"/hufklang/musik/pausen/start", K::Command, Command::StartPausen, {}},
    {"/hufklang/musik/stop", K::Command, Command::StopMusic, {}},
    {"/hufklang/stop", K::Command, Command::StopAll, {}},
    {"/hufklang/einzeltitel/volumen", K::Volume, {}, VolumeOf::Singles},
    {"/hufklang/musik/volumen", K::Volume, {}, VolumeOf::Music},
    {"/hufklang/abonnieren", K::Subscribe, {}, {}},
}};

struct MessageFree {
    void operator()(lo_message m) const { lo_message_free(m); }
};
using Message = std::unique_ptr<std::remove_pointer_t<lo_message>, MessageFree>;

QString liblosReason(int code) {
    switch (code) {
    case LO_ESIZE:
        return QString::fromUtf8("Länge stimmt nicht");
    case LO_EINVALIDPATH:
        return QString::fromUtf8("ungültige Adresse");
    case LO_EINVALIDTYPE:
    case LO_EBADTYPE:
        return QString::fromUtf8("ungültige Typangabe");
    case LO_EINVALIDARG:
        return QString::fromUtf8("ungültiges Argument");
    case LO_ETERM:
        return QString::fromUtf8("Zeichenkette ohne Ende");
    case LO_EPAD:
        return QString::fromUtf8("falsch aufgefüllt");
    default:
        return QString::fromUtf8("Fehler %1").arg(code);
    }
}

// Readable in one log line whatever bytes the sender put there.
QString shown(const QByteArray& bytes) {
    QString text;
    for (char c : bytes.left(80))
        text += (uchar(c) >= 0x20 && uchar(c) < 0x7f)
                    ? QChar(c)
                    : QString("\\x%1").arg(uchar(c), 2, 16, QChar('0'));
    return bytes.size() > 80 ? text + "..." : text;
}

// The one numeric argument of `m`, if it has exactly one.
std::optional<double> onlyNumber(lo_message m) {
    if (lo_message_get_argc(m) != 1) return std::nullopt;
    const lo_arg* a = lo_message_get_argv(m)[0];
    switch (lo_message_get_types(m)[0]) {
    case LO_INT32:
        return double(a->i);
    case LO_INT64:
        return double(a->h);
    case LO_FLOAT:
        return double(a->f);
    case LO_DOUBLE:
        return a->d;
    case LO_TRUE:
        return 1.0;
    case LO_FALSE:
        return 0.0;
    default:
        return std::nullopt;
    }
}

OscParse refused(const QString& why) {
    return {std::nullopt, why};
}
} // namespace

OscParse parseOscDatagram(const QByteArray& datagram) {
    if (datagram.size() > oscMaxBytes)
        return refused(QString::fromUtf8("zu groß (mehr als %1 Bytes)").arg(oscMaxBytes));
    if (datagram.startsWith("#bundle"))
        return refused(QString::fromUtf8("ein Bündel; nur einzelne Nachrichten werden angenommen"));
    QByteArray copy(datagram); // liblo takes a non-const buffer
    int result = 0;
    const Message m(lo_message_deserialise(copy.data(), size_t(copy.size()), &result));
    if (!m)
        return refused(QString::fromUtf8("keine gültige OSC-Nachricht (%1): %2")
                           .arg(liblosReason(result), shown(datagram)));
    const QByteArray path(lo_get_path(copy.data(), copy.size()));
    const QByteArray types(lo_message_get_types(m.get()));
    const auto known = std::find_if(addresses.begin(), addresses.end(),
                                    [&](const Address& a) { return path == a.path; });
    if (known == addresses.end())
        return refused(QString::fromUtf8("unbekannte Adresse %1").arg(shown(path)));
    const QString wrongArguments =
        QString::fromUtf8("%1 mit falschen Argumenten (,%2)").arg(known->path, shown(types));

    OscRequest request;
    request.kind = known->kind;
    request.command = known->command;
    request.player = known->player;
    switch (known->kind) {
    case K::Command: {
        if (types.isEmpty()) return {request, {}};
        const std::optional<double> pressed = onlyNumber(m.get());
        if (!pressed || std::isnan(*pressed)) return refused(wrongArguments);
        if (*pressed == 0) request.kind = K::Release;
        return {request, {}};
    }
    case K::Volume: {
        const std::optional<double> value =
            types == "T" || types == "F" ? std::nullopt : onlyNumber(m.get());
        if (!value) return refused(wrongArguments);
        if (!(*value >= 0 && *value <= 1))
            return refused(QString::fromUtf8("%1: %2 liegt nicht zwischen 0 und 1")
                               .arg(known->path)
                               .arg(*value));
        request.fraction = *value;
        return {request, {}};
    }
    case K::Subscribe:
        if (types.isEmpty()) return {request, {}};
        if (types != "i") return refused(wrongArguments);
        request.port = lo_message_get_argv(m.get())[0]->i;
        if (request.port < 1 || request.port > 65535)
            return refused(QString::fromUtf8("%1: Port %2 liegt nicht zwischen 1 und 65535")
                               .arg(known->path)
                               .arg(request.port));
        return {request, {}};
    case K::Release:
        break;
    }
    return refused(wrongArguments);
}

QString minutesSeconds(int ms) {
    if (ms <= 0) return {};
    return clockText((ms + 999) / 1000);
}

namespace {
QByteArray serialised(const QByteArray& path, const std::function<void(lo_message)>& add) {
    const Message m(lo_message_new());
    add(m.get());
    size_t size = 0;
    void* bytes = lo_message_serialise(m.get(), path.constData(), nullptr, &size);
    QByteArray out(static_cast<const char*>(bytes), qsizetype(size));
    std::free(bytes);
    return out;
}

QByteArray text(const QByteArray& path, const QString& value) {
    // A title as long as a paragraph would only be cut off on the surface's label.
    const QByteArray utf8 = value.left(200).toUtf8();
    return serialised(path, [&](lo_message m) { lo_message_add_string(m, utf8.constData()); });
}

QByteArray number(const QByteArray& path, int value) {
    return serialised(path, [&](lo_message m) { lo_message_add_int32(m, value); });
}

QByteArray fraction(const QByteArray& path, int sliderValue) {
    return serialised(path,
                      [&](lo_message m) { lo_message_add_float(m, float(sliderValue) / 1000); });
}
} // namespace

std::vector<QByteArray> oscFeedback(const ShowState& state) {
    std::vector<QByteArray> out;
    for (size_t i = 0; i < state.singles.size(); ++i) {
        const SlotState& slot = state.singles[i];
        const QByteArray prefix = "/hufklang/einzeltitel/" + QByteArray::number(int(i) + 1);
        out.push_back(number(prefix + "/spielt", slot.sounding ? 1 : 0));
        out.push_back(
            text(prefix + "/rest", slot.sounding ? minutesSeconds(slot.remainingMs) : QString()));
    }
    const MusicState& music = state.music;
    const bool plays = music.list >= 0;
    out.push_back(text("/hufklang/musik/liste", music.list == 0   ? "hintergrund"
                                                : music.list == 1 ? "pausen"
                                                                  : ""));
    out.push_back(text("/hufklang/musik/titel", plays ? music.title : QString()));
    out.push_back(text("/hufklang/musik/rest", plays ? minutesSeconds(music.remainingMs) : ""));
    out.push_back(text("/hufklang/musik/naechster",
                       !plays || music.next.isEmpty() ? QString()
                       : music.startsAgain ? music.next + QString::fromUtf8(" (von vorn)")
                                           : music.next));
    out.push_back(fraction("/hufklang/einzeltitel/volumen", state.volumeSingles));
    out.push_back(fraction("/hufklang/musik/volumen", state.volumeMusic));
    return out;
}
