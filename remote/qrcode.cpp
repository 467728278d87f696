// Drawing libqrencode's modules.
#include "remote/qrcode.h"

#include <qrencode.h>

#include <memory>

QImage qrCode(const QString& text, int scale) {
    const QByteArray bytes = text.toUtf8();
    // Medium error correction reads well off a laptop's screen at an angle.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_M), &QRcode_free);
    if (!code) return {};
    const int quiet = 4;
    const int side = code->width + 2 * quiet;
    QImage image(side * scale, side * scale, QImage::Format_Mono);
    image.setColor(0, qRgb(255, 255, 255));
    image.setColor(1, qRgb(0, 0, 0));
    image.fill(0);
    for (int y = 0; y < code->width; ++y)
        for (int x = 0; x < code->width; ++x) {
            if (!(code->data[y * code->width + x] & 1)) continue;
            for (int dy = 0; dy < scale; ++dy)
                for (int dx = 0; dx < scale; ++dx)
                    image.setPixel((x + quiet) * scale + dx, (y + quiet) * scale + dy, 1);
        }
    return image;
}
