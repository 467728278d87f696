// The song-count text shown under each list.
#pragma once

#include <QString>

// "<count> Songs", with no singular form.
QString songCountText(int count);
