// The pairing code: an address as a QR code a phone's camera reads (libqrencode).
#pragma once

#include <QImage>
#include <QString>

// Black modules on white with the quiet zone around them, `scale` pixels a module; a null
// image when the text does not fit a code.
QImage qrCode(const QString& text, int scale = 4);
