// The main window "Hufklang": its controls, its shared state and every event handler. The
// handlers are defined in the folder of their subsystem.
#pragma once

#include "platform/controls.h"
#include "vocabulary/options.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QWidget>
#include <functional>

class MediaPlayer;
class PlayLog;
class Desk;
class NextCopy;
class CloseQuestion;
class Commands;
class ShowView;
class ListTexts;
class ShowJournal;
class ResumeBanner;
class Prelisten;
class DesignScale;

class TfrmMusik : public QWidget {
    Q_OBJECT
public:
    // Makes MediaPlayer1 and MediaPlayer2, each a child of the window; tests give players on a
    // clock of their own, so that the window runs without a device and without waiting.
    using PlayerFactory = std::function<MediaPlayer*(QObject* parent)>;
    static MediaPlayer* devicePlayer(QObject* parent);

    explicit TfrmMusik(QWidget* parent = nullptr, PlayerFactory makePlayer = devicePlayer);
    ~TfrmMusik() override;

    // The window's size in its design; a larger window shows the design scaled to fit.
    static constexpr QSize designSize{945, 702};

    // Fields of the window.
    QString EroeffnungFileName;
    QString EinrittFileName;
    QString SiegerFileName;
    QString EhrenrundeFileName;
    QString HintergrundFileName;
    QString PausenFileName;
    int SongIndex = 0;
    int DragIndex = 0;
    bool AutoWeiter = false;
    // The list that the continuous player plays or played last; null until the first start.
    ListBox* AktiveListe = nullptr;

    // Group "Einzeltitel".
    QGroupBox* GroupBox1;
    Panel* Panel1;
    Panel* Panel2;
    Panel* Panel3;
    Panel* Panel4;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    Edit* edtEroeffnung;
    Edit* edtEinritt;
    Edit* edtSieferfanfare;
    Edit* edtEhrenrunde;
    QPushButton* btnAuswahlEroeffnung;
    QPushButton* btnAuswahlEinritt;
    QPushButton* btnAuswahlSieger;
    QPushButton* btnAuswahlEhrenrunde;
    QPushButton* btnPlayEroeffnung;
    QPushButton* btnPlayEinritt;
    QPushButton* btnPlaySieger;
    QPushButton* btnPlayEhrenrunde;
    QPushButton* btnStopEroeffnung;
    QPushButton* btnStopEinritt;
    QPushButton* btnStopSiegerf;
    QPushButton* btnStopEhrenrunde;
    Panel* Panel10;
    Panel* Panel11;
    Panel* Panel12;
    Panel* Panel13;
    ProgressBar* ProgressBar3;
    ProgressBar* ProgressBar4;
    ProgressBar* ProgressBar5;
    ProgressBar* ProgressBar6;
    QLabel* Label11;
    QLabel* Label12;
    QLabel* Label13;
    QLabel* Label14;
    QSlider* TrackBarPlayer1;
    QLabel* Label15;
    QPushButton* btnEinstellungen;
    // Beside "Einstellungen…": how many phones the remote serves, while it is on.
    QLabel* lblFernbedienung;
    FileDialog* openDialogEroeffnung;
    FileDialog* OpenDialogEinritt;
    FileDialog* openDialogsieger;
    FileDialog* OpenDialogEhrenrunde;

    // Group "Dauerbeschallung".
    QGroupBox* GroupBox2;
    Panel* Panel7;
    QLabel* Label5;
    ListBox* ListBox1;
    QPushButton* btnMediaPlayer2Start;
    QPushButton* btnMediaplayer2Stop;
    Panel* Panel5;
    ProgressBar* ProgressBar1;
    QLabel* Label8;
    QLabel* Label16;
    Panel* Panel8;
    QLabel* Label6;
    ListBox* ListBox2;
    QPushButton* btnMediaPlayer2PausenMusikStart;
    QPushButton* btnMediaPlayer2PausenMusikStop;
    Panel* Panel6;
    ProgressBar* ProgressBar2;
    QLabel* Label10;
    QLabel* Label17;
    Panel* Panel9;
    QSlider* TrackBarPlayer2;
    QLabel* Label9;
    // Beside each list's Stop button: the song that follows, while the list plays.
    QLabel* lblNaechsterHintergrund;
    QLabel* lblNaechsterPausen;

    QMenu* PopupHintergrundMusik;
    QAction* PlayListerstellen1;
    QAction* andiePlayListanfgen1;
    QAction* SongausPlayListelschen1;
    QAction* mischen;
    QAction* Listspeichernunter1;
    QAction* Listeladen1;
    QMenu* PopupMenuPausenMusik;
    QAction* PausenMusikladen1;
    QAction* anPlayList2anfgen;
    QAction* SongausPlayListloeschen1;
    QAction* Playlistmischen1;
    QAction* Listespeichernunter1;
    QAction* Listeladen2;

    FileDialog* OpenDialogHintergrund;
    FileDialog* OpenDialogPause;
    FileDialog* SaveDialog1;
    FileDialog* OpenDialog1;

