#pragma once
// A movie played over the whole program window. The movie host provides them through the
// factory; without one (no movie player on this platform) every start fails and the scripts
// take their fallback (a splash picture).

#include <functional>
#include <memory>

#include "core/TString.h"

class TMovie {
public:
    virtual ~TMovie() = default;
    virtual bool Start(bool loop, bool translate, bool allowInput) = 0;
    virtual bool IsPlaying() = 0;
    virtual void Stop() = 0;
};

using TMovieFactory = std::function<std::unique_ptr<TMovie>(const TString& name)>;

void SetMovieFactory(TMovieFactory factory);
// A new movie of that name, null when there is no movie player.
std::unique_ptr<TMovie> CreateMovie(const TString& name);
