// The window's design: every control with its caption, hint, colour, size, order and start
// state, the two popup menus, the dialogs and the timers.
#include "app/colors.h"
#include "app/musik.h"
#include "platform/mediaplayer.h"

namespace {

const char* const hintPlaySingle = "spielt dem im Player angegebenen Song";
const char* const hintPlayList = "spielt dem im Player markierten Song";
const char* const hintStop = "stoppt den Song";
const char* const hintList = "Klick rechte Maustaste öffnet Kontextmenue, Doppelklick auf einem "
                             "Song spielt den Song sofort";
const char* const musicDialogTitle =
    "Musik auswählen (zur Mehrfachauswahl Strg- oder Shift Taste gedrückt halten)";

template <typename W> W* make(QWidget* parent, const char* name, QRect geometry) {
    auto* w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(geometry);
    return w;
}

// Disabled controls keep the style's grey, so a disabled button reads as disabled.
void setTextColor(QWidget* w, const QColor& color) {
    QPalette pal = w->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::WindowText, color);
        pal.setColor(group, QPalette::ButtonText, color);
        pal.setColor(group, QPalette::Text, color);
    }
    w->setPalette(pal);
}

void setFontStyle(QWidget* w, int pixelSize, bool bold) {
    QFont font = w->font();
    if (pixelSize > 0) font.setPixelSize(pixelSize);
    font.setBold(bold);
    w->setFont(font);
}

QLabel* label(QWidget* parent, const char* name, QRect geometry, const QString& text) {
    auto* l = make<QLabel>(parent, name, geometry);
    l->setText(text);
    return l;
}

QPushButton* button(QWidget* parent, const char* name, QRect geometry, const char* caption,
                    const char* hint, bool enabled) {
    auto* b = make<QPushButton>(parent, name, geometry);
    b->setText(QString::fromUtf8(caption));
    if (hint) b->setToolTip(QString::fromUtf8(hint));
    b->setEnabled(enabled);
    return b;
}

ProgressBar* progressBar(QWidget* parent, const char* name, QRect geometry) {
    auto* p = make<ProgressBar>(parent, name, geometry);
    p->setRange(0, 100);
    p->setValue(0);
    p->setTextVisible(false);
    p->hide();
    return p;
}

QSlider* trackBar(QWidget* parent, const char* name, QRect geometry) {
    auto* t = make<QSlider>(parent, name, geometry);
    t->setOrientation(Qt::Horizontal);
    t->setRange(0, 1000);
    t->setSingleStep(1);
    t->setPageStep(100);
    t->setTickInterval(1);
    t->setTickPosition(QSlider::TicksBothSides);
    t->setValue(0);
    return t;
}

FileDialog* openDialog(QWidget* parent, const char* name, const char* title, const char* filter) {
    auto* d = new FileDialog(parent, QFileDialog::AcceptOpen);
    d->setObjectName(QString::fromLatin1(name));
    if (title) d->setWindowTitle(QString::fromUtf8(title));
    d->setNameFilter(QString::fromUtf8(filter));
    d->setFileMode(QFileDialog::ExistingFile);
    return d;
}

QAction* menuItem(QMenu* menu, const char* name, const char* caption) {
    auto* a = menu->addAction(QString::fromUtf8(caption));
    a->setObjectName(QString::fromLatin1(name));
    return a;
}
} // namespace

