// libFuzzer target for the save-file reader. A short run: scripts/test.sh; a longer one:
//   build/fuzz/tests/records/fuzz_save_reader -max_total_time=3600 -rss_limit_mb=512 \
//       -malloc_limit_mb=256 tests/records/corpus
#include "save_reader_check.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    aq::test::CheckSaveReader(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
