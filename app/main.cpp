// Program entry: the application titled "MP3", the log file, the main window, the message loop.
#include "app/musik.h"
#include "platform/application.h"
#include "platform/log.h"

int main(int argc, char** argv) {
    Application app(argc, argv);
    Application::loadGermanTranslations();
    startLogFile(Application::programFolder());
    try {
        TfrmMusik frmMusik;
        frmMusik.show();
        app.exec();
    } catch (const std::exception& e) {
        Application::ShowException(e);
    }
    return 0;
}
