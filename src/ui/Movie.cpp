/*
 * Holds the one movie factory in a function-local static, built on first use, so setting it works
 * during static initialization too.
 */
#include "ui/Movie.h"

namespace {

TMovieFactory& Factory() {
    static TMovieFactory factory;
    return factory;
}

}  // namespace

void SetMovieFactory(TMovieFactory factory) { Factory() = std::move(factory); }

std::unique_ptr<TMovie> CreateMovie(const TString& name) { return Factory() ? Factory()(name) : nullptr; }
