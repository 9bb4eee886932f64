// aq-render-icon SIZE OUT.png: the game's icon as a PNG, for the installed icon theme.
#include "platform/backend-sdl/app_icon.h"

#include <stb_image_write.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: aq-render-icon SIZE OUT.png\n");
        return 2;
    }
    const int n = std::atoi(argv[1]);
    if (n < 8 || n > 1024) {
        std::fprintf(stderr, "aq-render-icon: size %s is not within 8 to 1024\n", argv[1]);
        return 2;
    }
    const auto px = aq::AppIconPixels(n);
    if (!stbi_write_png(argv[2], n, n, 4, px.data(), n * 4)) {
        std::fprintf(stderr, "aq-render-icon: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
