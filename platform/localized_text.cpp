#include "platform/localized_text.h"

#include "platform/localization.h"
#include "platform/ui.h"

namespace aq {

void LocalizedText::Refresh() {
    shown_ = Localization::revision();
    if (Text* t = GetComponent<Text>()) t->text = Localization::GetText(key);
}

void LocalizedText::LateUpdate() {
    if (shown_ != Localization::revision()) Refresh();
}

} // namespace aq
