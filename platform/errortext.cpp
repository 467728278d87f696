// German causes for errno values; the system's own strerror would speak the locale's language,
// which is English on most event laptops.
#include "platform/errortext.h"

#include <cerrno>

QString errorText(int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return QString::fromUtf8("der Datenträger ist voll");
    case EACCES:
    case EPERM:
        return QString::fromUtf8("Zugriff verweigert");
    case EROFS:
        return QString::fromUtf8("der Datenträger ist schreibgeschützt");
    case ENOENT:
        return QString::fromUtf8("die Datei oder ihr Ordner fehlt");
    case ENOTDIR:
        return QString::fromUtf8("ein Teil des Pfades ist kein Ordner");
    case EISDIR:
        return QString::fromUtf8("das ist ein Ordner");
    case ENAMETOOLONG:
        return QString::fromUtf8("der Name ist zu lang");
    case ELOOP:
        return QString::fromUtf8("zu viele verkettete Verknüpfungen im Pfad");
    case EIO:
        return QString::fromUtf8("Ein-/Ausgabefehler des Datenträgers");
    case ENXIO:
    case ENODEV:
        return QString::fromUtf8("das Gerät ist nicht mehr da");
    case ESTALE:
    case ENOTCONN:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENETDOWN:
    case ENETUNREACH:
    case ETIMEDOUT:
        return QString::fromUtf8("die Netzwerkfreigabe antwortet nicht");
    case EBUSY:
    case ETXTBSY:
        return QString::fromUtf8("die Datei oder das Gerät ist belegt");
    case EEXIST:
        return QString::fromUtf8("die Datei gibt es schon");
    case EFBIG:
        return QString::fromUtf8("die Datei ist zu groß");
    case EMFILE:
    case ENFILE:
        return QString::fromUtf8("zu viele offene Dateien");
    case ENOMEM:
        return QString::fromUtf8("nicht genug Arbeitsspeicher");
    case EXDEV:
        return QString::fromUtf8("Quelle und Ziel liegen auf verschiedenen Datenträgern");
    case EAGAIN:
        return QString::fromUtf8("die Datei ist gerade nicht verfügbar");
    case EINTR:
        return QString::fromUtf8("der Vorgang wurde unterbrochen");
    case EINVAL:
    case EOPNOTSUPP:
        return QString::fromUtf8("der Vorgang ist hier nicht möglich");
    case EMLINK:
        return QString::fromUtf8("der Ordner hat zu viele Einträge");
    case ENOTEMPTY:
        return QString::fromUtf8("der Ordner ist nicht leer");
    case EBADF:
        return QString::fromUtf8("die Datei ist nicht geöffnet");
    case EADDRINUSE:
        return QString::fromUtf8("die Adresse ist schon belegt");
    case 0:
        return QString::fromUtf8("unbekannter Fehler");
    default:
        return QString::fromUtf8("Fehler %1 des Betriebssystems").arg(error);
    }
}
