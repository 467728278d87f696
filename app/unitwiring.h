// The units that are given what they need and never the window: what each command does, what
// the view of the show gathers and when it looks, where pre-listening attaches.
#pragma once

class TfrmMusik;
class Commands;
class ShowView;
class Prelisten;

Commands* wireCommands(TfrmMusik& frm);
// After the lists' texts are made: the view's first look reads them.
ShowView* wireShowView(TfrmMusik& frm);
Prelisten* wirePrelisten(TfrmMusik& frm);
