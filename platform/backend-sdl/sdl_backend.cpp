// Sections:
//   [window]    opening, icon, placement remembered in the stored settings
//   [events]    SDL events to the engine's input: mouse as the single touch, touches, keys
//   [drawing]   the portrait viewport, the 3D scene, the widgets, presenting, screenshots
#include "platform/backend-sdl/sdl_backend.h"

#include "platform/backend-sdl/app_icon.h"
#include "platform/backend-sdl/gl_scene.h"
#include "platform/backend-sdl/widget_draw.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/storage.h"
#include "platform/ui.h"

#include <SDL.h>
#include <fontconfig/fontconfig.h>
// Has to stand before GL/gl.h, which reads it to decide whether the newer GL entry points are
// declared as plain functions.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>

#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string_view>
#include <vector>

namespace aq {

namespace {

// Where fonts-dejavu-core puts its files, for a system whose font configuration finds nothing.
constexpr const char* kDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kDefaultBoldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// The file of the system's best match for the game's face, asked of the font configuration so
// a system that keeps its fonts elsewhere still gets one. Empty when there is no TrueType or
// OpenType match (Dear ImGui reads only those).
std::filesystem::path SystemFont() {
    // Stays empty on every failure below, which LoadFont takes as the signal to try the fixed
    // paths.
    std::filesystem::path found;
    // This configuration belongs to this function, so each path that got one ends in
    // FcConfigDestroy; the pattern and the match are released before it.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return found;
    if (FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("DejaVu Sans:bold"))) {
        // The format is a preference in the match, not a filter: fontconfig returns its nearest
        // font even when nothing fits. That is why the extension is tested again below.
        FcPatternAddString(pattern, FC_FONTFORMAT, reinterpret_cast<const FcChar8*>("TrueType"));
        // Both substitutions have to run before FcFontMatch, which expects a pattern with the
        // configuration's rules and the defaults already filled in.
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
            FcChar8* file = nullptr;
            // The string stays owned by the match, so it is copied into a path before
            // FcPatternDestroy frees it.
            if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
                const std::filesystem::path path(reinterpret_cast<const char*>(file));
                std::string ext = path.extension().string();
                // Lower-cased so that a file ending in .TTF passes too. The cast to unsigned char
                // is needed because tolower is undefined for negative char values.
                for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                if (ext == ".ttf" || ext == ".otf" || ext == ".ttc") found = path;
            }
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
    }
    FcConfigDestroy(config);
    return found;
}

// A scripted or real mouse event waiting for its frame.
struct MouseEvent {
    // In layout pixels with the origin at the bottom left, as ToLayout returns them and QueueMouse
    // takes them.
    Vector2 layout;
    // The left button's state as of this event, not a change of it; a plain move carries the state
    // too, and FeedMouse finds presses and releases by comparing.
    bool down;
    bool scripted = false; // a driver's event takes a frame of its own, as its script intends
};

// The window's icon (app_icon.h), copied into a surface SDL takes.
SDL_Surface* MakeIcon() {
    const int n = 64;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, n, n, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    const auto px = AppIconPixels(n);
    // Copied row by row because SDL may pad a surface's rows: pitch can be more than the 64 * 4 =
    // 256 bytes of one icon row.
    for (int y = 0; y < n; ++y)
        std::memcpy(static_cast<uint8_t*>(s->pixels) + y * s->pitch,
                    px.data() + static_cast<std::size_t>(y) * n * 4, static_cast<std::size_t>(n) * 4);
    // The caller owns the surface; Open frees it once the window has taken the icon.
    return s;
}

// Translates the keys the engine is told about. Any other key gives None, which PollEvents drops,
// so a new key needs a case here before it can reach Input.
KeyCode KeyOf(SDL_Keycode k) {
    switch (k) {
    case SDLK_SPACE:
        return KeyCode::Space;
    case SDLK_s:
        return KeyCode::S;
    case SDLK_l:
        return KeyCode::L;
    case SDLK_i:
        return KeyCode::I;
    case SDLK_q:
        return KeyCode::Q;
    case SDLK_e:
        return KeyCode::E;
    case SDLK_d:
        return KeyCode::D;
    case SDLK_LALT:
        return KeyCode::LeftAlt;
    case SDLK_LCTRL:
        return KeyCode::LeftControl;
    case SDLK_ESCAPE:
        return KeyCode::Escape;
    case SDLK_RETURN:
        return KeyCode::Return;
    default:
        return KeyCode::None;
    }
}

} // namespace

