// Sections:
//   [words]     splitting a command line, numbers
//   [paths]     resolving PATH, the path of an object
//   [commands]  one function per command
//   [loop]      the line loop over standard input
#include "app/automation.h"

#include "app/json_text.h"
#include "economy/fish_behaviour.h"
#include "economy/game_manager.h"
#include "interface/interface_manager.h"
#include "persistence/scene_loader.h"
#include "platform/ads.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/storage.h"
#include "platform/ui.h"

#include <cxxabi.h>

#include <charconv>
#include <cmath>
#include <istream>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <typeinfo>

namespace aq {

// The answer to one command, collected by add and written out by text. Reply().add("frame",
// "12").text() gives {"ok":true,"frame":12}; a reply made by Fail has ok false and the reason
// under "error".
struct AutomationDriver::Reply {
    bool ok = true;
    std::string error;
    std::vector<std::string> members; // "\"key\":value"

    static Reply Fail(std::string why) {
        Reply r;
        r.ok = false;
        r.error = std::move(why);
        return r;
    }
    // `jsonValue` goes in as it stands, so it must already be valid JSON: plain text has to pass
    // through Quoted first, while numbers, true, false and null are given bare. Only the key is
    // escaped here. Returning the reply lets calls be chained.
    Reply& add(std::string_view key, const std::string& jsonValue) {
        std::string m;
        json::AppendString(m, key);
        m += ':';
        m += jsonValue;
        members.push_back(std::move(m));
        return *this;
    }
    std::string text() const {
        std::string out = ok ? "{\"ok\":true" : "{\"ok\":false";
        if (!ok) {
            out += ",\"error\":";
            json::AppendString(out, error);
        }
        // The ok member is already in `out`, so a comma before each further member is right even
        // for the first one.
        for (const auto& m : members) out += "," + m;
        out += "}";
        return out;
    }
};

namespace {

// ---- [words] ----------------------------------------------------------------------------------

// Words split at spaces; a word in double quotes may hold spaces (\" and \\ inside it).
std::optional<std::vector<std::string>> Words(std::string_view line, std::string& error) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        if (i >= line.size()) break;
        std::string w;
        // A quote opens a quoted word only at the word's start. In ab"c d" it is an ordinary
        // character, which gives the two words ab"c and d". A pair of quotes with nothing between
        // them gives an empty word.
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                // The character after a backslash is taken literally, so \" adds a quote without
                // closing the word, and \n adds the letter n, not a line break. A backslash that
                // ends the line is kept, and the word then fails as unclosed.
                if (c == '\\' && i < line.size()) c = line[i++];
                w += c;
            }
            if (!closed) {
                error = "unclosed quote";
                return std::nullopt;
            }
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') w += line[i++];
        }
        out.push_back(std::move(w));
    }
    return out;
}

// The whole string must be the number: "12x", "3.5", " 7" and "+7" all fail, as does a value too
// large for long. Both bounds are allowed values. With `hi` below `lo` nothing passes, which is
// how `set` refuses every index of an empty option list.
std::optional<long> WholeNumber(const std::string& s, long lo, long hi) {
    long v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || v < lo || v > hi) return std::nullopt;
    return v;
}

