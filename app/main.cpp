// Program entry: the application titled "MP3", the main window, the message loop.
#include "app/musik.h"
#include "platform/application.h"

int main(int argc, char** argv) {
    Application app(argc, argv);
    Application::loadGermanTranslations();
    try {
        TfrmMusik frmMusik;
        frmMusik.show();
        app.exec();
    } catch (const std::exception& e) {
        Application::ShowException(e);
    }
    return 0;
}
