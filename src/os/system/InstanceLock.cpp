#include "os/system/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace os {
namespace {

// Addresses live in the abstract socket namespace (no file to clean up, no path length to
// outgrow) and always take this form: a fixed prefix, then hexadecimal digits.
constexpr char kAddressPrefix[] = "tessavale-instance-";
constexpr size_t kMaxAddress = 64;

std::string AddressFor(const std::string& path) {
    uint64_t hash = 1469598103934665603ull;  // FNV-1a over the lock's path and the user
    for (unsigned char c : path) hash = (hash ^ c) * 1099511628211ull;
    char text[kMaxAddress];
    std::snprintf(text, sizeof text, "%s%016llx%x", kAddressPrefix, static_cast<unsigned long long>(hash),
                  static_cast<unsigned>(geteuid()));
    return text;
}

bool IsWellFormed(const std::string& address) {
    const size_t prefix = sizeof kAddressPrefix - 1;
    if (address.size() <= prefix || address.size() >= kMaxAddress || address.compare(0, prefix, kAddressPrefix) != 0)
        return false;
    for (size_t i = prefix; i < address.size(); ++i)
        if (!std::strchr("0123456789abcdef", address[i])) return false;
    return true;
}

socklen_t MakeAddress(const std::string& address, sockaddr_un* out) {
    std::memset(out, 0, sizeof *out);
    out->sun_family = AF_UNIX;
    // A leading zero byte puts the name in the abstract namespace.
    std::memcpy(out->sun_path + 1, address.data(), address.size());
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + address.size());
}

int Listen(const std::string& address) {
    int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listener < 0) return -1;
    sockaddr_un name;
    const socklen_t length = MakeAddress(address, &name);
    if (bind(listener, reinterpret_cast<sockaddr*>(&name), length) != 0 || listen(listener, 4) != 0) {
        close(listener);
        return -1;
    }
    return listener;
}

// The file holds the address and a line feed, nothing more.
void WriteAddress(int file, const std::string& address) {
    const std::string line = address + "\n";
    if (ftruncate(file, 0) != 0) return;
    if (pwrite(file, line.data(), line.size(), 0) != static_cast<ssize_t>(line.size())) (void)ftruncate(file, 0);
}

std::string ReadAddress(const std::string& path) {
    int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) return {};
    char text[kMaxAddress + 1] = {};
    const ssize_t got = read(file, text, kMaxAddress);
    close(file);
    if (got <= 0) return {};
    std::string address(text, static_cast<size_t>(got));
    const size_t end = address.find('\n');
    if (end == std::string::npos) return {};
    address.resize(end);
    return address;
}

bool SameUser(int connection) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == geteuid();
}

}  // namespace

TInstanceLockResult TInstanceLock::Acquire(const std::string& path) {
    if (mFile >= 0) return TInstanceLockResult::kAcquired;
    int file = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (file < 0) return TInstanceLockResult::kFailed;
    int result;
    do {
        result = flock(file, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        bool held = errno == EWOULDBLOCK;
        close(file);
        return held ? TInstanceLockResult::kHeldElsewhere : TInstanceLockResult::kFailed;
    }
    mFile = file;
    // Without a listener the lock still keeps other copies out; they just cannot reach us.
    const std::string address = AddressFor(path);
    mListener = Listen(address);
    WriteAddress(mFile, mListener >= 0 ? address : std::string());
    return TInstanceLockResult::kAcquired;
}

void TInstanceLock::Release() {
    if (mListener >= 0) {
        close(mListener);
        mListener = -1;
    }
    if (mFile < 0) return;
    // The file stays: removing it could let a third copy lock a new file while a second one
    // still holds the old.
    (void)ftruncate(mFile, 0);
    flock(mFile, LOCK_UN);
    close(mFile);
    mFile = -1;
}

bool TInstanceLock::TakeActivationRequest() {
    if (mListener < 0) return false;
    bool asked = false;
    for (;;) {
        int connection = accept4(mListener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) break;
        // A connection is the whole request; what it would say is not read.
        if (SameUser(connection)) asked = true;
        close(connection);
    }
    return asked;
}

bool TInstanceLock::AskHolderToActivate(const std::string& path) {
    const std::string address = ReadAddress(path);
    if (!IsWellFormed(address)) return false;
    int connection = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connection < 0) return false;
    sockaddr_un name;
    const socklen_t length = MakeAddress(address, &name);
    const bool reached = connect(connection, reinterpret_cast<sockaddr*>(&name), length) == 0;
    close(connection);
    return reached;
}

}  // namespace os
