// The program's entry: everything happens inside the engine's runner, which calls GameMain.
#include <string>

#include "ProductInfo.h"
#include "assembly/EngineAssembly.h"
#include "app/ApplicationRunner.h"

void GameMain(TApplication& application, const char* commandLine);

int main(int argc, char** argv) {
    // The engine reads its switches from one command-line text.
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
    }
    InstallEngineSubsystems();
    int exitCode = RunApplication(commandLine.c_str(), os::kShowNormal, &GameMain, false, GameProductInfo());
    ShutdownEngineSubsystems();
    return exitCode;
}
