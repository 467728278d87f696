// After an unclean end: the banner on the continuous side that offers to continue the song
// that was playing, its button "Weiter" and the list's key doing the same, the lost play-log
// rows; and the journal's wiring to the window's lists.
#pragma once

#include "resume/offer.h"

#include <QObject>

#include <optional>

class TfrmMusik;
class QFrame;
class QLabel;
class QPushButton;

class ResumeBanner : public QObject {
    Q_OBJECT
public:
    // Reads what the last run left (through frm.showJournal) and shows the offer, if any.
    explicit ResumeBanner(TfrmMusik& frm);

    bool isOffered() const { return offer.has_value(); }
    const std::optional<ResumeOffer>& offered() const { return offer; }
    // The banner's text, as the operator reads it.
    static QString text(const ResumeOffer& offer);

public slots:
    // "Weiter": the offered song from the offered place, at the journalled volume.
    void carryOn();
    // The banner goes; nothing more is offered.
    void dismiss();

private:
    void show(const ResumeOffer& offer);

    TfrmMusik& frm;
    std::optional<ResumeOffer> offer;
    QFrame* banner = nullptr;
};