// Everything the backend owns. The handles start null and `imgui` false, so the destructor can run
// after Open has given up at any step and release just what was made.
struct SdlBackend::Impl {
    Engine* engine = nullptr;
    WindowOptions options;
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    std::unique_ptr<GlScene> scene;
    ImFont* font = nullptr;
    // True once the ImGui context exists; the destructor shuts down ImGui and its two backends
    // only then.
    bool imgui = false;

    std::deque<MouseEvent> mouse; // waiting mouse presses, releases and moves
    // The button as FeedMouse last applied it. It trails the real button while events still wait
    // in `mouse`.
    bool mouseDown = false;
    bool mouseTouch = false; // finger 0 is the left button's, from its press to its release
    Vector2 mouseAt{0.f};
    std::map<SDL_FingerID, int> fingers; // SDL's finger ids to ours
    // Zero means FrameTime has not been called yet.
    Uint64 lastCounter = 0;

    // The order matters: the scene and ImGui's renderer go while the GL context still exists, then
    // the context, then its window. The last call pairs with the SDL_InitSubSystem in Open.
    ~Impl() {
        scene.reset();
        if (imgui) {
            ImGui_ImplOpenGL3_Shutdown();
            ImGui_ImplSDL2_Shutdown();
            ImGui::DestroyContext();
        }
        if (gl) SDL_GL_DeleteContext(gl);
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // ---- [window] ------------------------------------------------------------------------

    // Remembered placement, or a window of the layout's shape filling most of the display.
    SDL_Rect Placement() const {
        // Used as it stands if SDL cannot report the first display. It would give a height of 1024
        // * 0.9 = 921 and, for a 720 by 1280 layout, a width of 921 * 720 / 1280 = 518.
        SDL_Rect usable{0, 0, 1280, 1024};
        SDL_GetDisplayUsableBounds(0, &usable);
        int h = static_cast<int>(static_cast<float>(usable.h) * 0.9f);
        int w = h * options.layoutWidth / options.layoutHeight;
        SDL_Rect r{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h};
        // A stored size counts only when both halves are there, and is clamped so that a damaged
        // value cannot give an unusable window.
        if (Settings::HasKey("WindowWidth") && Settings::HasKey("WindowHeight")) {
            r.w = std::clamp(Settings::GetInt("WindowWidth"), 200, 8192);
            r.h = std::clamp(Settings::GetInt("WindowHeight"), 200, 8192);
            // WindowX stands for the pair, since StorePlacement writes X and Y together.
            if (Settings::HasKey("WindowX")) {
                r.x = Settings::GetInt("WindowX");
                r.y = Settings::GetInt("WindowY");
                // A display that is gone must not leave the window off screen.
                SDL_Rect all{0, 0, 0, 0};
                // The first union with the empty rectangle yields the first display itself;
                // further displays widen it to the box around them all.
                for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
                    SDL_Rect d;
                    if (SDL_GetDisplayBounds(i, &d) == 0) SDL_UnionRect(&all, &d, &all);
                }
                // Tests a point a little inside the top left corner, so a window slightly over the
                // edge keeps its place. With one 1920 by 1080 display at 0,0, a window at -10,-10
                // tests 10,10 and stays, while one at 1910,0 tests 1930,20 and is centred.
                SDL_Point p{r.x + 20, r.y + 20};
                if (!SDL_PointInRect(&p, &all)) r.x = r.y = SDL_WINDOWPOS_CENTERED;
            }
        }
        return r;
    }

    // Runs when PollEvents sees the window closing and again from the backend's destructor. In
    // fullscreen only the flag is written, so the last windowed position and size survive for the
    // next start.
    void StorePlacement() {
        if (!window || !Engine::exists()) return;
        const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        Settings::SetInt("WindowFullscreen", full ? 1 : 0);
        if (!full) {
            int x = 0, y = 0, w = 0, h = 0;
            SDL_GetWindowPosition(window, &x, &y);
            SDL_GetWindowSize(window, &w, &h);
            Settings::SetInt("WindowX", x);
            Settings::SetInt("WindowY", y);
            Settings::SetInt("WindowWidth", w);
            Settings::SetInt("WindowHeight", h);
        }
        Settings::Save();
    }

