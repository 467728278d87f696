// Program entry: the application titled "MP3", the log file, the main window, the message loop.
#include "app/musik.h"
#include "platform/application.h"
#include "platform/ffmpegloader.h"
#include "platform/log.h"
#include "platform/signals.h"

int main(int argc, char** argv) {
    Application app(argc, argv);
    Application::loadGermanTranslations();
    startLogFile(Application::programFolder());
    try {
        TfrmMusik frmMusik;
        // Before anything plays, so that no audio library's handler takes the signals.
        closeWindowOnSignals(&frmMusik);
        frmMusik.show();
        // Loaded beside the shown window, so that the first M4A or FLAC plays at once.
        preloadFfmpeg();
        app.exec();
    } catch (const std::exception& e) {
        Application::ShowException(e);
    }
    return 0;
}
