// The audio libraries loaded beside the shown window: SDL and libsndfile always, FFmpeg when,
// and only when, a slot or a list holds a file that needs it. A start waits for none of them, such
// a file's first start takes no load, and a show of MP3 alone never carries FFmpeg.
#pragma once

class TfrmMusik;

// Loads SDL and libsndfile and judges the window's files a moment after the window first shows,
// then judges every file a slot or a list takes. GUI thread.
void preloadLibrariesAfterShow(TfrmMusik& frm);
