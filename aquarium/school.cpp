#include "aquarium/fish_behaviour.h"
#include "aquarium/school_child.h"
#include "aquarium/school_controller.h"

#include <algorithm>

namespace aq {

void SchoolChild::OnDestroy() {
    if (SchoolController* s = _spawner.get()) s->RemoveFish(this);
}

FishBehaviour* SchoolController::AddFish(const std::string& title, int amount, const Vector3& pos) {
    FishBehaviour* last = nullptr;
    for (int i = 0; i < amount; ++i) {
        SchoolChild* tmpl = nullptr;
        for (auto& p : _childPrefab)
            if (p && p->title == title) tmpl = p.get();
        if (!tmpl) return last;
        SchoolChild* copy = Instantiate(*tmpl, pos, transform().rotation());
        FishBehaviour* fish = copy->GetComponent<FishBehaviour>();
        if (fish) fish->pref = tmpl->GetComponent<AquaObject>();
        copy->_spawner = this;
        _roamers.push_back(copy);
        ++_childAmount;
        last = fish;
    }
    return last;
}

void SchoolController::RemoveFish(SchoolChild* fish) {
    auto it = std::find_if(_roamers.begin(), _roamers.end(), [fish](auto& r) { return r.get() == fish; });
    if (it == _roamers.end()) return;
    --_childAmount;
    _roamers.erase(it);
    Destroy(&fish->gameObject());
}

} // namespace aq