std::optional<float> FiniteNumber(const std::string& s) {
    float v = 0.f;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars also reads "inf" and "nan", so the last test is needed to keep them out of
    // positions, times and slider values. A number beyond float's range already fails through
    // `ec`.
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::string Quoted(std::string_view s) {
    std::string out;
    json::AppendString(out, s);
    return out;
}

// Gives the object's actual class, not Component, because typeid looks through the reference of a
// polymorphic type. __cxa_demangle returns memory from malloc, so the pointer releases it with
// std::free. If demangling fails, the raw name is used; a leading "aq::" is cut, so aq::Slider
// becomes Slider.
std::string TypeName(const Component& c) {
    const char* mangled = typeid(c).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> d(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                             std::free);
    std::string name = status == 0 && d ? d.get() : mangled;
    if (name.rfind("aq::", 0) == 0) name.erase(0, 4);
    return name;
}

std::string Vec3(const Vector3& v) {
    json::Writer w;
    w.BeginArray().Float(v.x).Float(v.y).Float(v.z).EndArray();
    return w.str();
}

// Names must match exactly, including case: "Space" is found, "space" is not. A key has to be
// entered in this table before the `key` command can use it.
std::optional<KeyCode> KeyFromName(const std::string& n) {
    static const std::map<std::string, KeyCode> keys = {
        {"Space", KeyCode::Space},
        {"S", KeyCode::S},
        {"L", KeyCode::L},
        {"I", KeyCode::I},
        {"Q", KeyCode::Q},
        {"E", KeyCode::E},
        {"D", KeyCode::D},
        {"LeftAlt", KeyCode::LeftAlt},
        {"LeftControl", KeyCode::LeftControl},
        {"Escape", KeyCode::Escape},
        {"Return", KeyCode::Return},
    };
    auto it = keys.find(n);
    if (it == keys.end()) return std::nullopt;
    return it->second;
}

// ---- [paths] ----------------------------------------------------------------------------------

// Depth first in sibling order; `f` returns true to stop.
bool Walk(SceneObject& o, const std::function<bool(SceneObject&)>& f) {
    // The object itself is visited before its children, so a parent wins over a descendant of the
    // same name. A true result unwinds the whole recursion, not just the current level.
    if (f(o)) return true;
    for (Transform* c : o.transform().children())
        if (Walk(c->gameObject(), f)) return true;
    return false;
}

// Null entries are dropped here, so the loops over the result need no test of their own.
std::vector<Scene*> LoadedScenes(const Engine& e) {
    std::vector<Scene*> out;
    for (int i = 0; i < e.sceneCount(); ++i)
        if (Scene* s = e.GetSceneAt(i)) out.push_back(s);
    return out;
}

void TreeJson(json::Writer& w, SceneObject& o, int depthLeft) {
    w.BeginObject();
    w.Key("name").String(o.name);
    w.Key("active").Bool(o.activeSelf());
    w.Key("components").BeginArray();
    for (Component* c : o.GetComponents<Component>()) w.String(TypeName(*c));
    w.EndArray();
    // At depth 0 the "children" key is left out altogether, while an object without children above
    // that depth gets an empty array. A reader can so tell a cut branch from a real leaf.
    if (depthLeft > 0) {
        w.Key("children").BeginArray();
        for (Transform* c : o.transform().children()) TreeJson(w, c->gameObject(), depthLeft - 1);
        w.EndArray();
    }
    w.EndObject();
}

} // namespace

AutomationDriver::AutomationDriver(Engine& engine, Host host) : engine_(engine), host_(std::move(host)) {
    // The default reads `host_.dt` at each call, and uses the member because the parameter has
    // been moved from. It captures `this`, so the driver must stay where it was built.
    if (!host_.stepFrame) host_.stepFrame = [this] { engine_.Step(host_.dt); };
}

// Takes two forms. A bare name finds the first object so named that is active in the hierarchy,
// scene by scene and depth first. A path with a slash starts at the roots, must name each level,
// and also finds inactive objects. Null means nothing matched.
SceneObject* AutomationDriver::Resolve(std::string_view path) const {
    if (path.empty()) return nullptr;
    const size_t slash = path.find('/');
    if (slash == std::string_view::npos) {
        SceneObject* found = nullptr;
        for (Scene* s : LoadedScenes(engine_)) {
            for (SceneObject* root : s->GetRootGameObjects()) {
                Walk(*root, [&](SceneObject& o) {
                    // Hidden objects are passed over, so an inactive twin earlier in the scene
                    // does not hide the visible one. To ask about a hidden object, as `active` may
                    // want to, the full path is needed. "[K]" has no special meaning in this form.
                    if (o.name == path && o.activeInHierarchy()) found = &o;
                    return found != nullptr;
                });
                if (found) return found;
            }
        }
        return nullptr;
    }
    // Segment by segment; "Name[K]" is the K-th (from 0) of the siblings so named.
    std::vector<SceneObject*> level;
    for (Scene* s : LoadedScenes(engine_))
        for (SceneObject* root : s->GetRootGameObjects()) level.push_back(root);
    SceneObject* at = nullptr;
    size_t from = 0;
    // The comparison includes path.size() so that a trailing slash counts as one more, empty
    // segment: "A/" looks for a child of A with an empty name instead of quietly meaning A. After
    // the last segment `from` is size + 1, which ends the loop.
    while (from <= path.size()) {
        size_t end = path.find('/', from);
        if (end == std::string_view::npos) end = path.size();
        std::string_view seg = path.substr(from, end - from);
        long index = 0;
        // The shortest indexed segment has four characters, as in "A[0]". For "Fish[2]", `open` is
        // 4, the digits are the 7 - 4 - 2 = 1 character from position 5, and the segment becomes
        // "Fish" with index 2. Brackets that hold no whole number stay part of the name, so
        // "Fish[big]" is looked up as written.
        if (seg.size() > 3 && seg.back() == ']') {
            const size_t open = seg.rfind('[');
            if (open != std::string_view::npos && open > 0) {
                auto k = WholeNumber(std::string(seg.substr(open + 1, seg.size() - open - 2)), 0, 1'000'000);
                if (k) {
                    index = *k;
                    seg = seg.substr(0, open);
                }
            }
        }
        at = nullptr;
        // The index is counted down only on siblings whose name matches, because && stops at the
        // first false test. With index 2 the matches see 2, 1 and 0, so the third one is taken.
        for (SceneObject* o : level)
            if (o->name == seg && index-- == 0) {
                at = o;
                break;
            }
        if (!at) return nullptr;
        level.clear();
        // The next segment is matched against direct children only; no level may be skipped in a
        // path.
        for (Transform* c : at->transform().children()) level.push_back(&c->gameObject());
        from = end + 1;
    }
    return at;
}

