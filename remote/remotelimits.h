// Every bound the phone remote's server keeps, in one place. A phone remote has a handful of
// phones, each with one page: these leave room for them and for nothing much more.
#pragma once

namespace RemoteLimits {
// Connections served at once, each on a thread of the server's: the pages, their WebSockets
// and the requests of pages loading. More wait in the system's queue without a file of ours.
inline constexpr int connections = 24;
// Accepted connections waiting for a free thread, and those the system queues before that.
inline constexpr int accepted = 8;
inline constexpr int backlog = 16;
// Connections from one address that are no paired page (a browser opens up to six at once to
// load a page); those beyond are cut off, looked at every `watchMs`.
inline constexpr int perAddress = 6;
// WebSockets that have not yet proven a key: from one address, and in all. Beyond the first,
// a new one is refused; beyond the second, the oldest gives way.
inline constexpr int waitingPerAddress = 4;
inline constexpr int waiting = 8;
// A request's header must come whole within this time and fit into these bytes.
inline constexpr int headerMs = 2000;
inline constexpr int headerBytes = 8192;
// A WebSocket message larger than this closes the connection (1009); the page's own are
// below 200 bytes, and those above 1024 are refused as too large.
inline constexpr int frameBytes = 4096;
// Bytes a WebSocket may have sent that no whole message has brought yet (civetweb keeps a
// frame whole before it hands it on): beyond, it is cut off, looked at every `watchMs`.
inline constexpr int unheardBytes = 64 * 1024;
inline constexpr int watchMs = 100;
// A page closed that has not answered its close frame within this time is cut off.
inline constexpr int closeAnswerMs = 1000;
// A WebSocket silent this long is asked whether it is there; one that answers none of six
// such questions is closed (after about 30 s).
inline constexpr int quietMs = 5000;
// Messages the program has queued for a page that does not read them; beyond, it is dropped.
inline constexpr int unreadBytes = 64 * 1024;
// Open files kept free for the players, the log, the journal and the lists: a connection that
// comes when fewer are free is refused.
inline constexpr int fileReserve = 128;
} // namespace RemoteLimits
