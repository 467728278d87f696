// Stopping both players at once, and the fade that every stop takes.
#pragma once

class TfrmMusik;

// Stops the single titles and the continuous player, each as its own Stop does.
void stopAll(TfrmMusik& frm);
// Hands the options that the players take themselves (fade on stop, outputs) to both.
void applyPlayerOptions(TfrmMusik& frm);
