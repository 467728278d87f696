// Renders the window offscreen in its characteristic states and writes one PNG for each into
// the folder named on the command line.
#include "app/musik.h"
#include "support/testenv.h"

#include <QDir>
#include <functional>

namespace {
struct Scene {
    const char* file;
    // Brings a freshly built window into the state to show.
    std::function<void(TfrmMusik&, ProgramFolder&)> prepare;
};

const Scene scenes[] = {
    {"start.png", [](TfrmMusik&, ProgramFolder&) {}},
};
} // namespace

int main(int argc, char** argv) {
    Application app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);
    for (const Scene& scene : scenes) {
        ProgramFolder folder;
        TfrmMusik frm;
        frm.show();
        frm.FormActivate(&frm);
        scene.prepare(frm, folder);
        Application::ProcessMessages();
        const QString path = out + '/' + scene.file;
        if (!frm.grab().save(path)) {
            qWarning("cannot write %s", qPrintable(path));
            return 1;
        }
        qInfo("%s", qPrintable(path));
    }
    return 0;
}
