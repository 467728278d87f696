// The start-up benchmarks' child: the window shown as the player shows it, on the program folder
// given, then the clock printed once it is on screen. Built from the player's libraries alone,
// so that it loads what the player loads and nothing of the tests'.
#include "startchild.h"
#include "app/musik.h"
#include "platform/application.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    Application app(argc, argv);
    Application::setExeName(QString::fromLocal8Bit(argv[1]) + "/hufklang");
    TfrmMusik frm;
    return showAndPrintClock(frm);
}
