// The main window's construction, event bindings, activation and close.
#include "app/musik.h"

#include "mixing/ducking.h"
#include "mixing/loudness.h"
#include "platform/application.h"
#include "platform/mediaplayer.h"

#include <QCloseEvent>
#include <QFileInfo>

TfrmMusik::TfrmMusik(QWidget* parent) : QWidget(parent) {
    buildDesign();
    bindEvents();
    readSettings();
    restoreLists();
    AutoWeiter = false;
    for (QWidget* w : findChildren<QWidget*>())
        if (!w->toolTip().isEmpty()) w->setToolTipDuration(4500);
    SaveDialog1->setInitialDir(Application::programFolder());
    OpenDialog1->setInitialDir(Application::programFolder());
    new Ducking(*this);
    new LoudnessMatching(*this);
}

TfrmMusik::~TfrmMusik() {
    // Closing the devices here ends whatever still sounds; the copies stay on disk.
    MediaPlayer1->Close();
    MediaPlayer2->Close();
}

void TfrmMusik::bindEvents() {
    auto click = [this](QPushButton* b, void (TfrmMusik::*handler)(QObject*)) {
        connect(b, &QPushButton::clicked, this, [this, b, handler] { (this->*handler)(b); });
    };
    click(btnAuswahlEroeffnung, &TfrmMusik::btnAuswahlEroeffnungClick);
    click(btnAuswahlEinritt, &TfrmMusik::btnAuswahlEinrittClick);
    click(btnAuswahlSieger, &TfrmMusik::btnAuswahlSiegerClick);
    click(btnAuswahlEhrenrunde, &TfrmMusik::btnAuswahlEhrenrundeClick);
    click(btnPlayEroeffnung, &TfrmMusik::btnPlayEroeffnungClick);
    click(btnPlayEinritt, &TfrmMusik::btnPlayEinrittClick);
    click(btnPlaySieger, &TfrmMusik::btnPlaySiegerClick);
    click(btnPlayEhrenrunde, &TfrmMusik::btnPlayEhrenrundeClick);
    for (QPushButton* b : {btnStopEroeffnung, btnStopEinritt, btnStopSiegerf, btnStopEhrenrunde})
        click(b, &TfrmMusik::btnStopEroeffnungClick);
    click(btnMediaPlayer2Start, &TfrmMusik::btnMediaPlayer2StartClick);
    click(btnMediaPlayer2PausenMusikStart, &TfrmMusik::btnMediaPlayer2PausenMusikStartClick);
    for (QPushButton* b : {btnMediaplayer2Stop, btnMediaPlayer2PausenMusikStop})
        click(b, &TfrmMusik::btnMediaplayer2StopClick);

    auto dblClick = [this](Edit* e, void (TfrmMusik::*handler)(QObject*)) {
        connect(e, &Edit::doubleClicked, this, [this, e, handler] { (this->*handler)(e); });
    };
    dblClick(edtEroeffnung, &TfrmMusik::edtEroeffnungDblClick);
    dblClick(edtEinritt, &TfrmMusik::edtEinrittDblClick);
    dblClick(edtSieferfanfare, &TfrmMusik::edtSieferfanfareDblClick);
    dblClick(edtEhrenrunde, &TfrmMusik::edtEhrenrundeDblClick);

    connect(MediaPlayer1, &MediaPlayer::OnNotify, this, &TfrmMusik::MediaPlayer1Notify);
    connect(MediaPlayer2, &MediaPlayer::OnNotify, this, &TfrmMusik::MediaPlayer2Notify);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(Timer1); });
    connect(Timer2, &QTimer::timeout, this, [this] { Timer2Timer(Timer2); });
    connect(TrackBarPlayer1, &QSlider::valueChanged, this,
            [this] { TrackBarPlayer1Change(TrackBarPlayer1); });
    connect(TrackBarPlayer2, &QSlider::valueChanged, this,
            [this] { TrackBarPlayer2Change(TrackBarPlayer2); });

    auto menu = [this](QAction* a, void (TfrmMusik::*handler)(QObject*)) {
        connect(a, &QAction::triggered, this, [this, a, handler] { (this->*handler)(a); });
    };
    menu(PlayListerstellen1, &TfrmMusik::PlayListerstellen1Click);
    menu(andiePlayListanfgen1, &TfrmMusik::andiePlayListanfgen1Click);
    menu(SongausPlayListelschen1, &TfrmMusik::SongausPlayListelschen1Click);
    menu(mischen, &TfrmMusik::mischenClick);
    menu(Listspeichernunter1, &TfrmMusik::Listspeichernunter1Click);
    menu(Listeladen1, &TfrmMusik::Listeladen1Click);
    menu(PausenMusikladen1, &TfrmMusik::PausenMusikladen1Click);
    menu(anPlayList2anfgen, &TfrmMusik::anPlayList2anfgenClick);
    menu(SongausPlayListloeschen1, &TfrmMusik::SongausPlayListloeschen1Click);
    menu(Playlistmischen1, &TfrmMusik::Playlistmischen1Click);
    menu(Listespeichernunter1, &TfrmMusik::Listespeichernunter1Click);
    menu(Listeladen2, &TfrmMusik::Listeladen2Click);

    connect(ListBox1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupHintergrundMusik->popup(ListBox1->mapToGlobal(p)); });
    connect(ListBox2, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenuPausenMusik->popup(ListBox2->mapToGlobal(p)); });
    connect(ListBox1, &ListBox::doubleClicked, this, [this] { ListBox1DblClick(ListBox1); });
    connect(ListBox2, &ListBox::doubleClicked, this, [this] { ListBox2DblClick(ListBox2); });
    connect(ListBox1, &ListBox::dragStarted, this, [this] { ListBox1StartDrag(ListBox1); });
    connect(ListBox2, &ListBox::dragStarted, this, [this] { ListBox2StartDrag(ListBox2); });
    connect(ListBox1, &ListBox::dragOver, this,
            [this](QObject* s, const QPoint& p, bool& a) { ListBox1DragOver(ListBox1, s, p, a); });
    connect(ListBox2, &ListBox::dragOver, this,
            [this](QObject* s, const QPoint& p, bool& a) { ListBox2DragOver(ListBox2, s, p, a); });
    connect(ListBox1, &ListBox::dragDrop, this,
            [this](QObject* s, const QPoint& p) { ListBox1DragDrop(ListBox1, s, p); });
    connect(ListBox2, &ListBox::dragDrop, this,
            [this](QObject* s, const QPoint& p) { ListBox2DragDrop(ListBox2, s, p); });
}

