// FFmpeg loaded beside the window when, and only when, a slot or a list holds a file that needs
// it, so that such a file's first start takes no load and a show of MP3 alone never carries it.
#pragma once

class TfrmMusik;

// Judges the window's files a moment after it first shows, and every file a slot or a list
// takes later. GUI thread.
void preloadFfmpegWhenNeeded(TfrmMusik& frm);