    // Needs a current ImGui context. The font comes from the options, else from fontconfig, else
    // from the fixed paths; on failure it fills in `error` itself, so Open just returns null.
    bool LoadFont(std::string* error) {
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr; // no imgui.ini next to the player's files
        ImFontConfig cfg;
        cfg.OversampleH = 2;
        // Pairs of first and last code point, both included, ended by a zero. Static because ImGui
        // keeps the pointer and reads it when the atlas is built, after this function has
        // returned.
        static const ImWchar ranges[] = {0x0020, 0x00FF, 0x0100, 0x017F, 0x0400, 0x052F, 0x2010, 0x205E,
                                         0x20A0, 0x20CF, 0x2190, 0x21FF, 0x25A0, 0x25FF, 0};
        std::filesystem::path path = options.font;
        if (path.empty()) path = SystemFont();
        if (path.empty()) path = std::filesystem::exists(kDefaultBoldFont) ? kDefaultBoldFont : kDefaultFont;
        // Baked large once; labels of every size scale it down.
        font = io.Fonts->AddFontFromFileTTF(path.string().c_str(), 44.f, &cfg, ranges);
        if (!font) {
            if (error) *error = "cannot load the font " + path.string() + " (install fonts-dejavu-core)";
            return false;
        }
        return true;
    }

    // ---- [events] ------------------------------------------------------------------------

    // Window points to layout pixels.
    Vector2 ToLayout(float wx, float wy) const {
        // Window y runs down and layout y up, hence the subtraction. For a 720 by 1280 layout in a
        // 1000 by 640 window the scale is 0.5 and originX 320, so the point 500,160 becomes (500 -
        // 320) / 0.5 = 360 and 1280 - 160 / 0.5 = 960. Points in the margins are not clamped and
        // fall outside the layout.
        LayoutMapping m = Mapping();
        return {(wx - m.originX) / m.scale, m.layoutHeight - (wy - m.originY) / m.scale};
    }

    // Takes the smaller of the two ratios so the whole layout fits, and splits the leftover space
    // evenly. It is worked out anew on each call, so a resize needs no handling elsewhere. The
    // units are window points, not drawable pixels.
    LayoutMapping Mapping() const {
        int w = 1, h = 1;
        SDL_GetWindowSize(window, &w, &h);
        LayoutMapping m;
        m.layoutHeight = static_cast<float>(options.layoutHeight);
        m.scale = std::min(static_cast<float>(w) / static_cast<float>(options.layoutWidth),
                           static_cast<float>(h) / static_cast<float>(options.layoutHeight));
        m.originX = (static_cast<float>(w) - static_cast<float>(options.layoutWidth) * m.scale) * 0.5f;
        m.originY = (static_cast<float>(h) - static_cast<float>(options.layoutHeight) * m.scale) * 0.5f;
        return m;
    }

    void ToggleFullscreen() {
        const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    }

    void Touch(const SDL_TouchFingerEvent& f) {
        int w = 1, h = 1;
        SDL_GetWindowSize(window, &w, &h);
        // SDL gives finger positions as fractions of the window, so they are scaled to points
        // first.
        Vector2 p = ToLayout(f.x * static_cast<float>(w), f.y * static_cast<float>(h));
        Input& in = engine->input();
        if (f.type == SDL_FINGERDOWN) {
            // Takes the lowest id not in use: with 0 and 1 down and 0 lifted, the next finger is 0
            // again.
            int id = 0;
            while (std::any_of(fingers.begin(), fingers.end(), [&](auto& kv) { return kv.second == id; }))
                ++id;
            fingers[f.fingerId] = id;
            in.beginTouch(id, p);
            return;
        }
        auto it = fingers.find(f.fingerId);
        // A move or lift of a finger whose press was not recorded here has no id to report, so it
        // is dropped.
        if (it == fingers.end()) return;
        if (f.type == SDL_FINGERMOTION) {
            in.moveTouch(it->second, p);
        } else {
            // Only SDL_FINGERUP gets here, as PollEvents passes on just three event types. Erasing
            // the entry frees the id for reuse.
            in.endTouch(it->second);
            fingers.erase(it);
        }
    }

