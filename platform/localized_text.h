#pragma once
// A text label placed in a scene that shows the text of a localisation key: set when it is
// enabled and again whenever the language changes, in the same frame as the change.
#include "platform/scene.h"

#include <string>

namespace aq {

class Text;

class LocalizedText : public Component {
    AQ_COMPONENT(LocalizedText)
public:
    std::string key;
    // Writes the key's text into the Text on this object now.
    void Refresh();

protected:
    void OnEnable() override { Refresh(); }
    void LateUpdate() override;

private:
    long shown_ = -1; // Localization::revision() of the text shown
};

} // namespace aq
