/*
 * Builds the tutorial's JSON fragment for the driver's state report. The tutorial manager and the
 * highlight overlay are looked up separately, since either may be absent, and one finished member
 * is appended to the caller's list.
 */
#include "app/tutorial_state.h"

#include "app/automation.h"
#include "app/json_text.h"
#include "platform/engine.h"
#include "platform/highlight.h"
#include "tutorial/tutorial_manager.h"

namespace aq {

namespace {

using json::AppendNumber;
using json::AppendString;

void AppendRect(std::string& out, const Rect& r) {
    out += '[';
    AppendNumber(out, r.x);
    out += ',';
    AppendNumber(out, r.y);
    out += ',';
    AppendNumber(out, r.width);
    out += ',';
    AppendNumber(out, r.height);
    out += ']';
}

} // namespace

void TutorialStateMembers(Engine& engine, std::vector<std::string>& members) {
    const TutorialManager* t = engine.FindObjectOfType<TutorialManager>();
    const HighlightOverlay* o = engine.FindObjectOfType<HighlightOverlay>();
    if (!t && !o) return;
    std::string m = "\"tutorial\":{\"step\":";
    // An overlay can exist without a tutorial; the member then reads step 0, not finished,
    // awaiting null.
    AppendNumber(m, static_cast<long long>(t ? t->step : 0));
    m += ",\"finished\":";
    m += t && t->finished() ? "true" : "false";
    m += ",\"awaits\":";
    if (const Button* b = t ? t->awaitedButton() : nullptr)
        AppendString(m, AutomationDriver::PathOf(b->gameObject()));
    else
        m += "null";
    const HighlightView v = o ? o->view() : HighlightView{};
    m += ",\"showing\":";
    m += v.visible ? "true" : "false";
    // This also guards the use of `o` below: without an overlay `v` is a default view, which has
    // to stay invisible.
    if (v.visible) {
        m += ",\"spotlight\":";
        AppendRect(m, v.spotlight);
        m += ",\"hint\":";
        AppendString(m, v.hint);
        m += ",\"dismissOnClick\":";
        m += o->currentOptions().dismissOnClick ? "true" : "false";
    }
    m += '}';
    members.push_back(std::move(m));
}

} // namespace aq