std::string AutomationDriver::PathOf(const SceneObject& o) {
    // A segment carries "[K]" when earlier siblings share its name, so the path names it alone.
    auto segment = [](const SceneObject& x) {
        const Transform* parent = x.transform().parent();
        int before = 0;
        if (parent) {
            for (const Transform* c : parent->children()) {
                if (&c->gameObject() == &x) break;
                if (c->gameObject().name == x.name) ++before;
            }
        } else if (Scene* s = x.scene()) {
            for (SceneObject* r : s->GetRootGameObjects()) {
                if (r == &x) break;
                if (r->name == x.name) ++before;
            }
        }
        // The first of several namesakes gets no suffix, which agrees with Resolve's default index
        // of 0: three siblings called Fish become Fish, Fish[1] and Fish[2].
        return before ? x.name + "[" + std::to_string(before) + "]" : x.name;
    };
    // Built from the object upwards, each parent being put in front, so the result reads from the
    // root down.
    std::string p = segment(o);
    for (const Transform* t = o.transform().parent(); t; t = t->parent())
        p = segment(t->gameObject()) + "/" + p;
    return p;
}

// ---- [commands] -------------------------------------------------------------------------------

std::string AutomationDriver::Execute(std::string_view line) {
    std::string error;
    auto words = Words(line, error);
    // Every outcome, errors included, comes back as JSON text, so the caller gets one reply for
    // each line it sends, even for an empty one.
    if (!words) return Reply::Fail(error).text();
    if (words->empty()) return Reply::Fail("empty command").text();
    // Tested before the lookup, so no handler touches the engine after `quit`.
    if (quit_) return Reply::Fail("the game has quit").text();
    using Handler = Reply (AutomationDriver::*)(const std::vector<std::string>&);
    static const std::map<std::string, Handler> commands = {
        {"step", &AutomationDriver::step},   {"wait", &AutomationDriver::wait},
        {"click", &AutomationDriver::click}, {"tap", &AutomationDriver::tap},
        {"touch", &AutomationDriver::touch}, {"key", &AutomationDriver::key},
        {"text", &AutomationDriver::text},   {"active", &AutomationDriver::active},
        {"find", &AutomationDriver::find},   {"tree", &AutomationDriver::tree},
        {"state", &AutomationDriver::state}, {"prefs", &AutomationDriver::prefs},
        {"log", &AutomationDriver::log},     {"screenshot", &AutomationDriver::screenshot},
        {"quit", &AutomationDriver::quit},   {"ads", &AutomationDriver::ads},
        {"store", &AutomationDriver::store}, {"set", &AutomationDriver::set},
    };
    const std::string name = words->front();
    auto it = commands.find(name);
    if (it == commands.end()) return Reply::Fail("unknown command '" + name + "'").text();
    std::vector<std::string> args(words->begin() + 1, words->end());
    // A PATH is the whole rest of the line, so names with spaces need no quotes.
    static const std::set<std::string> pathCommands = {"click", "text", "active",
                                                       "tree",  "find", "screenshot"};
    // The words are joined by single spaces: click Main Menu/Play becomes the one argument "Main
    // Menu/Play". A run of several spaces shrinks to one, so a name that holds such a run must be
    // quoted. A new command that takes a path has to be listed in `pathCommands`.
    if (args.size() > 1 && pathCommands.count(name)) {
        std::string joined = args[0];
        for (size_t i = 1; i < args.size(); ++i) joined += " " + args[i];
        args = {joined};
    }
    // Only the words after the value are joined: set 1 Side Panel/Sound gives "1" and "Side
    // Panel/Sound".
    if (args.size() > 2 && name == "set") { // set VALUE PATH: the path is the rest of the line
        std::string joined = args[1];
        for (size_t i = 2; i < args.size(); ++i) joined += " " + args[i];
        args = {args[0], joined};
    }
    return (this->*(it->second))(args).text();
}

