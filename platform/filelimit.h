// Open files: the soft limit raised to the hard one at start, and how many are open now, so
// that a server facing the network stops taking connections before the players, the log and
// the journal run short of files.
#pragma once

// Raises the soft RLIMIT_NOFILE to the hard limit; the limit in force afterwards (-1 where
// the system has none to tell).
int raiseFileLimit();
// The soft limit in force; -1 where the system has none to tell.
int fileLimit();
// Files open in this process now; -1 where the system cannot tell.
int openFileCount();
