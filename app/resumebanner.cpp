// The offer after a crash, shown in the free space beside the Stop button of the list that
// played (where "Als Nächstes" stands while a list plays), so that no control moves.
#include "app/resumebanner.h"

#include "app/families.h"
#include "audio/mediaplayer.h"
#include "commands/commands.h"
#include "platform/designscale.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/notice.h"
#include "playlog/playlog.h"
#include "resume/lostplays.h"
#include "resume/showjournal.h"

#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>

namespace {
QString nameOf(const QString& song) {
    return QFileInfo(song).completeBaseName();
}

Command startOf(int list) {
    return list == 0 ? Command::StartHintergrund : Command::StartPausen;
}

QString question(const QString& name, int positionMs) {
    return QString::fromUtf8("Nach einem Absturz: weiter mit »%1« bei %2?")
        .arg(name, minutesText(positionMs));
}

QString warning(const QString& name) {
    return QString::fromUtf8("(»%1« stürzte gleich wieder ab)").arg(name);
}

// Breaks between words; empty when a word alone is wider than `width` or more than `most`
// lines are needed.
QStringList wrapped(const QString& sentence, const QFontMetrics& fm, int width, int most) {
    QStringList lines;
    for (const QString& word : sentence.split(' ')) {
        const QString longer = lines.isEmpty() ? QString() : lines.last() + ' ' + word;
        if (!lines.isEmpty() && fm.horizontalAdvance(longer) <= width)
            lines.last() = longer;
        else if (fm.horizontalAdvance(word) <= width && lines.size() < most)
            lines << word;
        else
            return {};
    }
    return lines;
}

// Two lines hold the offer; each song's name gives up its middle, as far as needed, so that
// the question and the warning are read whole.
constexpr int bannerLines = 2;

QString fitted(const ResumeOffer& o, const QFontMetrics& fm, int width) {
    auto sentence = [&](int nameWidth) {
        auto name = [&](const QString& song) {
            return fm.elidedText(nameOf(song), Qt::ElideMiddle, nameWidth);
        };
        QString s = question(name(o.song), o.positionMs);
        if (!o.suspect.isEmpty()) s += ' ' + warning(name(o.suspect));
        return s;
    };
    const int whole =
        std::max(fm.horizontalAdvance(nameOf(o.song)), fm.horizontalAdvance(nameOf(o.suspect)));
    QStringList lines = wrapped(sentence(whole), fm, width, bannerLines);
    if (!lines.isEmpty()) return lines.join('\n');
    // The widest names that still fit.
    int fits = 0;
    int fails = whole;
    while (fails - fits > 1) {
        const int mid = (fits + fails) / 2;
        (wrapped(sentence(mid), fm, width, bannerLines).isEmpty() ? fails : fits) = mid;
    }
    lines = wrapped(sentence(fits), fm, width, bannerLines);
    // Too narrow even for names cut to "…" (never at the design's width): one line, cut.
    return lines.isEmpty() ? sentence(fits) : lines.join('\n');
}

// The offer fitted again whenever its width or type changes with the window.
class OfferLabel : public QLabel {
public:
    OfferLabel(const ResumeOffer& o, QWidget* parent) : QLabel(parent), offer(o) {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // A song named like markup is shown as it is named.
        setTextFormat(Qt::PlainText);
        setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        fit();
    }
    void changeEvent(QEvent* event) override {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::FontChange) fit();
    }

private:
    void fit() {
        const QString shown = fitted(offer, fontMetrics(), contentsRect().width());
        if (shown != text()) setText(shown);
    }
    const ResumeOffer offer;
};
} // namespace

QString ResumeBanner::text(const ResumeOffer& o) {
    QString line = question(nameOf(o.song), o.positionMs);
    if (!o.suspect.isEmpty()) line += ' ' + warning(nameOf(o.suspect));
    return line;
}

