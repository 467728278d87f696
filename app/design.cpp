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
} // namespace

void TfrmMusik::buildDesign() {
    setObjectName("frmMusik");
    setWindowTitle("Hufklang");
    resize(designSize);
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

    int y = 22;
    for (const SlotRow& row : slotRows) {
        Panel* status = row.status.in(*this) =
            make<Panel>(GroupBox1, row.status.name, {4, y - 4, 289, 124});
        status->setColor(clBlue);
        row.bar.in(*this) = progressBar(status, row.bar.name, {8, 106, 180, 14});
        QLabel* time = row.time.in(*this) =
            label(status, row.time.name, {196, 106, 85, 14}, QString());
        time->setAutoFillBackground(true);
        QPalette tp = time->palette();
        tp.setColor(QPalette::Window, clRed);
        tp.setColor(QPalette::WindowText, Qt::black);
        time->setPalette(tp);
        time->hide();

        Panel* slot = row.panel.in(*this) =
            make<Panel>(GroupBox1, row.panel.name, {8, y, 281, 100});
        slot->setColor(clBtnFace);
        setTextColor(slot, Qt::black);
        QLabel* title = row.title.in(*this) =
            label(slot, row.title.name, {8, 4, 265, 24}, QString::fromUtf8(row.caption));
        setFontStyle(title, 19, true);
        row.edit.in(*this) = make<Edit>(slot, row.edit.name, {8, 34, 241, 22});
        row.chooser.in(*this) =
            button(slot, row.chooser.name, {249, 34, 24, 22}, "...", QString(), true);
        QPushButton* play = row.play.in(*this) =
            button(slot, row.play.name, {8, 66, 80, 26}, "Play", QString(), true);
        QPushButton* stop = row.stop.in(*this) =
            button(slot, row.stop.name, {96, 66, 80, 26}, "Stop", QString(), false);
        setFontStyle(play, 0, true);
        setFontStyle(stop, 0, true);
        y += 132;
    }
    setTextColor(btnPlayEroeffnung, clRed);

    TrackBarPlayer1 = trackBar(GroupBox1, "TrackBarPlayer1", {8, y + 4, 281, 40});
    Label15 = label(GroupBox1, "Label15", {8, y + 48, 281, 16}, "-   Volumen  (Einzeltitel) +");
    setTextColor(Label15, Qt::white);
    Label15->setAlignment(Qt::AlignHCenter);
    btnEinstellungen = button(GroupBox1, "btnEinstellungen", {8, y + 72, 120, 24}, "Einstellungen…",
                              "Einstellungen (" + keyText(settingsKey) + ")", true);
    lblFernbedienung = label(GroupBox1, "lblFernbedienung", {136, y + 72, 153, 24}, QString());
    setTextColor(lblFernbedienung, Qt::white);
    lblFernbedienung->hide();

    // Group "Dauerbeschallung": both lists with their strips, then the volume.
    GroupBox2 = make<QGroupBox>(this, "GroupBox2", {312, 8, 617, 657});
    GroupBox2->setTitle("Dauerbeschallung");
    GroupBox2->setAutoFillBackground(true);
    QPalette gp = GroupBox2->palette();
    gp.setColor(QPalette::Window, clActiveCaption);
    gp.setColor(QPalette::WindowText, clBlue);
    GroupBox2->setPalette(gp);

    y = 20;
    for (const ListRow& row : listRows) {
        Panel* panel = row.panel.in(*this) =
            make<Panel>(GroupBox2, row.panel.name, {8, y, 601, 248});
        panel->setColor(clBtnFace);
        setTextColor(panel, Qt::black);
        QLabel* title = row.title.in(*this) =
            label(panel, row.title.name, {8, 4, 585, 24}, QString::fromUtf8(row.caption));
        setFontStyle(title, 19, true);
        ListBox* list = row.list.in(*this) = make<ListBox>(panel, row.list.name, {8, 30, 585, 180});
        setFontStyle(list, 0, true);
        list->setToolTip(QString::fromUtf8(hintList));
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        list->addEntry(QString::fromUtf8("hier rechts klicken um Musik auszuwählen"));
        QPushButton* play = row.play.in(*this) =
            button(panel, row.play.name, {8, 216, 80, 26}, "Play", QString(), true);
        setFontStyle(play, 0, true);
        setTextColor(play, clRed);
        QPushButton* stop = row.stop.in(*this) =
            button(panel, row.stop.name, {96, 216, 80, 26}, "Stop", QString(), false);
        setFontStyle(stop, 0, true);
        // In the free space beside Stop; shown while the list plays.
        QLabel* next = row.next.in(*this) =
            label(panel, row.next.name, {184, 216, 409, 26}, QString());
        next->hide();

        Panel* strip = row.strip.in(*this) =
            make<Panel>(GroupBox2, row.strip.name, {8, y + 250, 601, 20});
        strip->setColor(clBlue);
        row.bar.in(*this) = progressBar(strip, row.bar.name, {8, 3, 300, 14});
        QLabel* time = row.time.in(*this) =
            label(strip, row.time.name, {316, 3, 100, 14}, QString());
        setTextColor(time, Qt::white);
        time->hide();
        QLabel* count = row.count.in(*this) =
            label(strip, row.count.name, {424, 3, 169, 14}, "Ges.: 0");
        setTextColor(count, Qt::white);
        count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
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
    for (const ListRow& row : listRows) {
        QMenu* menu = row.menu.in(*this) = new QMenu(this);
        menu->setObjectName(QString::fromLatin1(row.menu.name));
        for (const MenuRow& item : row.menuItems)
            item.item.in(*this) = menuItem(menu, item.item.name, item.caption);
    }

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

    MediaPlayer1 = makePlayer(this);
    MediaPlayer1->setObjectName("MediaPlayer1");
    MediaPlayer2 = makePlayer(this);
    MediaPlayer2->setObjectName("MediaPlayer2");
    // A jingle fires on cue: 12 ms at a time to the sound server. Background music needs no
    // instant start: 93 ms at a time wakes the machine far less often and rides out a busy
    // server.
    MediaPlayer1->setOutputPeriod(512);
    MediaPlayer2->setOutputPeriod(4096);

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(500);
    Timer2 = new QTimer(this);
    Timer2->setObjectName("Timer2");
    Timer2->setInterval(250);
}
