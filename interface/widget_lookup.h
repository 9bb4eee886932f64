#pragma once
// Finding the named parts of interface widgets. A direct child wins over a deeper one of the
// same name: popups have a "Text" label of their own and "Text" labels inside their buttons.
#include "platform/animation.h"
#include "platform/scene.h"
#include "platform/ui.h"

#include <string>
#include <string_view>

namespace aq::ui {

inline Transform* Child(Transform& root, std::string_view name) {
    if (Transform* t = root.Find(name)) return t;
    return FindDeep(root, name);
}
template <class T> T* ChildComponent(Transform& root, std::string_view name) {
    Transform* t = Child(root, name);
    return t ? t->gameObject().GetComponent<T>() : nullptr;
}
inline void SetText(Transform& root, std::string_view name, const std::string& text) {
    if (Text* t = ChildComponent<Text>(root, name)) t->text = text;
}
inline void Show(Transform& root, std::string_view name, bool on) {
    if (Transform* t = Child(root, name)) t->gameObject().SetActive(on);
}
inline void Show(const Ref<SceneObject>& o, bool on) {
    if (SceneObject* s = o.get()) s->SetActive(on);
}
inline void Tint(Transform& root, std::string_view name, const Color& c) {
    if (Image* i = ChildComponent<Image>(root, name)) i->color = c;
}

} // namespace aq::ui
