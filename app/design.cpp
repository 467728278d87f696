// The window's design: every control with its caption, hint, colour, size, order and start
// state, the two popup menus, the dialogs and the timers.
#include "app/families.h"
#include "app/musik.h"
#include "audio/mediaplayer.h"
#include "desk/keys.h"
#include "vocabulary/colors.h"

namespace {

const char* const hintList = "Klick rechte Maustaste öffnet Kontextmenue, Doppelklick auf einem "
                             "Song spielt den Song sofort";
const char* const musicDialogTitle =
    "Musik auswählen (zur Mehrfachauswahl Strg- oder Shift Taste gedrückt halten)";
// Every format the players decode.
const char* const musicFilter = "musik (*.mp3 *.wav *.flac *.ogg *.oga *.opus *.m4a)";
const char* const listFilter = "mp3 (*.mp3 *.wav *.flac *.ogg *.oga *.opus *.m4a)";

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
                    const QString& hint, bool enabled) {
    auto* b = make<QPushButton>(parent, name, geometry);
    b->setText(QString::fromUtf8(caption));
    // Play and Stop take their hints with the keys from the desk, which follows the options.
    b->setToolTip(hint);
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

// The window itself: the blue behind both groups and the design's font.
void designWindow(TfrmMusik& frm) {
    frm.setObjectName("frmMusik");
    frm.setWindowTitle("Hufklang");
    frm.resize(TfrmMusik::designSize);
    frm.setAutoFillBackground(true);
    QPalette pal = frm.palette();
    pal.setColor(QPalette::Window, clHighlight);
    frm.setPalette(pal);
    QFont font;
    font.setFamily("Sans Serif");
    font.setPixelSize(11);
    frm.setFont(font);
}

// The grey panel of a slot or a list with its caption in large bold letters across the top.
Panel* captionedPanel(TfrmMusik& frm, QWidget* group, Member<Panel> panel, Member<QLabel> title,
                      const char* caption, QRect geometry) {
    Panel* p = panel.in(frm) = make<Panel>(group, panel.name, geometry);
    p->setColor(clBtnFace);
    setTextColor(p, Qt::black);
    QLabel* t = title.in(frm) =
        label(p, title.name, {8, 4, geometry.width() - 16, 24}, QString::fromUtf8(caption));
    setFontStyle(t, 19, true);
    return p;
}

// One slot at `y`: a grey panel in front of its larger blue status panel, which shows the
// progress and the time left below it.
void buildSlot(TfrmMusik& frm, const SlotRow& row, int y) {
    Panel* status = row.status.in(frm) =
        make<Panel>(frm.GroupBox1, row.status.name, {4, y - 4, 289, 124});
    status->setColor(clBlue);
    row.bar.in(frm) = progressBar(status, row.bar.name, {8, 106, 180, 14});
    QLabel* time = row.time.in(frm) = label(status, row.time.name, {196, 106, 85, 14}, QString());
    time->setAutoFillBackground(true);
    QPalette tp = time->palette();
    tp.setColor(QPalette::Window, clRed);
    tp.setColor(QPalette::WindowText, Qt::black);
    time->setPalette(tp);
    time->hide();

    Panel* slot =
        captionedPanel(frm, frm.GroupBox1, row.panel, row.title, row.caption, {8, y, 281, 100});
    row.edit.in(frm) = make<Edit>(slot, row.edit.name, {8, 34, 241, 22});
    row.chooser.in(frm) = button(slot, row.chooser.name, {249, 34, 24, 22}, "...", QString(), true);
    QPushButton* play = row.play.in(frm) =
        button(slot, row.play.name, {8, 66, 80, 26}, "Play", QString(), true);
    QPushButton* stop = row.stop.in(frm) =
        button(slot, row.stop.name, {96, 66, 80, 26}, "Stop", QString(), false);
    setFontStyle(play, 0, true);
    setFontStyle(stop, 0, true);
}

// Group "Einzeltitel": the four slots, then their volume, "Einstellungen…" and the remote's
// count beside it.
void buildSinglesGroup(TfrmMusik& frm) {
    frm.GroupBox1 = make<QGroupBox>(&frm, "GroupBox1", {8, 8, 297, 657});
    frm.GroupBox1->setTitle("Einzeltitel");
    setTextColor(frm.GroupBox1, clBlue);

    int y = 22;
    for (const SlotRow& row : slotRows) {
        buildSlot(frm, row, y);
        y += 132;
    }
    setTextColor(frm.btnPlayEroeffnung, clRed);

    frm.TrackBarPlayer1 = trackBar(frm.GroupBox1, "TrackBarPlayer1", {8, y + 4, 281, 40});
    frm.Label15 =
        label(frm.GroupBox1, "Label15", {8, y + 48, 281, 16}, "-   Volumen  (Einzeltitel) +");
    setTextColor(frm.Label15, Qt::white);
    frm.Label15->setAlignment(Qt::AlignHCenter);
    frm.btnEinstellungen =
        button(frm.GroupBox1, "btnEinstellungen", {8, y + 72, 120, 24}, "Einstellungen…",
               "Einstellungen (" + keyText(settingsKey) + ")", true);
    frm.lblFernbedienung =
        label(frm.GroupBox1, "lblFernbedienung", {136, y + 72, 153, 24}, QString());
    setTextColor(frm.lblFernbedienung, Qt::white);
    frm.lblFernbedienung->hide();
}

// One list at `y`: its grey panel with caption, list box, Play, Stop and the song that follows,
// and below it the blue strip with progress, time left and song count.
void buildList(TfrmMusik& frm, const ListRow& row, int y) {
    Panel* panel =
        captionedPanel(frm, frm.GroupBox2, row.panel, row.title, row.caption, {8, y, 601, 248});
    ListBox* list = row.list.in(frm) = make<ListBox>(panel, row.list.name, {8, 30, 585, 180});
    setFontStyle(list, 0, true);
    list->setToolTip(QString::fromUtf8(hintList));
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    list->addEntry(QString::fromUtf8("hier rechts klicken um Musik auszuwählen"));
    QPushButton* play = row.play.in(frm) =
        button(panel, row.play.name, {8, 216, 80, 26}, "Play", QString(), true);
    setFontStyle(play, 0, true);
    setTextColor(play, clRed);
    QPushButton* stop = row.stop.in(frm) =
        button(panel, row.stop.name, {96, 216, 80, 26}, "Stop", QString(), false);
    setFontStyle(stop, 0, true);
    // In the free space beside Stop; shown while the list plays.
    QLabel* next = row.next.in(frm) = label(panel, row.next.name, {184, 216, 409, 26}, QString());
    next->hide();

    Panel* strip = row.strip.in(frm) =
        make<Panel>(frm.GroupBox2, row.strip.name, {8, y + 250, 601, 20});
    strip->setColor(clBlue);
    row.bar.in(frm) = progressBar(strip, row.bar.name, {8, 3, 300, 14});
    QLabel* time = row.time.in(frm) = label(strip, row.time.name, {316, 3, 100, 14}, QString());
    setTextColor(time, Qt::white);
    time->hide();
    QLabel* count = row.count.in(frm) = label(strip, row.count.name, {424, 3, 169, 14}, "Ges.: 0");
    setTextColor(count, Qt::white);
    count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

// Group "Dauerbeschallung": both lists with their strips, then the volume.
void buildContinuousGroup(TfrmMusik& frm) {
    frm.GroupBox2 = make<QGroupBox>(&frm, "GroupBox2", {312, 8, 617, 657});
    frm.GroupBox2->setTitle("Dauerbeschallung");
    frm.GroupBox2->setAutoFillBackground(true);
    QPalette gp = frm.GroupBox2->palette();
    gp.setColor(QPalette::Window, clActiveCaption);
    gp.setColor(QPalette::WindowText, clBlue);
    frm.GroupBox2->setPalette(gp);

    int y = 20;
    for (const ListRow& row : listRows) {
        buildList(frm, row, y);
        y += 276;
    }

    frm.Panel9 = make<Panel>(frm.GroupBox2, "Panel9", {8, y, 601, 90});
    frm.Panel9->setColor(clBlue);
    frm.TrackBarPlayer2 = trackBar(frm.Panel9, "TrackBarPlayer2", {8, 4, 585, 40});
    frm.TrackBarPlayer2->setToolTip(
        QString::fromUtf8("Lautstärke regeln für Hintergrund- und Pausenmusik"));
    frm.Label9 = label(frm.Panel9, "Label9", {8, 50, 585, 32},
                       "-   Volumen  (Hintergrund- und Pausenmusik) +");
    setTextColor(frm.Label9, Qt::white);
    setFontStyle(frm.Label9, 24, true);
    QFont condensed = frm.Label9->font(); // the caption fits its panel at full height
    condensed.setStretch(QFont::SemiCondensed);
    frm.Label9->setFont(condensed);
    frm.Label9->setAlignment(Qt::AlignLeft);
}

// The lists' popup menus, their items in the order of the table.
void buildListMenus(TfrmMusik& frm) {
    for (const ListRow& row : listRows) {
        QMenu* menu = row.menu.in(frm) = new QMenu(&frm);
        menu->setObjectName(QString::fromLatin1(row.menu.name));
        for (const MenuRow& item : row.menuItems)
            item.item.in(frm) = menuItem(menu, item.item.name, item.caption);
    }
}

// The slots' and the lists' file dialogs, then saving and loading a list.
void buildDialogs(TfrmMusik& frm) {
    for (const SlotRow& row : slotRows)
        row.dialog.in(frm) = openDialog(&frm, row.dialog.name, "MP3 öffnen", musicFilter);
    for (const ListRow& row : listRows) {
        FileDialog* d = row.musicDialog.in(frm) =
            openDialog(&frm, row.musicDialog.name, musicDialogTitle, listFilter);
        d->setFileMode(QFileDialog::ExistingFiles);
    }
    frm.SaveDialog1 = new FileDialog(&frm, QFileDialog::AcceptSave);
    frm.SaveDialog1->setObjectName("SaveDialog1");
    frm.SaveDialog1->setWindowTitle("Liste speichern unter:  Name eingeben ohne Dateiendung");
    frm.SaveDialog1->setNameFilter("Musiklisten (*.lst)");
    frm.SaveDialog1->setDefaultSuffix("lst");
    frm.SaveDialog1->setOption(QFileDialog::DontConfirmOverwrite);
    // Any name may be typed; whether it can be opened is the loader's business.
    frm.OpenDialog1 = openDialog(&frm, "OpenDialog1", nullptr, "Musiklisten (*.lst)");
    frm.OpenDialog1->setFileMode(QFileDialog::AnyFile);
    frm.OpenDialog1->setOption(QFileDialog::ReadOnly);
}

void buildTimers(TfrmMusik& frm) {
    frm.Timer1 = new QTimer(&frm);
    frm.Timer1->setObjectName("Timer1");
    frm.Timer1->setInterval(500);
    frm.Timer2 = new QTimer(&frm);
    frm.Timer2->setObjectName("Timer2");
    frm.Timer2->setInterval(250);
}
} // namespace

void TfrmMusik::buildDesign() {
    designWindow(*this);
    buildSinglesGroup(*this);
    buildContinuousGroup(*this);
    buildListMenus(*this);
    buildDialogs(*this);

    MediaPlayer1 = makePlayer(this);
    MediaPlayer1->setObjectName("MediaPlayer1");
    MediaPlayer2 = makePlayer(this);
    MediaPlayer2->setObjectName("MediaPlayer2");
    // A jingle fires on cue: 12 ms at a time to the sound server. Background music needs no
    // instant start: 93 ms at a time wakes the machine far less often and rides out a busy
    // server.
    MediaPlayer1->setOutputPeriod(512);
    MediaPlayer2->setOutputPeriod(4096);
    buildTimers(*this);
}
