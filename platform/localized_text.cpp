/*
 * Compares revision and key at each LateUpdate, rewriting the label only when one differs.
 */
#include "platform/localized_text.h"

#include "platform/localization.h"
#include "platform/ui.h"

namespace aq {

void LocalizedText::Refresh() {
    shown_ = Localization::revision();
    shownKey_ = key;
    if (Text* t = GetComponent<Text>()) t->text = Localization::GetText(key) + suffix;
}

void LocalizedText::LateUpdate() {
    // A new suffix alone triggers nothing here; call Refresh.
    if (shown_ != Localization::revision() || shownKey_ != key) Refresh();
}

} // namespace aq
