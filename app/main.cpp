// Program entry: the application titled "MP3", the log file, one copy per program folder, the
// main window, the message loop.
#include "app/musik.h"
#include "platform/application.h"
#include "platform/filelimit.h"
#include "platform/log.h"
#include "platform/signals.h"
#include "platform/singleinstance.h"

#include <QMessageBox>
#include <QTimer>

namespace {
// A second start on the same folder: the running copy comes to the front, this one says so
// briefly and ends; 1 when the running copy did not answer.
int handOver(SingleInstance& running) {
    const bool shown = running.askFirstToShow();
    qCWarning(lcFiles).noquote() << "Hufklang läuft bereits in" << Application::programFolder()
                                 << (shown ? "- dieser Start endet"
                                           : "und antwortet nicht - dieser Start endet");
    QMessageBox box(QMessageBox::Information, QStringLiteral("Hufklang"),
                    shown ? QString::fromUtf8("Hufklang läuft bereits")
                          : QString::fromUtf8("Hufklang läuft bereits, sein Fenster lässt sich "
                                              "aber nicht nach vorn holen."),
                    QMessageBox::Ok);
    if (shown) QTimer::singleShot(3000, &box, &QMessageBox::accept);
    closeWindowOnSignals(&box);
    box.exec();
    return shown ? 0 : 1;
}
} // namespace

int main(int argc, char** argv) {
    Application app(argc, argv);
    // Before anything plays, so that no audio library's handler takes the signals.
    catchTerminationSignals();
    raiseFileLimit();
    Application::loadGermanTranslations();
    startLogFile(Application::programFolder());
    SingleInstance instance(Application::programFolder());
    if (!instance.isFirst())
        return instance.refusal().isEmpty() ? handOver(instance) : instance.tellRefusal();
    try {
        TfrmMusik frmMusik;
        closeWindowOnSignals(&frmMusik);
        frmMusik.show();
        instance.showOnRequest(&frmMusik);
        app.exec();
    } catch (const std::exception& e) {
        Application::ShowException(e);
    }
    return 0;
}
