// Judging each datagram and handing its request to the command layer or the feedback.
#include "osc/oscinbox.h"

Q_LOGGING_CATEGORY(lcOsc, "hufklang.osc")

OscInbox::OscInbox(Handlers h) : handlers(std::move(h)) {}

void OscInbox::setSenders(bool fromNetwork, const AllowedSenders& senders) {
    network = fromNetwork;
    allowed = senders;
}

void OscInbox::drop(const QString& why, const QHostAddress& sender, quint16 port) {
    log.tell(QString::fromUtf8("OSC von %1 verworfen: %2").arg(senderText(sender, port), why));
}

void OscInbox::take(const QByteArray& datagram, const QHostAddress& sender, quint16 port,
                    qint64 waitedMs) {
    // A surface on this computer stays in when a tablet is added to the network's list.
    const bool senderMay = plainAddress(sender).isLoopback() || (network && allowed.allows(sender));
    if (!senderMay) {
        drop(QString::fromUtf8("Absender nicht erlaubt (OSCErlaubt)"), sender, port);
        return;
    }
    const OscParse parse = parseOscDatagram(datagram);
    if (!parse.request) {
        drop(parse.refusal, sender, port);
        return;
    }
    const OscRequest& request = *parse.request;
    if (request.kind == OscRequest::Kind::Release) return;
    if (waitedMs > maxWaitMs) {
        drop(QString::fromUtf8("wartete %1 ms, zu spät, nicht ausgeführt").arg(waitedMs), sender,
             port);
        return;
    }
    switch (request.kind) {
    case OscRequest::Kind::Command:
        if (!commands.take(plainAddress(sender))) {
            drop(CommandRate::refusal(), sender, port);
            break;
        }
        handlers.run(request.command);
        break;
    case OscRequest::Kind::Volume:
        handlers.setVolume(request.player, request.fraction);
        break;
    case OscRequest::Kind::Subscribe:
        if (!subscribes.take(plainAddress(sender))) {
            drop(QString::fromUtf8("abonnieren öfter als %1-mal auf einmal oder %2-mal je Sekunde")
                     .arg(subscribeBurst)
                     .arg(subscribesPerSecond),
                 sender, port);
            break;
        }
        handlers.subscribe(plainAddress(sender), request.port ? quint16(request.port) : port);
        break;
    case OscRequest::Kind::Release:
        break;
    }
}
