// libFuzzer target: the stored settings give back what was written (see settings_roundtrip.h).
#include "settings_roundtrip.h"

#include "platform/log.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {
// In memory where the system offers it: every set is a write with fsync.
const std::filesystem::path& Dir() {
    static const std::filesystem::path dir = [] {
        const std::filesystem::path shm = "/dev/shm";
        const auto base = std::filesystem::is_directory(shm) ? shm : std::filesystem::temp_directory_path();
        return base / ("aq-settings-fuzz-" + std::to_string(::getpid()));
    }();
    return dir;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        aq::Log::SetEcho(std::nullopt); // bad lines are expected here, by the thousand
        return true;
    }();
    (void)quiet;
    const std::string fault = aq::test::SettingsRoundTripFault(data, size, Dir());
    // Removed after every input: the fuzzer ends a run without the process's exit handlers.
    std::error_code ec;
    std::filesystem::remove_all(Dir(), ec);
    aq::Log::Clear();
    if (!fault.empty()) {
        std::fprintf(stderr, "%s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
