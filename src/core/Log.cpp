#include "core/Log.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>

namespace {

constexpr long kWrapAt = 102400;
constexpr long kWrapTo = 51200;
constexpr int kMaxMessage = 29999;
constexpr const char* kWrapBanner =
    "\r\n\r\n\r\n\r\n ****************** LOG WRAP AROUND ******************\r\n\r\n\r\n\r\n";

std::mutex gLogMutex;
TString gLogPath;
long gWriteOffset = 0;

// Without a log folder the log goes to a fixed file in the system's temporary folder.
std::string FallbackPath() {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/tessavale.log";
}

FILE* OpenForUpdate(const char* path) {
    FILE* f = std::fopen(path, "r+b");
    return f ? f : std::fopen(path, "wb");
}

// The C library's asctime form without its newline, in English whatever the locale.
std::string TimeStamp() {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    char text[64];
    std::snprintf(text, sizeof text, "%s %s %2d %02d:%02d:%02d %d", kDays[t.tm_wday % 7], kMonths[t.tm_mon % 12],
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, t.tm_year + 1900);
    return text;
}

}  // namespace

void SetLogFolder(const char* folder) {
    std::lock_guard<std::mutex> lock(gLogMutex);
    ::mkdir(folder, 0755);
    gLogPath = TString(folder) + TString("/logfile.txt");
    std::remove(gLogPath.CStr());
    gWriteOffset = 0;
}

TString GetLogPath() {
    std::lock_guard<std::mutex> lock(gLogMutex);
    return gLogPath;
}

void LogPrintf(const char* fmt, ...) {
    // Format outside the lock; the message is cut to its limit here.
    std::string message(kMaxMessage + 1, '\0');
    va_list args;
    va_start(args, fmt);
    int n = std::vsnprintf(message.data(), message.size(), fmt, args);
    va_end(args);
    message.resize(n < 0 ? 0 : std::min(n, kMaxMessage));
    // The file is a text file in the Windows sense: every line feed is stored as CR LF,
    // and the wrap offsets count those bytes.
    std::string line = TimeStamp() + ": ";
    for (char c : message) {
        if (c == '\n') line += '\r';
        line += c;
    }
    line += "\r\n";

    std::lock_guard<std::mutex> lock(gLogMutex);
    FILE* f = gLogPath.IsEmpty() ? nullptr : OpenForUpdate(gLogPath.CStr());
    if (!f) f = OpenForUpdate(FallbackPath().c_str());
    if (!f) return;
    if (gWriteOffset <= kWrapAt) {
        std::fseek(f, gWriteOffset, SEEK_SET);
    } else {
        std::fseek(f, kWrapTo, SEEK_SET);
        gWriteOffset = kWrapTo;
        std::fputs(kWrapBanner, f);
    }
    std::fwrite(line.data(), 1, line.size(), f);
    gWriteOffset = std::ftell(f);
    std::fflush(f);
    std::fclose(f);
}
