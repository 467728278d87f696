// The start-up benchmark's yardstick: a program of Qt alone that shows a window of the player's
// size with one group box and one button, and prints the clock once it is on screen. What this
// machine needs for any Qt window is the part of the player's start that is not the player's.
#include "startchild.h"

#include <QApplication>
#include <QGroupBox>
#include <QPushButton>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(945, 702);
    auto* group = new QGroupBox(QStringLiteral("Einzeltitel"), &window);
    group->setGeometry(8, 8, 297, 657);
    auto* button = new QPushButton(QStringLiteral("Play"), group);
    button->setGeometry(16, 96, 80, 26);
    return showAndPrintClock(window);
}
