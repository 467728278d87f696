// The question before the window closes while music sounds, so that a slip of Alt+F4 does not
// end the show. Only the operator's own close asks: a signal, the session's end and the
// program's own close never wait for an answer.
#pragma once

#include <QObject>

class QCloseEvent;
class TfrmMusik;
struct PlayInfo;

class CloseQuestion : public QObject {
    Q_OBJECT
public:
    explicit CloseQuestion(TfrmMusik& frm);

    // False when the operator answered "Nein": the window stays open.
    bool mayClose(const QCloseEvent& event);

public slots:
    // The session ends (log-out, shut-down): no close asks from now on.
    void sessionEnds();

private:
    bool sounds() const;

    TfrmMusik& frm;
    int playing[2] = {0, 0}; // plays of each player that started and have not ended
    bool sessionEnding = false;
};