ResumeBanner::ResumeBanner(TfrmMusik& window) : QObject(&window), frm(window) {
    setObjectName(QStringLiteral("resumeBanner"));
    // Any start of the music is the operator's choice over the offer.
    connect(frm.MediaPlayer2, &MediaPlayer::playStarted, this, &ResumeBanner::dismiss);
    frm.commands->takeOver = [this](Command command) {
        if (!offer || command != startOf(offer->list)) return false;
        carryOn();
        return true;
    };

    const std::optional<JournalEntry>& last = frm.showJournal->uncleanEnd();
    if (!last) return;
    logLostPlays(*last, *frm.playLog);
    QString why = QString::fromUtf8("keine Liste spielte");
    std::optional<ResumeOffer> found;
    if (last->list >= 0) {
        const ListRow& row = listRows[last->list];
        const QString listFile = frm.*row.pathField;
        found =
            offerAfter(*last, listFile, isRegularFile(listFile), row.list.in(frm)->entries(), why);
    }
    if (!found) {
        qCWarning(lcPlayer).noquote() << "Nach dem Absturz ist nichts fortzusetzen:" << why;
        return;
    }
    if (!found->suspect.isEmpty())
        qCWarning(lcPlayer).noquote()
            << "Absturz kurz nach »Weiter«, Verdacht auf die Datei" << found->suspect
            << "- angeboten wird der Song danach:" << found->song;
    show(*found);
}

void ResumeBanner::show(const ResumeOffer& o) {
    offer = o;
    const ListRow& row = listRows[o.list];
    row.list.in(frm)->selectIndex(o.index);
    // Where the next-song line stands while the list plays; nothing plays now.
    QLabel* next = row.next.in(frm);
    banner = new QFrame(row.panel.in(frm));
    banner->setObjectName(QStringLiteral("pnlNachAbsturz"));
    banner->setGeometry(DesignScale::designGeometry(next));
    banner->setAutoFillBackground(true);
    QPalette pal = banner->palette();
    pal.setColor(QPalette::Window, QColor(0xFF, 0xE0, 0x80));
    pal.setColor(QPalette::WindowText, Qt::black);
    banner->setPalette(pal);
    auto* layout = new QHBoxLayout(banner);
    layout->setContentsMargins(4, 0, 0, 0);
    auto* label = new OfferLabel(o, banner);
    label->setObjectName(QStringLiteral("lblNachAbsturz"));
    const QString line = text(o);
    label->setToolTip(line);
    auto* weiter = new QPushButton(QStringLiteral("Weiter"), banner);
    weiter->setObjectName(QStringLiteral("btnWeiter"));
    weiter->setToolTip(QString::fromUtf8("setzt den Song fort (auch mit der Taste der Liste)"));
    layout->addWidget(label, 1);
    layout->addWidget(weiter);
    label->setAccessibleName(line);
    connect(weiter, &QPushButton::clicked, this, &ResumeBanner::carryOn);
    banner->show();
    qCWarning(lcPlayer).noquote() << "Angebot nach Absturz:" << line << "-" << o.song;
}

void ResumeBanner::dismiss() {
    offer.reset();
    if (banner) banner->deleteLater();
    banner = nullptr;
}

void ResumeBanner::carryOn() {
    if (!offer) return;
    const ResumeOffer o = *offer;
    dismiss();
    const ListRow& row = listRows[o.list];
    ListBox* list = row.list.in(frm);
    if (o.index >= list->count() || list->entry(o.index) != o.song) {
        Notice::tell(QStringLiteral("Weiter"),
                     QString::fromUtf8("»%1« steht nicht mehr an seinem Platz in der Liste")
                         .arg(nameOf(o.song)),
                     &frm);
        return;
    }
    list->selectIndex(o.index);
    frm.TrackBarPlayer2->setValue(o.volumeMusic);
    frm.showJournal->resumed(o.song);
    qCWarning(lcPlayer).noquote() << "Weiter nach Absturz:" << o.song << "ab"
                                  << minutesText(o.positionMs);
    // Taken by the start's Play; a start that fails leaves nothing for a later one.
    struct Unset {
        MediaPlayer* player;
        ~Unset() { player->setStartAt(0); }
    } unset{frm.MediaPlayer2};
    frm.MediaPlayer2->setStartAt(o.positionMs);
    (frm.*row.start)(&frm);
}