    // Mouse: one press or release per frame, so a quick click still gives a Began frame and
    // an Ended frame. The button drives finger 0 only from its press to its release, so a
    // touch the automation driver put down lives as the driver says; a mouse that only moves
    // moves the pointer, and only while no finger is down.
    void FeedMouse() {
        Input& in = engine->input();
        bool moved = false;
        while (!mouse.empty()) {
            MouseEvent e = mouse.front();
            // Compared before mouseDown is overwritten. From a released button, a queue of move,
            // press, release gives the move and the press to this frame and leaves the release for
            // the next.
            const bool change = e.down != mouseDown;
            mouse.pop_front();
            mouseAt = e.layout;
            mouseDown = e.down;
            moved = true;
            if (change || e.scripted) break;
        }
        // The events taken above have still updated mouseAt and mouseDown. If the button was let
        // go meanwhile, mouseTouch is still set, so the release is delivered once the fingers are
        // up.
        if (!fingers.empty()) return; // a touch screen drives the touches itself
        // mouseTouch keeps this branch open for one more frame after the button goes up, so that
        // the touch is ended; the assignment below then closes it.
        if (mouseDown || mouseTouch) {
            in.pointerAsTouch(mouseDown, mouseAt);
            mouseTouch = mouseDown;
        } else if (moved && in.touches_.empty()) {
            in.setPointer(mouseAt);
        }
    }
};