void AutomationDriver::frames(long n) {
    // `quit_` is tested before each frame, so no further frame is run once it is set.
    for (long i = 0; i < n && !quit_; ++i) host_.stepFrame();
}

AutomationDriver::Reply AutomationDriver::step(const std::vector<std::string>& a) {
    if (a.size() != 1) return Reply::Fail("usage: step N");
    // 0 is allowed: it runs no frame and simply reports the current frame count.
    auto n = WholeNumber(a[0], 0, 10'000'000);
    if (!n) return Reply::Fail("step: N must be a whole number from 0 to 10000000, not '" + a[0] + "'");
    frames(*n);
    return Reply().add("frame", std::to_string(engine_.frameCount()));
}

AutomationDriver::Reply AutomationDriver::wait(const std::vector<std::string>& a) {
    if (a.size() != 1) return Reply::Fail("usage: wait SECONDS");
    auto s = FiniteNumber(a[0]);
    // The empty case is tested first, as the comparisons read the value.
    if (!s || *s < 0.f || *s > 86400.f)
        return Reply::Fail("wait: SECONDS must be from 0 to 86400, not '" + a[0] + "'");
    // Measured in the engine's own time, not on a wall clock, so the wait passes as fast as frames
    // can be stepped.
    const double until = engine_.time() + *s;
    // Bounded even when time is paused (a time scale of 0 would never reach `until`).
    const long cap = static_cast<long>(std::ceil(*s / host_.dt)) * 4 + 4;
    // With a dt of 0.25, "wait 1" needs 4 frames at normal speed and gives up after 4 * 4 + 4 =
    // 20. A very slow time scale can therefore end the wait early with ok still true; the time in
    // the reply shows how far it got. "wait 0" runs no frame.
    long n = 0;
    while (engine_.time() < until && n < cap && !quit_) {
        host_.stepFrame();
        ++n;
    }
    return Reply().add("frame", std::to_string(engine_.frameCount())).add("time", [&] {
        std::string t;
        json::AppendNumber(t, engine_.time());
        return t;
    }());
}

AutomationDriver::Reply AutomationDriver::click(const std::vector<std::string>& a) {
    if (a.size() != 1) return Reply::Fail("usage: click PATH");
    // The checks from here on allow only what a player could do: the control must exist, be
    // visible, be pressable, be enabled and be reachable by a pointer at its centre. Each failure
    // has its own message, so a script can tell which condition was not met.
    SceneObject* o = Resolve(a[0]);
    if (!o) return Reply::Fail("click: no object at '" + a[0] + "'");
    if (!o->activeInHierarchy()) return Reply::Fail("click: '" + a[0] + "' is inactive");
    auto* sel = o->GetComponent<Selectable>();
    if (!sel) return Reply::Fail("click: '" + a[0] + "' is not a control a player can press");
    if (!sel->IsInteractable()) return Reply::Fail("click: '" + a[0] + "' is not interactable");
    const Rect r = o->GetComponent<RectTransform>() ? o->GetComponent<RectTransform>()->screenRect() : Rect{};
    const Vector2 at = r.center();
    Selectable* reached = EventSystem::SelectableAt(at);
    // Another control, or none, at the centre means that something such as a popup lies on top.
    // The message names the first graphic hit there, or else the control reached, so the script
    // learns what is in the way.
    if (reached != sel) {
        const std::vector<Graphic*> hit = EventSystem::RaycastAll(at);
        const std::string what = !hit.empty() ? PathOf(hit.front()->gameObject())
                                 : reached    ? PathOf(reached->gameObject())
                                              : std::string("nothing that takes the pointer");
        return Reply::Fail("click: '" + a[0] + "' is covered at its centre by " + what);
    }
    // The path is taken before the press: a close button goes with the window it closes.
    const std::string path = PathOf(*o);
    sel->Press();
    // One frame runs before the reply, so the next command sees the state after the press has had
    // a frame to take effect.
    frames(1);
    return Reply().add("path", Quoted(path));
}