    MediaPlayer* MediaPlayer1;
    MediaPlayer* MediaPlayer2;
    QTimer* Timer1;
    QTimer* Timer2;

    // The settings beyond the eight; read at start, changed by the dialog "Einstellungen".
    Options options;
    // Logs what both players played (playlog/).
    PlayLog* playLog;
    // Keys, global keys and the options the players take (desk/).
    Desk* desk = nullptr;
    // Every operator action as a named command, and the view of the show (commands/).
    Commands* commands = nullptr;
    ShowView* showView = nullptr;
    // What the lists show for their entries, paths or songs (playlists/).
    ListTexts* listTexts = nullptr;
    // The journal of the show, and after a crash the offer to continue (resume/, app/).
    ShowJournal* showJournal = nullptr;
    ResumeBanner* resumeBanner = nullptr;
    // Pre-listening on headphones, a player of its own outside the show (prelisten/).
    Prelisten* prelisten = nullptr;
    // The controls and their type grow with the window (platform/).
    DesignScale* designScale = nullptr;

    // Writes all eight settings.
    void EinstellungenSpeichern();
    // Takes new options, writes them to the settings file and tells every listener.
    void setOptions(const Options& changed);
    // The song-count text of a list.
    QString SpielZeit1(int count) const;

signals:
    // The options changed; units above the players (keys, ducking, the play log) follow them.
    void optionsChanged();
    // The show changed in a way the players' notices do not tell: a slot's file was chosen,
    // the continuous player took up a list or stopped.
    void showEdited();

public slots:
    // Window.
    void FormActivate(QObject* sender);
    void FormClose(QObject* sender);
    // Opens the dialog "Einstellungen" (desk/).
    void btnEinstellungenClick(QObject* sender);

    // Single titles.
    void btnAuswahlEroeffnungClick(QObject* sender);
    void btnAuswahlEinrittClick(QObject* sender);
    void btnAuswahlSiegerClick(QObject* sender);
    void btnAuswahlEhrenrundeClick(QObject* sender);
    void btnPlayEroeffnungClick(QObject* sender);
    void btnPlayEinrittClick(QObject* sender);
    void btnPlaySiegerClick(QObject* sender);
    void btnPlayEhrenrundeClick(QObject* sender);
    void btnStopEroeffnungClick(QObject* sender);
    void edtEroeffnungDblClick(QObject* sender);
    void edtEinrittDblClick(QObject* sender);
    void edtSieferfanfareDblClick(QObject* sender);
    void edtEhrenrundeDblClick(QObject* sender);
    void MediaPlayer1Notify(QObject* sender);
    void Timer1Timer(QObject* sender);
    void TrackBarPlayer1Change(QObject* sender);

    // Continuous player.
    void btnMediaPlayer2StartClick(QObject* sender);
    void btnMediaPlayer2PausenMusikStartClick(QObject* sender);
    void btnMediaplayer2StopClick(QObject* sender);
    void ListBox1DblClick(QObject* sender);
    void ListBox2DblClick(QObject* sender);
    void MediaPlayer2Notify(QObject* sender);
    void Timer2Timer(QObject* sender);
    void TrackBarPlayer2Change(QObject* sender);

    // Playlists.
    void PlayListerstellen1Click(QObject* sender);
    void andiePlayListanfgen1Click(QObject* sender);
    void SongausPlayListelschen1Click(QObject* sender);
    void mischenClick(QObject* sender);
    void Listspeichernunter1Click(QObject* sender);
    void Listeladen1Click(QObject* sender);
    void PausenMusikladen1Click(QObject* sender);
    void anPlayList2anfgenClick(QObject* sender);
    void SongausPlayListloeschen1Click(QObject* sender);
    void Playlistmischen1Click(QObject* sender);
    void Listespeichernunter1Click(QObject* sender);
    void Listeladen2Click(QObject* sender);
    void ListBox1StartDrag(QObject* sender);
    void ListBox1DragOver(QObject* sender, QObject* source, const QPoint& pos, bool& accept);
    void ListBox1DragDrop(QObject* sender, QObject* source, const QPoint& pos);
    void ListBox2StartDrag(QObject* sender);
    void ListBox2DragOver(QObject* sender, QObject* source, const QPoint& pos, bool& accept);
    void ListBox2DragDrop(QObject* sender, QObject* source, const QPoint& pos);

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    PlayerFactory makePlayer;
    void buildDesign();
    void bindEvents();
    void readSettings();
    // Restores both lists from the files their path fields name (playlists/).
    void restoreLists();
    // Loudness matching, its gain on the strips and the files it measures (app/).
    void wireLoudness();
    // The phone remote, its keys and the count of its pages (remote/).
    void wireRemote();

    // continuous/
    // Songs that advances passed over and named in a notice since their list last changed:
    // each is named once, not at every round of the list.
    QStringList reportedUnplayable;
    // Plays that failed since the last song that reached its end.
    int failedInARow = 0;
    // The next song's copy, made while the song before plays.
    NextCopy* nextCopy = nullptr;
    // Asks before the operator's close ends the music (app/).
    CloseQuestion* closeQuestion = nullptr;
    friend struct ContinuousAccess;
};