SdlBackend::SdlBackend(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

SdlBackend::~SdlBackend() {
    // Done here rather than in Impl's destructor's wake: the window must still exist to be asked
    // for its position and size.
    impl_->StorePlacement();
}

// Once the Impl exists, any early return lets its destructor undo the steps done so far. Before
// that point each failure has to clean up by itself.
std::unique_ptr<SdlBackend> SdlBackend::Open(Engine& engine, const WindowOptions& options,
                                             std::string* error) {
    auto fail = [&](std::string why) -> std::unique_ptr<SdlBackend> {
        if (error) *error = std::move(why);
        return nullptr;
    };
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail(std::string("no display: ") + SDL_GetError());
    // With no display SDL falls back to drivers that draw nowhere, and the game would run on
    // unseen; a driver the user chose with SDL_VIDEODRIVER is taken as meant.
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    if (const char* driver = SDL_GetCurrentVideoDriver();
        (!chosen || !*chosen) && driver &&
        (std::string_view(driver) == "offscreen" || std::string_view(driver) == "dummy")) {
        std::string why = std::string("no display: no X11 or Wayland display answered (DISPLAY, "
                                      "WAYLAND_DISPLAY), only SDL's ") +
                          driver + " driver";
        // No Impl owns the video subsystem yet, so it is shut down by hand.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return fail(std::move(why));
    }
    auto impl = std::make_unique<Impl>();
    impl->engine = &engine;
    impl->options = options;
    // The engine sees the layout's size as the screen, not the window's; resizing the window
    // changes only the mapping.
    Screen::width = options.layoutWidth;
    Screen::height = options.layoutHeight;

    // SDL reads these attributes when the window and context are created, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    // With both hints off, one contact enters through one route only. Otherwise a finger would
    // arrive both in Touch and in the mouse queue and be counted twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0"); // touches arrive as touches, not as a mouse
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_Rect at = impl->Placement();
    impl->window = SDL_CreateWindow(options.title.c_str(), at.x, at.y, at.w, at.h,
                                    SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!impl->window) return fail(std::string("cannot open a window: ") + SDL_GetError());
    if (SDL_Surface* icon = MakeIcon()) {
        SDL_SetWindowIcon(impl->window, icon);
        SDL_FreeSurface(icon);
    }
    impl->gl = SDL_GL_CreateContext(impl->window);
    if (!impl->gl) return fail(std::string("no OpenGL 3.3 core context: ") + SDL_GetError());
    SDL_GL_MakeCurrent(impl->window, impl->gl);
    SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
    // The window is created at its windowed placement first, so leaving fullscreen has a size and
    // position to go back to.
    if (Settings::GetInt("WindowFullscreen", 0) == 1)
        SDL_SetWindowFullscreen(impl->window, SDL_WINDOW_FULLSCREEN_DESKTOP);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    impl->imgui = true;
    ImGui_ImplSDL2_InitForOpenGL(impl->window, impl->gl);
    ImGui_ImplOpenGL3_Init("#version 330 core");
    if (!impl->LoadFont(error)) return nullptr;

    // Made only now because it needs the GL context to be current.
    impl->scene = std::make_unique<GlScene>();
    std::string why;
    if (!impl->scene->ok(&why)) return fail("the scene shaders do not build: " + why);
    Log::Info(std::string("window: OpenGL ") + reinterpret_cast<const char*>(glGetString(GL_VERSION)) +
              " on " + reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<SdlBackend>(new SdlBackend(std::move(impl)));
}

bool SdlBackend::PollEvents() {
    Impl& s = *impl_;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // ImGui is shown each event but its answer is ignored, so it does not keep any from the
        // engine.
        ImGui_ImplSDL2_ProcessEvent(&e);
        Input& in = s.engine->input();
        switch (e.type) {
        case SDL_QUIT:
            closing_ = true;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) closing_ = true;
            break;
        case SDL_MOUSEMOTION:
            // A move takes the button state of the event queued before it, or the applied state if
            // none waits. A move after a queued press is thus part of a drag and is not mistaken
            // for a release.
            if (e.motion.which != SDL_TOUCH_MOUSEID)
                s.mouse.push_back({s.ToLayout(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)),
                                   s.mouse.empty() ? s.mouseDown : s.mouse.back().down});
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            // Only the left button goes through the queue and acts as a touch; right and middle
            // are set at once as buttons 1 and 2.
            if (e.button.button == SDL_BUTTON_LEFT)
                s.mouse.push_back({s.ToLayout(static_cast<float>(e.button.x), static_cast<float>(e.button.y)),
                                   e.type == SDL_MOUSEBUTTONDOWN});
            else if (e.button.button == SDL_BUTTON_RIGHT || e.button.button == SDL_BUTTON_MIDDLE)
                in.setMouseButton(e.button.button == SDL_BUTTON_RIGHT ? 1 : 2, e.type == SDL_MOUSEBUTTONDOWN);
            break;
        case SDL_MOUSEWHEEL:
            in.addScroll(static_cast<float>(e.wheel.y));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            s.Touch(e.tfinger);
            break;
        case SDL_KEYDOWN:
            // Repeats are ignored so that holding F11 switches once. KeyOf has no case for F11, so
            // the engine does not hear of it.
            if (e.key.keysym.sym == SDLK_F11 && !e.key.repeat) s.ToggleFullscreen();
            if (KeyCode k = KeyOf(e.key.keysym.sym); k != KeyCode::None) in.setKeyDown(k, true);
            break;
        case SDL_KEYUP:
            if (KeyCode k = KeyOf(e.key.keysym.sym); k != KeyCode::None) {
                in.setKeyDown(k, false);
                in.releaseKey(k);
            }
            break;
        default:
            break;
        }
    }
    // Called even when SDL had no events, because presses and releases left from earlier frames
    // still wait their turn.
    s.FeedMouse();
    // Saved while the window is still open; the destructor saves again later.
    if (closing_) s.StorePlacement();
    return !closing_;
}

float SdlBackend::FrameTime() {
    Impl& s = *impl_;
    const Uint64 now = SDL_GetPerformanceCounter();
    float dt = 1.f / 60.f;
    // Subtracted as integers and divided as doubles, since a large counter would lose its low
    // digits in a float.
    if (s.lastCounter != 0)
        dt = static_cast<float>(static_cast<double>(now - s.lastCounter) /
                                static_cast<double>(SDL_GetPerformanceFrequency()));
    s.lastCounter = now;
    // The lower limit keeps the step above zero when two calls fall close together; a stall of 2 s
    // counts as 0.1 s.
    return std::clamp(dt, 0.0005f, 0.1f);
}

// Marked as scripted, so FeedMouse stops after it even when the button does not change; three
// queued moves take three PollEvents calls.
void SdlBackend::QueueMouse(Vector2 layoutPoint, bool down) {
    impl_->mouse.push_back({layoutPoint, down, true});
}

// Makes the same two calls as a key release in PollEvents, and makes them at once: it does not
// wait behind events from QueueMouse.
void SdlBackend::PressKey(KeyCode key) {
    Input& in = impl_->engine->input();
    in.setKeyDown(key, false);
    in.releaseKey(key);
}