AutomationDriver::Reply AutomationDriver::set(const std::vector<std::string>& a) {
    if (a.size() != 2) return Reply::Fail("usage: set VALUE PATH");
    auto v = FiniteNumber(a[0]);
    if (!v) return Reply::Fail("set: VALUE must be a finite number, not '" + a[0] + "'");
    SceneObject* o = Resolve(a[1]);
    if (!o) return Reply::Fail("set: no object at '" + a[1] + "'");
    if (!o->activeInHierarchy()) return Reply::Fail("set: '" + a[1] + "' is inactive");
    auto* sel = o->GetComponent<Selectable>();
    // An object without a Selectable is let through, since the kinds below are looked up on their
    // own; only a control that is present and disabled is refused. Unlike `click`, there is no
    // test for something covering it.
    if (sel && !sel->IsInteractable()) return Reply::Fail("set: '" + a[1] + "' is not interactable");
    // An index must name one of the options; a player cannot pick anything else.
    auto index = [&](size_t count) -> std::optional<int> {
        // The argument is parsed again as a whole number: "1.5" passed as finite but names no
        // option. Three options allow 0 to 2.
        auto n = WholeNumber(a[0], 0, static_cast<long>(count) - 1);
        if (!n) return std::nullopt;
        return static_cast<int>(*n);
    };
    // Taken before the value changes, because a change handler may remove or move the object.
    const std::string path = PathOf(*o);
    std::string shown;
    if (auto* s = o->GetComponent<Slider>()) {
        s->setValue(*v);
        // The value is read back from the control, so the reply shows what it kept, which need not
        // be the number asked for. The other kinds do the same.
        json::AppendNumber(shown, s->value());
    } else if (auto* t = o->GetComponent<Toggle>()) {
        // Exact comparison is sound here, as 0 and 1 have exact float forms; 0.5 is refused rather
        // than rounded.
        if (*v != 0.f && *v != 1.f) return Reply::Fail("set: a toggle takes 0 or 1");
        t->setIsOn(*v == 1.f);
        shown = t->isOn() ? "1" : "0";
    } else if (auto* d = o->GetComponent<Dropdown>()) {
        auto n = index(d->options.size());
        if (!n) return Reply::Fail("set: '" + a[1] + "' has no option " + a[0]);
        d->setValue(*n);
        shown = std::to_string(d->value());
    } else if (auto* q = o->GetComponent<OptionSelector>()) {
        auto n = index(q->options.size());
        if (!n) return Reply::Fail("set: '" + a[1] + "' has no option " + a[0]);
        q->setIndex(*n);
        shown = std::to_string(q->index());
    } else {
        return Reply::Fail("set: '" + a[1] + "' is not a slider, toggle, dropdown or option selector");
    }
    frames(1);
    return Reply().add("path", Quoted(path)).add("value", shown);
}

AutomationDriver::Reply AutomationDriver::tap(const std::vector<std::string>& a) {
    if (a.size() != 2) return Reply::Fail("usage: tap X Y");
    auto x = FiniteNumber(a[0]), y = FiniteNumber(a[1]);
    if (!x || !y) return Reply::Fail("tap: X and Y must be finite numbers");
    const Vector2 p(*x, *y);
    engine_.input().beginTouch(0, p);
    // The frame between press and release lets the game see the finger down. Without it the touch
    // would begin and end before any frame had run, and the second frame lets the release be
    // handled.
    frames(1);
    engine_.input().endTouch(0);
    frames(1);
    return Reply();
}

AutomationDriver::Reply AutomationDriver::touch(const std::vector<std::string>& a) {
    if (a.size() != 3) return Reply::Fail("usage: touch Began|Moved|Stationary|Ended|Canceled X Y");
    auto x = FiniteNumber(a[1]), y = FiniteNumber(a[2]);
    if (!x || !y) return Reply::Fail("touch: X and Y must be finite numbers");
    const Vector2 p(*x, *y);
    Input& in = engine_.input();
    const std::string& phase = a[0];
    // The finger stays down between commands, so a drag is sent as Began, some Moved and then
    // Ended, with one frame for each. This test keeps the later phases from being sent without a
    // Began.
    const bool down = !in.touches_.empty();
    if (phase == "Began") {
        in.beginTouch(0, p);
    } else if (phase == "Moved" || phase == "Stationary" || phase == "Ended" || phase == "Canceled") {
        if (!down) return Reply::Fail("touch: no finger is down for " + phase);
        // Stationary matches none of these three lines: the finger is left as it is and only the
        // frame runs. The coordinates must still be given for it, and for Ended and Canceled,
        // though only Began and Moved use them.
        if (phase == "Moved") in.moveTouch(0, p);
        if (phase == "Ended") in.endTouch(0);
        if (phase == "Canceled") in.cancelTouch(0);
    } else {
        return Reply::Fail("touch: unknown phase '" + phase + "'");
    }
    frames(1);
    return Reply();
}

