#pragma once
// A movie played by the movie player control over the whole client area of the program's
// window. While it plays, the window manager draws nothing and the engine's cursor is hidden;
// with input allowed the movie takes the mouse and keys, otherwise a window over it keeps
// the mouse away. Where no player can be hosted, Start fails (with one log line) and leaves
// everything as it was, so that the scripts take their fallback.

#include <memory>
#include <string>

#include "core/TString.h"

class TFlashControlHost;

class TFlashMovie {
public:
    // The movie file's name, under the assets folder or as a path of its own.
    explicit TFlashMovie(const TString& name);
    ~TFlashMovie();
    TFlashMovie(const TFlashMovie&) = delete;
    TFlashMovie& operator=(const TFlashMovie&) = delete;

    // With `translate` the movie's texts come from the string table: every variable that the
    // movie names in its "textvarnames" takes the text of its name.
    bool Start(bool loop, bool translate, bool allowInput);
    bool IsPlaying();
    // Ends the movie and gives the window back to the engine; nothing when none plays.
    void Stop();

private:
    // The control in its windows over the client area, with the movie loaded; false with
    // the reason.
    bool CreateControl(bool loop, bool translate, bool allowInput, std::string& reason);
    bool Setup(bool loop, bool translate, std::string& reason);
    bool TranslateTexts(std::string& reason);

    TString mName;
    std::unique_ptr<TFlashControlHost> mHost;
};
