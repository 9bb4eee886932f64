/*
 * Turns a finished tap or click into an opened link. Update spots the release, OverThisLabel
 * checks that the first raycast hit is this object, and ClickAt looks up the link under the point.
 */
#include "components/text_link_opener.h"

#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/text_links.h"
#include "platform/ui.h"
#include "platform/url_opener.h"

namespace aq {

void TextLinkOpener::OnPointerClick() {
    ClickAt(Input::mousePosition());
}

bool TextLinkOpener::ClickAt(Vector2 p) {
    const Text* label = gameObject().GetComponent<Text>();
    if (!label) return false;
    const Camera* camera = Engine::current().FindObjectOfType<Camera>();
    const int link = TextLinks::FindIntersectingLink(*label, p, camera);
    if (link == -1) return false;
    return UrlOpener::OpenURL(TextLinks::LinkId(*label, link));
}

bool TextLinkOpener::OverThisLabel(Vector2 p) const {
    const std::vector<Graphic*> hits = EventSystem::RaycastAll(p);
    return !hits.empty() && &hits.front()->gameObject() == &gameObject();
}

void TextLinkOpener::Update() {
    for (const Touch& t : Input::touches())
        if (t.phase == TouchPhase::Ended && OverThisLabel(t.position)) ClickAt(t.position);
    const bool down = Input::GetMouseButton(0);
    const Vector2 p = Input::mousePosition();
    // A release shows only as down last frame and up now, so mouseWasDown_ is stored last. Present
    // touches skip this branch, so a tap isn't handled twice.
    if (!down && mouseWasDown_ && Input::touches().empty() && OverThisLabel(p)) ClickAt(p);
    mouseWasDown_ = down;
}

} // namespace aq