AutomationDriver::Reply AutomationDriver::key(const std::vector<std::string>& a) {
    if (a.size() != 1) return Reply::Fail("usage: key NAME");
    auto k = KeyFromName(a[0]);
    if (!k) return Reply::Fail("key: unknown key '" + a[0] + "'");
    // A host that supplies its own key hook takes over completely; otherwise the input is told
    // only of the key's release.
    if (host_.pressKey)
        host_.pressKey(*k);
    else
        engine_.input().releaseKey(*k);
    frames(1);
    return Reply();
}

AutomationDriver::Reply AutomationDriver::text(const std::vector<std::string>& a) {
    if (a.size() != 1) return Reply::Fail("usage: text PATH");
    SceneObject* o = Resolve(a[0]);
    if (!o) return Reply::Fail("text: no object at '" + a[0] + "'");
    Text* t = o->GetComponent<Text>();
    // A button's caption is its "Text" child, as a player reads it.
    if (!t)
        if (Transform* c = o->transform().Find("Text")) t = c->gameObject().GetComponent<Text>();
    if (!t) return Reply::Fail("text: '" + a[0] + "' has no text label");
    // There is no test for visibility, so a full path also reads the label of a hidden object.
    return Reply().add("text", Quoted(t->text));
}

AutomationDriver::Reply AutomationDriver::active(const std::vector<std::string>& a) {
    if (a.size() != 1) return Reply::Fail("usage: active PATH");
    SceneObject* o = Resolve(a[0]);
    if (!o) return Reply::Fail("active: no object at '" + a[0] + "'");
    Reply r;
    // The two values differ when a parent is hidden: activeSelf is then true while active is
    // false. "interactable" appears only for an object that is a control, so its absence is an
    // answer too.
    r.add("active", o->activeInHierarchy() ? "true" : "false");
    r.add("activeSelf", o->activeSelf() ? "true" : "false");
    if (auto* s = o->GetComponent<Selectable>())
        r.add("interactable", s->IsInteractable() ? "true" : "false");
    return r;
}

AutomationDriver::Reply AutomationDriver::find(const std::vector<std::string>& a) {
    if (a.size() != 1) return Reply::Fail("usage: find NAME");
    json::Writer w;
    w.BeginArray();
    for (Scene* s : LoadedScenes(engine_))
        for (SceneObject* root : s->GetRootGameObjects())
            Walk(*root, [&](SceneObject& o) {
                if (o.name == a[0]) w.String(PathOf(o));
                // Never stops the walk, so all namesakes in all loaded scenes are listed, inactive
                // ones included. A name that nobody bears gives an empty array with ok true, not a
                // failure.
                return false;
            });
    w.EndArray();
    return Reply().add("paths", w.str());
}

AutomationDriver::Reply AutomationDriver::tree(const std::vector<std::string>& a) {
    if (a.size() > 1) return Reply::Fail("usage: tree [PATH]");
    json::Writer w;
    // Without a path the answer is an array of scenes under "scenes"; with one it is a single
    // object under "tree". Both go at most 64 levels below their starting object.
    if (a.empty()) {
        w.BeginArray();
        for (Scene* s : LoadedScenes(engine_)) {
            w.BeginObject().Key("scene").String(s->name()).Key("buildIndex").Int(s->buildIndex());
            w.Key("objects").BeginArray();
            for (SceneObject* root : s->GetRootGameObjects()) TreeJson(w, *root, 64);
            w.EndArray().EndObject();
        }
        w.EndArray();
        return Reply().add("scenes", w.str());
    }
    SceneObject* o = Resolve(a[0]);
    if (!o) return Reply::Fail("tree: no object at '" + a[0] + "'");
    TreeJson(w, *o, 64);
    return Reply().add("tree", w.str());
}

