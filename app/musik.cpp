// The main window's construction, event bindings, activation and close.
#include "app/musik.h"

#include "app/closequestion.h"
#include "app/families.h"
#include "app/followoptions.h"
#include "app/librarypreload.h"
#include "app/resumebanner.h"
#include "app/showlines.h"
#include "app/unitwiring.h"
#include "audio/mediaplayer.h"
#include "commands/commands.h"
#include "commands/showview.h"
#include "continuous/lists.h"
#include "continuous/nextcopy.h"
#include "desk/desk.h"
#include "mixing/ducking.h"
#include "osc/osccontrol.h"
#include "platform/application.h"
#include "platform/designscale.h"
#include "platform/pathbytes.h"
#include "playlists/listtexts.h"
#include "playlog/playlog.h"
#include "remote/remotecontrol.h"
#include "remote/remotekeys.h"
#include "resume/showjournal.h"

#include <QCloseEvent>
#include <QFileInfo>

MediaPlayer* TfrmMusik::devicePlayer(QObject* parent) {
    return new MediaPlayer(parent);
}

TfrmMusik::TfrmMusik(QWidget* parent, PlayerFactory playerFactory)
    : QWidget(parent), makePlayer(std::move(playerFactory)) {
    buildDesign();
    bindEvents();
    readSettings();
    playLog = new PlayLog(Application::programFolder(), MediaPlayer1, MediaPlayer2, this);
    followOptions(*this, playLog,
                  [log = playLog](const Options& o) { log->setEnabled(o.playLog); });
    restoreLists();
    AutoWeiter = false;
    for (QWidget* w : findChildren<QWidget*>())
        if (!w->toolTip().isEmpty()) w->setToolTipDuration(4500);
    SaveDialog1->setInitialDir(Application::programFolder());
    OpenDialog1->setInitialDir(Application::programFolder());
    nextCopy = new NextCopy(Application::programFolder() + "naechster.mp3", this);
    forgetToldWhenListsChange(*this);
    commands = wireCommands(*this);
    listTexts = new ListTexts(*this);
    showView = wireShowView(*this);
    connect(showView, &ShowView::changed, this,
            [this] { showNextAndSounding(*this, showView->current()); });
    desk = new Desk(*this);
    auto* ducking = new Ducking(MediaPlayer1, MediaPlayer2, this);
    followOptions(*this, ducking, [ducking](const Options& o) { ducking->setDepthDb(o.duckDb); });
    wireLoudness();
    auto* osc = new OscControl(*commands, *showView, this);
    followOptions(*this, osc, [osc](const Options& o) { osc->apply(o); });
    wireRemote();
    closeQuestion = new CloseQuestion(*this);
    preloadLibrariesAfterShow(*this);
    showJournal = new ShowJournal(
        Application::programFolder(), MediaPlayer1, MediaPlayer2, showView,
        [this](int list) { return this->*listRows[list].pathField; }, this);
    // Every list edit is journalled; the view of the show hears of it only when the next song
    // changes.
    for (const ListRow& row : listRows) {
        const QAbstractItemModel* model = row.list.in(*this)->model();
        for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
            connect(model, signal, showJournal, &ShowJournal::note);
        connect(model, &QAbstractItemModel::modelReset, showJournal, &ShowJournal::note);
        connect(model, &QAbstractItemModel::rowsMoved, showJournal, &ShowJournal::note);
    }
    resumeBanner = new ResumeBanner(*this);
    prelisten = wirePrelisten(*this);
    // Last, when every control stands where the design puts it.
    designScale = new DesignScale(this, designSize);
    connect(designScale, &DesignScale::rescaled, this,
            [this] { showNextAndSounding(*this, showView->current()); });
}

TfrmMusik::~TfrmMusik() {
    // Whatever way the program ends in order, the journal says so before the music stops.
    showJournal->endCleanly();
    // Closing the devices here ends whatever still sounds; the copies stay on disk.
    MediaPlayer1->Close();
    MediaPlayer2->Close();
}