namespace {
QString folderOf(const QString& path) {
    return path.left(path.lastIndexOf('/') + 1);
}
QString namePartOf(const QString& path) {
    return path.mid(path.lastIndexOf('/') + 1);
}
} // namespace

void TfrmMusik::FormActivate(QObject*) {
    openDialogEroeffnung->setInitialDir(folderOf(EroeffnungFileName));
    openDialogsieger->setInitialDir(folderOf(SiegerFileName));
    OpenDialogEinritt->setInitialDir(folderOf(EinrittFileName));
    OpenDialogEhrenrunde->setInitialDir(folderOf(EhrenrundeFileName));
    edtEroeffnung->setText(namePartOf(EroeffnungFileName));
    edtEinritt->setText(namePartOf(EinrittFileName));
    edtSieferfanfare->setText(namePartOf(SiegerFileName));
    edtEhrenrunde->setText(namePartOf(EhrenrundeFileName));
}

void TfrmMusik::FormClose(QObject*) {
    EinstellungenSpeichern();
}

void TfrmMusik::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate(this);
}

void TfrmMusik::closeEvent(QCloseEvent* event) {
    // A failed save is shown, and the window closes all the same.
    try {
        FormClose(this);
    } catch (const std::exception& e) {
        Application::ShowException(e);
    }
    event->accept();
}