AutomationDriver::Reply AutomationDriver::state(const std::vector<std::string>& a) {
    if (!a.empty()) return Reply::Fail("usage: state");
    Reply r;
    // These three are static and can be read even when no game scene is loaded. The values that
    // need a GameManager object become null without one, so the same keys are present in the menu
    // and in the game.
    r.add("money", std::to_string(GameManager::money));
    r.add("food", std::to_string(GameManager::food));
    r.add("almaze", std::to_string(GameManager::almaze));
    GameManager* gm = GameManager::_single.get();
    r.add("locN", gm ? std::to_string(gm->locN) : "null");
    r.add("nowFish", gm ? std::to_string(gm->nowFish) : "null");
    r.add("maxFish", gm ? std::to_string(gm->maxFish) : "null");
    json::Writer objs;
    objs.BeginArray();
    if (gm) {
        for (const auto& ref : gm->aquas) {
            AquaObject* o = ref.get();
            // The list may still hold references to objects that are gone; they are skipped, so
            // "objects" can be shorter than `aquas`.
            if (!o) continue;
            objs.BeginObject();
            objs.Key("title").String(o->title());
            // The prefab reference's id is preferred when there is one; the object's own id is the
            // fallback.
            objs.Key("id").Int(o->pref ? o->pref->id : o->id);
            objs.Key("path").String(PathOf(o->gameObject()));
            objs.Key("level").Int(o->level);
            objs.Key("hunger").Int(o->hunger);
            objs.Key("hungerStart").Int(o->hungerStart);
            objs.Key("addMoney").Int(o->addMoney);
            objs.Key("addFood").Int(o->addFood);
            objs.Key("fish").Bool(o->isFish());
            // Vec3 returns finished JSON, so it goes in raw; String would turn the array into
            // quoted text.
            objs.Key("position").Raw(Vec3(o->transform().position()));
            objs.EndObject();
        }
    }
    objs.EndArray();
    r.add("objects", objs.str());
    // The interface's own selection: the input keeps a copy that outlives the panel's closing.
    InterfaceManager* im = InterfaceManager::_single.get();
    AquaObject* sel = im ? im->selectNow.get() : nullptr;
    r.add("selection", sel ? Quoted(PathOf(sel->gameObject())) : "null");
    json::Writer scenes;
    scenes.BeginArray();
    for (Scene* s : LoadedScenes(engine_))
        scenes.BeginObject().Key("name").String(s->name()).Key("buildIndex").Int(s->buildIndex()).EndObject();
    scenes.EndArray();
    r.add("scenes", scenes.str());
    // The loading screen, as a player sees it: shown or not, and how far its bar is filled.
    SceneLoader* loader = SceneLoader::_single.get();
    SceneObject* screen = loader ? loader->loadScreen() : nullptr;
    Image* bar = loader ? loader->loadingBar() : nullptr;
    json::Writer loading;
    // Without a loader or its screen this reads as not showing, and without a bar the progress is
    // 0, so "loading" has the same shape in every state.
    loading.BeginObject().Key("showing").Bool(screen && screen->activeInHierarchy());
    loading.Key("progress").Float(bar ? bar->fillAmount : 0.f).EndObject();
    r.add("loading", loading.str());
    // The host appends straight to the member list, after all the entries above. What it adds must
    // already have the form "key":value and should not reuse a key, since neither is checked.
    if (host_.extraState) host_.extraState(r.members);
    return r;
}

AutomationDriver::Reply AutomationDriver::prefs(const std::vector<std::string>& a) {
    if (!a.empty()) return Reply::Fail("usage: prefs");
    json::Writer w;
    w.BeginObject();
    for (const auto& [k, v] : engine_.settings().values()) {
        w.Key(k);
        // A stored value is taken to be an int or else a float. std::get throws for any other
        // alternative, so a new kind of setting needs its own branch here.
        if (const int* i = std::get_if<int>(&v))
            w.Int(*i);
        else
            w.Float(std::get<float>(v));
    }
    w.EndObject();
    return Reply().add("prefs", w.str());
}

AutomationDriver::Reply AutomationDriver::log(const std::vector<std::string>& a) {
    if (!a.empty()) return Reply::Fail("usage: log");
    const auto& lines = Log::lines();
    if (logRead_ > lines.size()) logRead_ = 0; // the log was cleared or trimmed meanwhile
    json::Writer w;
    w.BeginArray();
    // `logRead_` remembers where the last call ended, so each line is reported once: after 10
    // lines were read and 3 more logged, this returns entries 10 to 12. Reading the log thus
    // changes the driver's state.
    for (size_t i = logRead_; i < lines.size(); ++i) {
        const char* level = lines[i].level == LogLevel::Error     ? "error"
                            : lines[i].level == LogLevel::Warning ? "warning"
                                                                  : "info";
        w.BeginObject().Key("level").String(level).Key("text").String(lines[i].text).EndObject();
    }
    w.EndArray();
    logRead_ = lines.size();
    return Reply().add("lines", w.str());
}