float SdlBackend::layoutScale() const {
    return impl_->Mapping().scale;
}

// ---- [drawing] ------------------------------------------------------------------------------

namespace {

// Draws the scene and then the widgets into the back buffer without presenting, so that Draw can
// swap it and Screenshot can read it.
void Render(SdlBackend::Impl& s) {
    int w = 1, h = 1, dw = 1, dh = 1;
    SDL_GetWindowSize(s.window, &w, &h);
    SDL_GL_GetDrawableSize(s.window, &dw, &dh);
    // 2 on a display with two pixels per point. Mapping works in points while GL's viewport wants
    // pixels, so the origin and size are multiplied by this.
    const float px = static_cast<float>(dw) / static_cast<float>(std::max(w, 1)); // drawable pixels per point
    LayoutMapping map = s.Mapping();

    glViewport(0, 0, dw, dh);
    glClearColor(0.015f, 0.03f, 0.06f, 1.f); // the margins beside the portrait view
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const int vx = static_cast<int>(std::lround(map.originX * px)),
              vy = static_cast<int>(std::lround(map.originY * px));
    const int vw = static_cast<int>(std::lround(static_cast<float>(s.options.layoutWidth) * map.scale * px));
    const int vh = static_cast<int>(std::lround(static_cast<float>(s.options.layoutHeight) * map.scale * px));
    // GL counts y from the bottom, so the top margin is turned round. In a 600 by 1400 drawable at
    // one pixel per point, a 720 by 1280 layout has vh 1067 and vy 167, giving 1400 - 167 - 1067 =
    // 166.
    glViewport(vx, dh - vy - vh, vw, vh);
    // A viewport does not limit glClear, but the scissor does, so nothing the scene clears can
    // reach the margins. It is switched off afterwards, or the next frame's full clear would be
    // cut to this box too.
    glEnable(GL_SCISSOR_TEST);
    glScissor(vx, dh - vy - vh, vw, vh);
    s.scene->Draw(*s.engine,
                  static_cast<float>(s.options.layoutWidth) / static_cast<float>(s.options.layoutHeight));
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, dw, dh);

    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    // ImGui works in window points, so the mapping is used here without the pixel factor.
    dl->PushClipRect({map.originX, map.originY},
                     {map.originX + static_cast<float>(s.options.layoutWidth) * map.scale,
                      map.originY + static_cast<float>(s.options.layoutHeight) * map.scale},
                     false);
    const Input& in = s.engine->input();
    Vector2 pointer = s.mouseAt;
    bool pressed = s.mouseDown;
    // A touch, from a finger or a driver, takes precedence over the mouse for showing which widget
    // is pressed.
    if (!in.touches_.empty()) {
        pointer = in.touches_.front().position;
        pressed = true;
    }
    DrawWidgets(*dl, *s.font, map, pointer, pressed);
    dl->PopClipRect();
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

} // namespace

void SdlBackend::Draw() {
    Render(*impl_);
    SDL_GL_SwapWindow(impl_->window);
}

bool SdlBackend::Screenshot(const std::filesystem::path& png, std::string* error) {
    Impl& s = *impl_;
    // Drawn afresh and read before any swap, because the back buffer's contents are undefined
    // after one.
    Render(s);
    int w = 1, h = 1;
    SDL_GL_GetDrawableSize(s.window, &w, &h);
    std::vector<uint8_t> rows(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
    // Rows are packed without padding. With GL's default alignment of 4, a 601 pixel row of 1803
    // bytes would take 1804 and the read would run past the end of `rows`.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    // GL's rows run bottom to top; PNG's top to bottom.
    const size_t stride = static_cast<size_t>(w) * 3;
    std::vector<uint8_t> flipped(rows.size());
    for (int y = 0; y < h; ++y)
        std::copy_n(rows.data() + static_cast<size_t>(h - 1 - y) * stride, stride,
                    flipped.data() + static_cast<size_t>(y) * stride);
    if (!stbi_write_png(png.string().c_str(), w, h, 3, flipped.data(), static_cast<int>(stride))) {
        if (error) *error = "cannot write " + png.string();
        return false;
    }
    return true;
}

} // namespace aq
