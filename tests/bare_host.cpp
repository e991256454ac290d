// A host without Qt, as a plant application may be: loads the station library, reads the settings
// text from standard input, connects, sets the company, opens a modeless station and ends
// without LibExit. Exit status 0: the library let the process end cleanly. With --retry-offscreen
// a failed DBSyncXE is reported and made again with QT_QPA_PLATFORM=offscreen, as a host that
// goes on after the library's error.
//   bare_host LIBRARY [--station] [--retry-offscreen] < settings
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <iostream>
#include <iterator>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "bare_host: %s\n", dlerror());
        return 2;
    }
    using DBSyncXEFn = void (*)(std::intptr_t, std::intptr_t, const char*);
    using StationFn = void (*)(std::intptr_t, std::uint8_t);
    auto dbSync = reinterpret_cast<DBSyncXEFn>(dlsym(library, "DBSyncXE"));
    auto setEmpresa = reinterpret_cast<void (*)(double)>(dlsym(library, "SetEmpresa"));
    auto station = reinterpret_cast<StationFn>(dlsym(library, "Ex_F_ClassificacaoFinal"));
    auto lastError = reinterpret_cast<const char* (*)()>(dlsym(library, "KolmaLastError"));
    if (!dbSync || !setEmpresa || !station || !lastError)
        return 2;
    bool openStation = false;
    bool retryOffscreen = false;
    for (int i = 2; i < argc; ++i) {
        openStation = openStation || std::strcmp(argv[i], "--station") == 0;
        retryOffscreen = retryOffscreen || std::strcmp(argv[i], "--retry-offscreen") == 0;
    }
    const std::string settings((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    dbSync(0, 0, settings.c_str());
    if (*lastError()) {
        std::fprintf(stderr, "bare_host: DBSyncXE: %s\n", lastError());
        if (!retryOffscreen)
            return 3;
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        dbSync(0, 0, settings.c_str());
        if (*lastError()) {
            std::fprintf(stderr, "bare_host: DBSyncXE again: %s\n", lastError());
            return 3;
        }
    }
    setEmpresa(1);
    if (*lastError()) {
        std::fprintf(stderr, "bare_host: SetEmpresa: %s\n", lastError());
        return 3;
    }
    if (openStation) {
        station(0, 0);
        if (*lastError()) {
            std::fprintf(stderr, "bare_host: Ex_F_ClassificacaoFinal: %s\n", lastError());
            return 3;
        }
    }
    return 0; // no LibExit
}
