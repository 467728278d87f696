// The window's colours, named as the design names them.
#pragma once

#include <QColor>

inline const QColor clBlue(0x00, 0x00, 0xFF);
inline const QColor clRed(0xFF, 0x00, 0x00);
inline const QColor clHighlight(0x00, 0x78, 0xD7);
inline const QColor clActiveCaption(0x99, 0xB4, 0xD1);
inline const QColor clBtnFace(0xF0, 0xF0, 0xF0);
