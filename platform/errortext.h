// The operator's words for a failed system call: every cause that reaches a box is German,
// whatever language the system speaks.
#pragma once

#include <QString>

// The cause `error` (an errno value) names, as it follows a colon in a message: lower case,
// no full stop ("der Datenträger ist voll"). An unknown number gives a German text with it.
QString errorText(int error);
