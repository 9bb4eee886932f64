#pragma once
// What a renderer draws of a scene, as data on scene objects. Headless nothing reads it; the
// windowed backend walks the loaded scenes and draws every active MeshRenderer, the ground
// colliders as sand, the particle systems as bubbles, under the look of the scene's water.
//
// Meshes are generated in code from a shape and a few numbers, so a scene needs no model
// files: a designer picks a shape, colours and a size.
#include "platform/quality.h"
#include "platform/scene.h"
#include "platform/ui.h"

#include <string_view>
#include <vector>

namespace aq {

enum class MeshShape {
    Box,
    Sphere,
    Rock,    // a lumpy sphere, flattened; `variant` picks the lumps
    Swimmer, // a streamlined body along +Z with a tail fin and side fins; the tail beats
    Blades,  // a tuft of blades rising along +Y; they sway
    Shell,   // a ribbed half dome
};

class MeshRenderer : public Component {
    AQ_COMPONENT(MeshRenderer)
public:
    MeshShape shape = MeshShape::Box;
    Color color = Color::white;  // main colour
    Color accent = Color::white; // fins, tips, stripes
    Vector3 size{1.f};           // local extent of the mesh before the transform's scale
    Vector3 offset{0.f};         // local offset of the mesh from the object's origin
    int variant = 0;             // picks among shapes of a kind (rock lumps, blade count)
    float motion = 1.f;          // strength of the shape's own motion (tail beat, sway)
    bool castShadow = true;      // a soft blob on the ground below
    bool highlighted = false;    // drawn with a pulsing rim (the selection)
};

// The water of a scene: the tank's inner box (centred on this object, resting on y = 0 of
// it), tints and fog. The first active one in the loaded scenes sets the look.
class WaterLook : public Component {
    AQ_COMPONENT(WaterLook)
public:
    Vector3 tankSize{24.f, 12.f, 16.f};
    Color shallow{0.32f, 0.72f, 0.86f, 1.f}; // water colour near the surface
    Color deep{0.03f, 0.16f, 0.32f, 1.f};    // water colour at the floor and in the distance
    Color sand{0.86f, 0.76f, 0.55f, 1.f};
    Color sandDark{0.62f, 0.50f, 0.33f, 1.f};
    float fogDensity = 0.035f; // per unit of distance
    float causticStrength = 0.6f;
    float clarity = 0.f; // 0..1: how much of the light's colour survives down to the floor
};

// What the renderer does with a frame at a quality level: the pixels the scene is drawn at
// and the look's values it passes on. Worked out here, apart from GL, so it can be checked.
struct ScenePass {
    int width = 1, height = 1; // scene pixels; below the view's size the frame is scaled up
    float fogDensity = 0.f;
    float causticStrength = 0.f;
    int causticLayers = 0;
    bool shadows = false;
    bool lightShafts = false;
    float motionScale = 0.f; // multiplies every mesh's own motion (sway, tail beat)
    int bubbleCap = 0;       // bubbles alive at once; 0 spawns and draws none
};
ScenePass PlanScenePass(const RenderQuality& q, const WaterLook& look, int viewWidth, int viewHeight);

// Food pellets dropped for a fed fish, just ahead of it: they sink, drift a little and fade
// out before they reach the sand. Presentation only.
class FoodDrop : public Component {
    AQ_COMPONENT(FoodDrop)
public:
    struct Pellet {
        Vector3 position;
        float sink; // units per second
        float phase;
    };
    std::vector<Pellet> pellets;
    float age = 0.f;
    float life = 3.f; // seconds until the drop is gone

    // Opacity now: full, then fading over the last second.
    float alpha() const;

protected:
    void Update() override;
};

// A ring of sparkles that widens and rises round an object for a moment: a merge or a level-up.
class SparkleBurst : public Component {
    AQ_COMPONENT(SparkleBurst)
public:
    Color color{1.f, 0.86f, 0.35f, 1.f};
    float radius = 1.2f; // of the ring at its widest
    float age = 0.f;
    float life = 1.2f;

protected:
    void Update() override;
};

// Scene objects carrying the effects above, in the active scene.
SceneObject* DropFood(const Vector3& fishAt, const Vector3& heading);
SceneObject* Sparkle(const Vector3& at, Color color, float radius);

// A stable, pleasant colour for a name (an item kind, a sprite), the same in every run and in
// every view that shows the thing: the icon in the interface and the mesh in the scene. Fish
// kinds take theirs from a palette of bright, distinct colours; other names from a hash.
Color NameColor(std::string_view name);

// The drawn look of a catalogue item: one form per kind, with the colours both its picture in
// the interface and its mesh in the tank are painted in, so the two always match.
enum class ArtForm {
    // fish
    Guppy,
    Tetra,
    Angelfish,
    Discus,
    Cichlid,
    Arowana,
    Clownfish,
    Tang,
    Lionfish,
    Seahorse,
    Ray,
    // plants
    Hornwort,
    Fern,
    Lily,
    Kelp,
    Anemone,
    SeaFan,
    // decor
    Driftwood,
    BrainCoral,
};

struct SpriteArt {
    std::string_view sprite; // the sprite name a catalogue item gives ("fish/guppy")
    ArtForm form;
    Color body;   // main colour
    Color accent; // fins, stripes, flowers, tips
    bool fish() const { return form <= ArtForm::Ray; }
};

// The art drawn for a sprite name; null for a name nobody has drawn.
const SpriteArt* FindSpriteArt(std::string_view sprite);

// A fish kind's body and fin colours; false for a name the palette does not hold.
struct KindColors {
    Color body, accent;
};
bool FishPalette(std::string_view kind, KindColors& out);

} // namespace aq
