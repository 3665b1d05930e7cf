/*
 * Works the mouse and keyboard of an X display by running xdotool, a process of its own for each
 * action, and takes exit status 0 as success. Success says only that the tool ran well, not that
 * the program has handled the input; the player asks the agent about that for pointer moves.
 * Screen pipes a dump of the root window into a temporary file, and ParsePpm turns its bytes into
 * the frame.
 */
#include "XInput.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "Process.h"
#include "TGameInstall.h"

namespace harness {

namespace {

// X's button numbers. Null for another name makes Button fail without starting xdotool.
const char* ButtonNumber(const std::string& button) {
    if (button == "left") return "1";
    if (button == "middle") return "2";
    if (button == "right") return "3";
    return nullptr;
}

}  // namespace

bool TXInput::Run(const std::vector<std::string>& arguments) {
    TProcess tool;
    if (!tool.Start("xdotool", arguments, EnvironmentWith({"DISPLAY=" + mDisplay}))) return false;
    // A tool that gives no exit status within 20 seconds compares unequal to 0, and so fails.
    return tool.Wait(std::chrono::seconds(20)) == std::optional<int>(0);
}

bool TXInput::Move(int screenX, int screenY) {
    // No --sync: it would wait for ever for a pointer that is already there. The player waits
    // for the program to see the move instead.
    return Run({"mousemove", std::to_string(screenX), std::to_string(screenY)});
}

bool TXInput::Button(const std::string& button, bool down) {
    const char* number = ButtonNumber(button);
    return number && Run({down ? "mousedown" : "mouseup", number});
}

bool TXInput::Wheel(int notches) {
    // Buttons 4 and 5 are the wheel turned away from the user and towards.
    const std::string button = notches > 0 ? "4" : "5";
    // One click for each notch: -2 clicks button 5 twice, and 0 does nothing and succeeds.
    for (int i = 0; i < std::abs(notches); ++i) {
        if (!Run({"click", button})) return false;
    }
    return true;
}

bool TXInput::Key(const std::string& name, bool down) { return Run({down ? "keydown" : "keyup", name}); }

bool TXInput::Press(const std::string& chord) { return Run({"key", chord}); }

// The "--" ends the options, so a text that begins with a dash is typed and not read as one.
bool TXInput::Type(const std::string& text) { return Run({"type", "--delay", "25", "--", text}); }

bool TXInput::Screen(TFrame& frame, std::string* why) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tessavale-screen-XXXXXX").string();
    char* name = pattern.data();
    // mkstemp writes the real name over the X's in `pattern` itself, so the command below must be
    // put together after this call.
    const int fd = mkstemp(name);
    if (fd < 0) {
        if (why) *why = "no temporary file";
        return false;
    }
    close(fd);
    TProcess shell;
    // Our own display name and file name: nothing from outside reaches the command.
    const std::string command = "xwd -root -silent -display " + mDisplay + " | xwdtopnm 2>/dev/null > " + pattern;
    // The shell reports the status of the last command in the pipe, so a failure of xwd alone may
    // show only as a picture that does not parse.
    const bool ran = shell.Start("/bin/sh", {"-c", command}) && shell.Wait(std::chrono::seconds(30)) == 0;
    std::string bytes;
    const bool read = ran && ReadFile(name, bytes);
    std::remove(name);
    if (!read || !ParsePpm(bytes, frame)) {
        if (why) {
            *why = !ran ? "xwd or xwdtopnm failed on " + mDisplay
                        : "xwd gave no picture of the screen (" + std::to_string(bytes.size()) + " bytes)";
        }
        return false;
    }
    return true;
}

// Takes the binary form "P6" only, and leaves `frame` untouched unless all the pixel data is
// there.
bool ParsePpm(const std::string& bytes, TFrame& frame) {
    size_t at = 0;
    auto number = [&](int& value) {
        while (at < bytes.size() && (std::isspace(static_cast<unsigned char>(bytes[at])) || bytes[at] == '#')) {
            if (bytes[at] == '#') {
                while (at < bytes.size() && bytes[at] != '\n') ++at;
            } else {
                ++at;
            }
        }
        size_t digits = 0;
        value = 0;
        // Six digits at most keep the value within an int.
        while (at < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[at])) && digits < 6) {
            value = value * 10 + (bytes[at++] - '0');
            ++digits;
        }
        return digits > 0;
    };
    if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] != '6') return false;
    at = 2;
    int width = 0, height = 0, max = 0;
    if (!number(width) || !number(height) || !number(max) || max <= 0 || max > 65535 || width <= 0 || height <= 0)
        return false;
    // Exactly one is skipped, since a pixel byte may itself look like a blank.
    ++at;  // the one blank after the header
    // Channels of more than 255 levels take two bytes, the high one first.
    const size_t channel = max > 255 ? 2 : 1;
    const size_t needed = static_cast<size_t>(width) * height * 3 * channel;
    if (bytes.size() < at + needed) return false;
    frame.width = width;
    frame.height = height;
    frame.pixels.resize(static_cast<size_t>(width) * height);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    auto level = [&](size_t index) {
        const uint32_t value = channel == 2 ? uint32_t(data[index * 2]) << 8 | data[index * 2 + 1] : data[index];
        // Scales to 0..255: with a maximum of 1023, 512 becomes 127.
        return value * 255 / static_cast<uint32_t>(max);
    };
    // Opaque alpha on top, then red, green, blue: 255, 128, 0 becomes 0xFFFF8000.
    for (size_t i = 0; i < frame.pixels.size(); ++i)
        frame.pixels[i] = 0xFF000000u | level(i * 3) << 16 | level(i * 3 + 1) << 8 | level(i * 3 + 2);
    return true;
}

}  // namespace harness