AutomationDriver::Reply AutomationDriver::screenshot(const std::vector<std::string>& a) {
    if (a.size() != 1) return Reply::Fail("usage: screenshot FILE");
    // The drawing hook is optional, so it is tested before the call. The file name may hold
    // spaces, as Execute joins the words of this command.
    if (!host_.screenshot) return Reply::Fail("screenshot: only the windowed build draws frames");
    std::string error;
    if (!host_.screenshot(a[0], error)) return Reply::Fail("screenshot: " + error);
    return Reply().add("file", Quoted(a[0]));
}

AutomationDriver::Reply AutomationDriver::ads(const std::vector<std::string>& a) {
    if (a.size() > 1) return Reply::Fail("usage: ads [watched|skipped|unavailable|skip]");
    Advertisement& ad = engine_.ads();
    // With no argument the command only reports. "skip" acts on the video now on screen and runs a
    // frame, while an outcome word is just stored in the advertisement object and runs none.
    if (a.size() == 1) {
        if (a[0] == "skip") {
            // The overlay's skip button; the answer comes with the next frame.
            if (!ad.Skip()) return Reply::Fail("ads skip: no video is on screen");
            frames(1);
        } else if (std::optional<AdOutcome> o = ParseAdOutcome(a[0])) {
            ad.outcome = *o;
        } else {
            return Reply::Fail("ads: '" + a[0] + "' is none of watched, skipped, unavailable, skip");
        }
    }
    std::string remaining;
    // Read after the command has acted, so the reply describes the state that results from it.
    json::AppendNumber(remaining, ad.remaining());
    return Reply()
        .add("outcome", Quoted(AdOutcomeName(ad.outcome)))
        .add("pending", std::to_string(ad.pending()))
        .add("showing", ad.showing() ? "true" : "false")
        .add("remaining", remaining);
}

AutomationDriver::Reply AutomationDriver::store(const std::vector<std::string>& a) {
    if (a.size() > 1) return Reply::Fail("usage: store [purchased|cancelled|failed|cancel]");
    Purchases& s = engine_.store();
    // Works as `ads` does: "cancel" acts on the purchase on screen and runs a frame, an outcome
    // word is only stored, and no argument means a plain report.
    if (a.size() == 1) {
        if (a[0] == "cancel") {
            // The sheet's cancel button; the answer comes with the next frame.
            if (!s.Cancel()) return Reply::Fail("store cancel: no purchase is on screen");
            frames(1);
        } else if (std::optional<PurchaseOutcome> o = ParsePurchaseOutcome(a[0])) {
            s.outcome = *o;
        } else {
            return Reply::Fail("store: '" + a[0] + "' is none of purchased, cancelled, failed, cancel");
        }
    }
    std::string remaining;
    json::AppendNumber(remaining, s.remaining());
    // Null when no purchase is on screen. "showing" is therefore a product id or null here, where
    // `ads` gives true or false.
    const Product* p = s.onScreen();
    return Reply()
        .add("outcome", Quoted(PurchaseOutcomeName(s.outcome)))
        .add("pending", std::to_string(s.pending()))
        .add("showing", p ? Quoted(p->id) : "null")
        .add("remaining", remaining);
}

AutomationDriver::Reply AutomationDriver::quit(const std::vector<std::string>& a) {
    if (!a.empty()) return Reply::Fail("usage: quit");
    engine_.Quit();
    // This flag is what ends the session: it stops running frame loops, makes Execute refuse
    // further commands and ends RunAutomation's loop. The reply to `quit` itself is still ok and
    // still gets written.
    quit_ = true;
    return Reply();
}

// ---- [loop] -----------------------------------------------------------------------------------

int RunAutomation(AutomationDriver& driver, std::istream& in, std::ostream& out) {
    std::string line;
    // The quit test comes before the read: after `quit` the loop ends at once instead of waiting
    // for another line that may never be sent.
    while (!driver.quitRequested() && std::getline(in, line)) {
        out << driver.Execute(line) << '\n';
        // Flushed after each reply, because a program that drives the game through pipes waits for
        // the answer before it sends the next command; a buffered reply would leave both sides
        // waiting.
        out.flush();
    }
    // The end of the input closes the game as a closed window would: the quit hooks run.
    if (!driver.quitRequested()) driver.Execute("quit");
    // Failed commands do not change this result; they are reported only in their replies.
    return 0;
}

} // namespace aq
