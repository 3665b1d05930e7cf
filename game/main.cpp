// The game's start function. Until the application runner and the window exist it
// reports what this build of the engine can already do, so `make run` is never silent.
#include <cstdio>

int main() {
    std::puts("Tessavale: no window yet.");
    std::puts("This build has the engine's foundation: strings, value types, random numbers,");
    std::puts("clocks and tasks, the log file, XML and ZXML, the cipher, the file layer with");
    std::puts("packs, and the asset cache. The game itself arrives with the window layer.");
    return 0;
}