void TfrmMusik::buildDesign() {
    setObjectName("frmMusik");
    setWindowTitle("Hufklang");
    resize(945, 702);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, clHighlight);
    setPalette(pal);
    QFont font;
    font.setFamily("Sans Serif");
    font.setPixelSize(11);
    setFont(font);

    // Group "Einzeltitel": four slots, each a grey panel in front of its larger status panel.
    GroupBox1 = make<QGroupBox>(this, "GroupBox1", {8, 8, 297, 657});
    GroupBox1->setTitle("Einzeltitel");
    setTextColor(GroupBox1, clBlue);

    struct SlotDesign {
        const char* title;
        Panel*& status;
        const char* statusName;
        Panel*& slot;
        const char* slotName;
        QLabel*& caption;
        const char* captionName;
        Edit*& edit;
        const char* editName;
        QPushButton*& chooser;
        const char* chooserName;
        QPushButton*& play;
        const char* playName;
        QPushButton*& stop;
        const char* stopName;
        ProgressBar*& bar;
        const char* barName;
        QLabel*& time;
        const char* timeName;
    };
    SlotDesign slotDesigns[] = {
        {"Eröffnungsmusik", Panel10, "Panel10", Panel1, "Panel1", Label1, "Label1", edtEroeffnung,
         "edtEroeffnung", btnAuswahlEroeffnung, "btnAuswahlEroeffnung", btnPlayEroeffnung,
         "btnPlayEroeffnung", btnStopEroeffnung, "btnStopEroeffnung", ProgressBar3, "ProgressBar3",
         Label11, "Label11"},
        {"Einritt", Panel11, "Panel11", Panel2, "Panel2", Label2, "Label2", edtEinritt,
         "edtEinritt", btnAuswahlEinritt, "btnAuswahlEinritt", btnPlayEinritt, "btnPlayEinritt",
         btnStopEinritt, "btnStopEinritt", ProgressBar4, "ProgressBar4", Label12, "Label12"},
        {"Siegerfanfare", Panel12, "Panel12", Panel3, "Panel3", Label3, "Label3", edtSieferfanfare,
         "edtSieferfanfare", btnAuswahlSieger, "btnAuswahlSieger", btnPlaySieger, "btnPlaySieger",
         btnStopSiegerf, "btnStopSiegerf", ProgressBar5, "ProgressBar5", Label13, "Label13"},
        {"Ehrenrunde", Panel13, "Panel13", Panel4, "Panel4", Label4, "Label4", edtEhrenrunde,
         "edtEhrenrunde", btnAuswahlEhrenrunde, "btnAuswahlEhrenrunde", btnPlayEhrenrunde,
         "btnPlayEhrenrunde", btnStopEhrenrunde, "btnStopEhrenrunde", ProgressBar6, "ProgressBar6",
         Label14, "Label14"},
    };
    int y = 22;
    for (SlotDesign& s : slotDesigns) {
        s.status = make<Panel>(GroupBox1, s.statusName, {4, y - 4, 289, 124});
        s.status->setColor(clBlue);
        s.bar = progressBar(s.status, s.barName, {8, 106, 180, 14});
        s.time = label(s.status, s.timeName, {196, 106, 85, 14}, QString());
        s.time->setAutoFillBackground(true);
        QPalette tp = s.time->palette();
        tp.setColor(QPalette::Window, clRed);
        tp.setColor(QPalette::WindowText, Qt::black);
        s.time->setPalette(tp);
        s.time->hide();

        s.slot = make<Panel>(GroupBox1, s.slotName, {8, y, 281, 100});
        s.slot->setColor(clBtnFace);
        setTextColor(s.slot, Qt::black);
        s.caption = label(s.slot, s.captionName, {8, 4, 265, 24}, QString::fromUtf8(s.title));
        setFontStyle(s.caption, 19, true);
        s.edit = make<Edit>(s.slot, s.editName, {8, 34, 241, 22});
        s.chooser = button(s.slot, s.chooserName, {249, 34, 24, 22}, "...", nullptr, true);
        s.play = button(s.slot, s.playName, {8, 66, 80, 26}, "Play", hintPlaySingle, true);
        s.stop = button(s.slot, s.stopName, {96, 66, 80, 26}, "Stop", hintStop, false);
        setFontStyle(s.play, 0, true);
        setFontStyle(s.stop, 0, true);
        y += 132;
    }
    setTextColor(btnPlayEroeffnung, clRed);

    TrackBarPlayer1 = trackBar(GroupBox1, "TrackBarPlayer1", {8, y + 4, 281, 40});
    Label15 = label(GroupBox1, "Label15", {8, y + 48, 281, 16}, "-   Volumen  (Einzeltitel) +");
    setTextColor(Label15, Qt::white);
    Label15->setAlignment(Qt::AlignHCenter);

    // Group "Dauerbeschallung": both lists with their strips, then the volume.
    GroupBox2 = make<QGroupBox>(this, "GroupBox2", {312, 8, 617, 657});
    GroupBox2->setTitle("Dauerbeschallung");
    GroupBox2->setAutoFillBackground(true);
    QPalette gp = GroupBox2->palette();
    gp.setColor(QPalette::Window, clActiveCaption);
    gp.setColor(QPalette::WindowText, clBlue);
    GroupBox2->setPalette(gp);

    struct ListDesign {
        const char* title;
        Panel*& panel;
        const char* panelName;
        QLabel*& caption;
        const char* captionName;
        ListBox*& list;
        const char* listName;
        QPushButton*& play;
        const char* playName;
        QPushButton*& stop;
        const char* stopName;
        Panel*& strip;
        const char* stripName;
        ProgressBar*& bar;
        const char* barName;
        QLabel*& time;
        const char* timeName;
        QLabel*& count;
        const char* countName;
    };
    ListDesign lists[] = {
        {"Hintergrund Musik", Panel7, "Panel7", Label5, "Label5", ListBox1, "ListBox1",
         btnMediaPlayer2Start, "btnMediaPlayer2Start", btnMediaplayer2Stop, "btnMediaplayer2Stop",
         Panel5, "Panel5", ProgressBar1, "ProgressBar1", Label8, "Label8", Label16, "Label16"},
        {"Pausen Musik", Panel8, "Panel8", Label6, "Label6", ListBox2, "ListBox2",
         btnMediaPlayer2PausenMusikStart, "btnMediaPlayer2PausenMusikStart",
         btnMediaPlayer2PausenMusikStop, "btnMediaPlayer2PausenMusikStop", Panel6, "Panel6",
         ProgressBar2, "ProgressBar2", Label10, "Label10", Label17, "Label17"},
    };
    y = 20;
    for (ListDesign& l : lists) {
        l.panel = make<Panel>(GroupBox2, l.panelName, {8, y, 601, 248});
        l.panel->setColor(clBtnFace);
        setTextColor(l.panel, Qt::black);
        l.caption = label(l.panel, l.captionName, {8, 4, 585, 24}, QString::fromUtf8(l.title));
        setFontStyle(l.caption, 19, true);
        l.list = make<ListBox>(l.panel, l.listName, {8, 30, 585, 180});
        setFontStyle(l.list, 0, true);
        l.list->setToolTip(QString::fromUtf8(hintList));
        l.list->setContextMenuPolicy(Qt::CustomContextMenu);
        l.list->addItem(QString::fromUtf8("hier rechts klicken um Musik auszuwählen"));
        l.play = button(l.panel, l.playName, {8, 216, 80, 26}, "Play", hintPlayList, true);
        setFontStyle(l.play, 0, true);
        setTextColor(l.play, clRed);
        l.stop = button(l.panel, l.stopName, {96, 216, 80, 26}, "Stop", hintStop, false);
        setFontStyle(l.stop, 0, true);

        l.strip = make<Panel>(GroupBox2, l.stripName, {8, y + 250, 601, 20});
        l.strip->setColor(clBlue);
        l.bar = progressBar(l.strip, l.barName, {8, 3, 300, 14});
        l.time = label(l.strip, l.timeName, {316, 3, 100, 14}, QString());
        setTextColor(l.time, Qt::white);
        l.time->hide();
        l.count = label(l.strip, l.countName, {424, 3, 169, 14}, "Ges.: 0");
        setTextColor(l.count, Qt::white);
        l.count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        y += 276;
    }

    Panel9 = make<Panel>(GroupBox2, "Panel9", {8, y, 601, 90});
    Panel9->setColor(clBlue);
    TrackBarPlayer2 = trackBar(Panel9, "TrackBarPlayer2", {8, 4, 585, 40});
    TrackBarPlayer2->setToolTip(
        QString::fromUtf8("Lautstärke regeln für Hintergrund- und Pausenmusik"));
    Label9 =
        label(Panel9, "Label9", {8, 50, 585, 32}, "-   Volumen  (Hintergrund- und Pausenmusik) +");
    setTextColor(Label9, Qt::white);
    setFontStyle(Label9, 24, true);
    QFont condensed = Label9->font(); // the caption fits its panel at full height
    condensed.setStretch(QFont::SemiCondensed);
    Label9->setFont(condensed);
    Label9->setAlignment(Qt::AlignLeft);

    // The lists' popup menus.
    PopupHintergrundMusik = new QMenu(this);
    PopupHintergrundMusik->setObjectName("PopupHintergrundMusik");
    PlayListerstellen1 =
        menuItem(PopupHintergrundMusik, "PlayListerstellen1", " neue Play List erstellen");
    andiePlayListanfgen1 =
        menuItem(PopupHintergrundMusik, "andiePlayListanfgen1", "an die Play List anfügen");
    SongausPlayListelschen1 =
        menuItem(PopupHintergrundMusik, "SongausPlayListelschen1", "Song aus Play List löschen");
    mischen = menuItem(PopupHintergrundMusik, "mischen", "Playlist mischen");
    Listspeichernunter1 =
        menuItem(PopupHintergrundMusik, "Listspeichernunter1", "Liste speichern unter");
    Listeladen1 = menuItem(PopupHintergrundMusik, "Listeladen1", "Liste laden");
    PopupMenuPausenMusik = new QMenu(this);
    PopupMenuPausenMusik->setObjectName("PopupMenuPausenMusik");
    PausenMusikladen1 =
        menuItem(PopupMenuPausenMusik, "PausenMusikladen1", " neue Play List erstellen");
    anPlayList2anfgen = menuItem(PopupMenuPausenMusik, "anPlayList2anfgen", "an Play List anfügen");
    SongausPlayListloeschen1 =
        menuItem(PopupMenuPausenMusik, "SongausPlayListloeschen1", "Song aus Play List loeschen");
    Playlistmischen1 = menuItem(PopupMenuPausenMusik, "Playlistmischen1", "Playlist mischen");
    Listespeichernunter1 =
        menuItem(PopupMenuPausenMusik, "Listespeichernunter1", "Liste speichern unter");
    Listeladen2 = menuItem(PopupMenuPausenMusik, "Listeladen2", "Liste laden");

    // Dialogs; the filters list every format the players decode.
    const char* const musicFilter = "musik (*.mp3 *.wav *.flac *.ogg *.oga *.opus *.m4a)";
    const char* const listFilter = "mp3 (*.mp3 *.wav *.flac *.ogg *.oga *.opus *.m4a)";
    openDialogEroeffnung = openDialog(this, "openDialogEroeffnung", "MP3 öffnen", musicFilter);
    OpenDialogEinritt = openDialog(this, "OpenDialogEinritt", "MP3 öffnen", musicFilter);
    openDialogsieger = openDialog(this, "openDialogsieger", "MP3 öffnen", musicFilter);
    OpenDialogEhrenrunde = openDialog(this, "OpenDialogEhrenrunde", "MP3 öffnen", musicFilter);
    OpenDialogHintergrund = openDialog(this, "OpenDialogHintergrund", musicDialogTitle, listFilter);
    OpenDialogPause = openDialog(this, "OpenDialogPause", musicDialogTitle, listFilter);
    for (FileDialog* d : {OpenDialogHintergrund, OpenDialogPause})
        d->setFileMode(QFileDialog::ExistingFiles);
    SaveDialog1 = new FileDialog(this, QFileDialog::AcceptSave);
    SaveDialog1->setObjectName("SaveDialog1");
    SaveDialog1->setWindowTitle("Liste speichern unter:  Name eingeben ohne Dateiendung");
    SaveDialog1->setNameFilter("Musiklisten (*.lst)");
    SaveDialog1->setDefaultSuffix("lst");
    SaveDialog1->setOption(QFileDialog::DontConfirmOverwrite);
    // Any name may be typed; whether it can be opened is the loader's business.
    OpenDialog1 = openDialog(this, "OpenDialog1", nullptr, "Musiklisten (*.lst)");
    OpenDialog1->setFileMode(QFileDialog::AnyFile);
    OpenDialog1->setOption(QFileDialog::ReadOnly);

    MediaPlayer1 = new MediaPlayer(this);
    MediaPlayer1->setObjectName("MediaPlayer1");
    MediaPlayer2 = new MediaPlayer(this);
    MediaPlayer2->setObjectName("MediaPlayer2");

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(500);
    Timer2 = new QTimer(this);
    Timer2->setObjectName("Timer2");
    Timer2->setInterval(250);
}
