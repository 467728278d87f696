// Just enough of the FUSE protocol for a folder that stalls: the start, attributes and look-up
// of one file, its open and close; reads and unknown names are left unanswered.
#include "support/stallingfolder.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <linux/fuse.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
constexpr uint64_t fileNode = 2;
constexpr uint64_t fileSize = 400000;
const char* fileName = "song.mp3";

fuse_attr attrOf(uint64_t node) {
    fuse_attr a{};
    a.ino = node;
    if (node == FUSE_ROOT_ID) {
        a.mode = S_IFDIR | 0755;
        a.nlink = 2;
    } else {
        a.mode = S_IFREG | 0644;
        a.nlink = 1;
        a.size = fileSize;
        a.blocks = (fileSize + 511) / 512;
    }
    a.blksize = 4096;
    return a;
}

void reply(int fd, uint64_t unique, int error, const void* data = nullptr, size_t size = 0) {
    std::vector<char> out(sizeof(fuse_out_header) + size);
    fuse_out_header header{};
    header.len = uint32_t(out.size());
    header.error = error;
    header.unique = unique;
    std::memcpy(out.data(), &header, sizeof header);
    if (size) std::memcpy(out.data() + sizeof header, data, size);
    (void)!::write(fd, out.data(), out.size());
}
} // namespace

StallingFolder::StallingFolder() {
    fd = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fd < 0) return;
    const QByteArray options =
        "fd=" + QByteArray::number(fd) + ",rootmode=40000,user_id=0,group_id=0";
    if (::mount("hufklang-test", QFile::encodeName(dir.path()).constData(), "fuse",
                MS_NOSUID | MS_NODEV, options.constData()) != 0) {
        ::close(fd);
        fd = -1;
        return;
    }
    server = std::thread([this] { serve(); });
}

StallingFolder::~StallingFolder() {
    watchdogCancelled = true;
    if (watchdog.joinable()) watchdog.join();
    release();
}

QString StallingFolder::path() const {
    return dir.path() + '/';
}

void StallingFolder::release() {
    std::lock_guard lock(releasing);
    if (fd < 0) return;
    quitting = true;
    if (server.joinable()) server.join();
    // Closing the device ends the connection: every call still waiting fails.
    ::close(fd);
    fd = -1;
    ::umount2(QFile::encodeName(dir.path()).constData(), MNT_DETACH);
}

void StallingFolder::releaseAfter(int ms) {
    watchdog = std::thread([this, ms] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!watchdogCancelled && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!watchdogCancelled) release();
    });
}

void StallingFolder::serve() {
    std::vector<char> buffer(FUSE_MIN_READ_BUFFER + (1 << 20));
    while (!quitting) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < ssize_t(sizeof(fuse_in_header))) continue;
        fuse_in_header in;
        std::memcpy(&in, buffer.data(), sizeof in);
        const char* body = buffer.data() + sizeof in;
        switch (in.opcode) {
        case FUSE_INIT: {
            fuse_init_in init;
            std::memcpy(&init, body, sizeof init);
            fuse_init_out out{};
            out.major = FUSE_KERNEL_VERSION;
            out.minor = std::min<uint32_t>(init.minor, FUSE_KERNEL_MINOR_VERSION);
            out.max_readahead = init.max_readahead;
            out.max_write = 4096;
            reply(fd, in.unique, 0, &out, sizeof out);
            break;
        }
        case FUSE_GETATTR: {
            fuse_attr_out out{};
            out.attr = attrOf(in.nodeid);
            reply(fd, in.unique, 0, &out, sizeof out);
            break;
        }
        case FUSE_LOOKUP:
            if (in.nodeid == FUSE_ROOT_ID && std::strcmp(body, fileName) == 0) {
                fuse_entry_out out{};
                out.nodeid = fileNode;
                out.generation = 1;
                out.attr = attrOf(fileNode);
                reply(fd, in.unique, 0, &out, sizeof out);
            }
            break; // any other name: never answered
        case FUSE_OPEN: {
            fuse_open_out out{};
            out.fh = 1;
            out.open_flags = FOPEN_DIRECT_IO;
            reply(fd, in.unique, 0, &out, sizeof out);
            break;
        }
        case FUSE_READ:
        case FUSE_INTERRUPT:
        case FUSE_FORGET:
        case FUSE_BATCH_FORGET:
            break; // reads stall; the others take no answer
        case FUSE_FLUSH:
        case FUSE_RELEASE:
        case FUSE_ACCESS:
            reply(fd, in.unique, 0);
            break;
        default:
            reply(fd, in.unique, -ENOSYS);
        }
    }
}