void TfrmMusik::wireRemote() {
    // The keys are made when the remote is first switched on, and kept in the settings file.
    if (options.remote) {
        Options withKeys = options;
        if (ensureRemoteKeys(withKeys)) {
            try {
                setOptions(withKeys);
            } catch (const std::exception& e) {
                options = withKeys;
                Application::ShowException(e);
            }
        }
    }
    auto* remote = new RemoteControl(*commands, *showView, this);
    auto show = [this, remote] {
        lblFernbedienung->setVisible(options.remote);
        const int n = remote->pageCount();
        lblFernbedienung->setText(!remote->isListening()
                                      ? QString::fromUtf8("Fernbedienung: gestört")
                                  : n == 1 ? QString::fromUtf8("Fernbedienung: 1 Seite")
                                           : QString::fromUtf8("Fernbedienung: %1 Seiten").arg(n));
    };
    connect(remote, &RemoteControl::pagesChanged, this, show);
    followOptions(*this, remote, [remote, show](const Options& o) {
        remote->apply(o);
        show();
    });
}

void TfrmMusik::bindEvents() {
    auto click = [this](QPushButton* b, Handler handler) {
        connect(b, &QPushButton::clicked, this, [this, b, handler] { (this->*handler)(b); });
    };
    auto dblClick = [this](Edit* e, Handler handler) {
        connect(e, &Edit::doubleClicked, this, [this, e, handler] { (this->*handler)(e); });
    };
    for (const SlotRow& row : slotRows) {
        click(row.chooser.in(*this), row.choose);
        click(row.play.in(*this), row.start);
        click(row.stop.in(*this), &TfrmMusik::btnStopEroeffnungClick);
        dblClick(row.edit.in(*this), row.restart);
    }
    for (const ListRow& row : listRows) {
        click(row.play.in(*this), row.start);
        click(row.stop.in(*this), &TfrmMusik::btnMediaplayer2StopClick);
    }
    click(btnEinstellungen, &TfrmMusik::btnEinstellungenClick);

    connect(MediaPlayer1, &MediaPlayer::OnNotify, this, &TfrmMusik::MediaPlayer1Notify);
    connect(MediaPlayer2, &MediaPlayer::OnNotify, this, &TfrmMusik::MediaPlayer2Notify);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(Timer1); });
    connect(Timer2, &QTimer::timeout, this, [this] { Timer2Timer(Timer2); });
    connect(TrackBarPlayer1, &QSlider::valueChanged, this,
            [this] { TrackBarPlayer1Change(TrackBarPlayer1); });
    connect(TrackBarPlayer2, &QSlider::valueChanged, this,
            [this] { TrackBarPlayer2Change(TrackBarPlayer2); });

    for (const ListRow& row : listRows) {
        ListBox* list = row.list.in(*this);
        QMenu* menu = row.menu.in(*this);
        for (const MenuRow& item : row.menuItems) {
            QAction* a = item.item.in(*this);
            connect(a, &QAction::triggered, this,
                    [this, a, handler = item.handler] { (this->*handler)(a); });
        }
        connect(list, &QWidget::customContextMenuRequested, this,
                [list, menu](const QPoint& p) { menu->popup(list->mapToGlobal(p)); });
        connect(list, &ListBox::doubleClicked, this,
                [this, list, handler = row.doubleClick] { (this->*handler)(list); });
    }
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
// Readable also where the name holds bytes that are not UTF-8, and short where it is huge.
QString namePartOf(const QString& path) {
    return readablePath(path.mid(path.lastIndexOf('/') + 1));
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
    if (!closeQuestion->mayClose(*event)) {
        event->ignore();
        return;
    }
    playLog->logPlaying();
    // A failed save is shown, and the window closes all the same.
    try {
        FormClose(this);
    } catch (const std::exception& e) {
        Application::ShowException(e);
    }
    showJournal->endCleanly();
    event->accept();
}
