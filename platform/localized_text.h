#pragma once
// A text label placed in a scene that shows the text of a localisation key: set when it is
// enabled, and again at the end of a frame in which the language or the key changed.
#include "platform/scene.h"

#include <string>

namespace aq {

class Text;

class LocalizedText : public Component {
    AQ_COMPONENT(LocalizedText)
public:
    std::string key;
    // Shown after the key's text as it is (a number, a proper name: "River" + " 2").
    std::string suffix;
    // Writes the key's text into the Text on this object now.
    void Refresh();

protected:
    void OnEnable() override { Refresh(); }
    void LateUpdate() override;

private:
    long shown_ = -1;      // Localization::revision() of the text shown
    std::string shownKey_; // the key it was shown for (scene code sets the key after adding)
};

} // namespace aq
