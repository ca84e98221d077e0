#pragma once
// What a frame draws, decided without a GL context: the camera's view, the sun and the lamps, the
// sky, fog, the visible renderers grouped into instanced batches (sorted by material and mesh),
// the shadow casters seen by the main light, 3D text, marker beams and the on-screen navigation
// markers. The GL back end (Renderer) only turns a plan into draw calls, so every decision here
// is unit-tested.
//
// World matrices come from one walk down the hierarchy (each object's pose from its parent's, as
// Transform computes it), so a frame costs one visit per active object.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Math.h"
#include "platform/Rendering.h"
#include "platform/World.h"

namespace app::render {

class PoseAnimator;

struct View {
    glm::mat4 view{1}, proj{1}, viewProj{1};
    glm::vec3 eye{0}, forward{0, 0, 1}, up{0, 1, 0};
    float fovY = 60, aspect = 1, nearPlane = 0.3f, farPlane = 1000;
    int width = 1, height = 1;
};

// Clip-space planes of a view-projection matrix (OpenGL depth range).
struct Frustum {
    glm::vec4 planes[6];
    static Frustum fromMatrix(const glm::mat4& viewProj);
    bool intersects(const glm::vec3& min, const glm::vec3& max) const;
};

// The world-space box around a local box under a model matrix.
void transformBounds(const glm::mat4& model, const glm::vec3& min, const glm::vec3& max, glm::vec3& outMin,
                     glm::vec3& outMax);

struct SunLight {
    bool present = false;
    glm::vec3 towardLight{0, 1, 0};  // unit vector from the ground to the light
    glm::vec3 color{1};              // linear, times intensity
};

struct PointLight {
    glm::vec3 position{0};
    float range = 10;
    glm::vec3 color{1};  // linear, times intensity
};

// Linear colours.
struct SkyLook {
    glm::vec3 zenith{0.2f, 0.45f, 0.9f};
    glm::vec3 horizon{0.65f, 0.8f, 0.95f};
    glm::vec3 ambientSky{0.3f};
    glm::vec3 ambientGround{0.15f};
    bool stars = false;
};

// What a batch draws: a primitive shape, or one part of a mesh asset.
struct MeshKey {
    engine::PrimitiveShape shape = engine::PrimitiveShape::Box;
    const engine::Mesh* mesh = nullptr;
    int part = 0;
    bool operator==(const MeshKey&) const = default;
};

struct Batch {
    MeshKey mesh;
    std::shared_ptr<const engine::Mesh> meshAsset;   // keeps the mesh alive for the GPU cache
    const engine::Material* material = nullptr;      // null in the shadow pass
    std::shared_ptr<const engine::Texture> texture;  // the material's main texture, resolved by name
    std::vector<glm::mat4> models;
    float depth = 0;     // transparent batches: distance from the eye
    bool large = false;  // an instance spans more than kLargeExtent: drawn after the rest
};

// Things this wide (ground, lawns, floors of the town) are drawn last in their pass, so the
// depth test rejects what smaller things in front already cover.
inline constexpr float kLargeExtent = 40.0f;

// A sprite renderer: its texture on a quad in its object's x-y plane, one unit high.
struct Sprite {
    std::shared_ptr<const engine::Texture> texture;
    glm::mat4 model{1};
    glm::vec4 color{1};
    float depth = 0;
};

struct ShadowView {
    bool enabled = false;
    glm::mat4 viewProj{1};
    float halfSize = 14;    // world units covered either side of the centre
    float depthRange = 60;  // world units in front of and behind the centre along the light
};

inline constexpr int kShadowMapSize = 1024;

// A 3D text at its object's place; it is drawn facing the camera.
struct Label {
    std::string text;
    glm::vec3 position{0};
    glm::vec4 color{1};
    float lineHeight = 0.5f;
};

// A beam of light standing on a navigation target, seen in the world from afar.
struct Beacon {
    glm::vec3 base{0};
    glm::vec4 color{1};
    float height = 7;
};

// A navigation marker on the screen: at its target, or pinned to the screen's edge with an arrow
// pointing the way when the target is off screen or behind the camera.
struct ScreenMarker {
    glm::vec2 position{0};
    bool onScreen = false;
    float angle = 0;  // screen radians of the way to the target (0: right, pi/2: down)
    float distance = 0;
    glm::vec4 color{1};
    std::string label;
    std::string icon;
};

ScreenMarker placeMarker(const View& view, const glm::vec3& target, float margin);

struct FramePlan {
    bool hasCamera = false;
    std::string textureFolder;  // where texture assets' files are
    View view;
    SunLight sun;
    std::vector<PointLight> points;  // the nearest few to the camera
    SkyLook sky;
    glm::vec3 fogColor{0.7f};
    float fogDensity = 0;
    std::vector<Batch> opaque;       // small before large, then by material and mesh
    std::vector<Batch> transparent;  // one object each, far to near
    std::vector<Batch> shadowCasters;
    ShadowView shadow;
    std::vector<Label> labels;
    std::vector<Sprite> sprites;  // far to near
    std::vector<Beacon> beacons;
    std::vector<ScreenMarker> markers;
    struct Stats {
        int renderers = 0;  // active and enabled mesh renderers
        int culled = 0;     // outside the view
        int instances = 0;  // drawn in the main pass
    } stats;
};

inline constexpr int kMaxPointLights = 4;

// Keeps its buffers from frame to frame.
class FramePlanner {
public:
    // pose may be null (no draw-time poses).
    const FramePlan& plan(engine::World& world, const PoseAnimator* pose, int width, int height);

private:
    FramePlan plan_;
    // Texture assets by name, looked up once (a missing one stays null).
    std::unordered_map<std::string, std::shared_ptr<const engine::Texture>> textures_;
};

// sRGB-encoded colour to linear.
glm::vec3 toLinear(const engine::Color& c);

// The camera a frame is seen through: the enabled camera with the highest depth; at equal depth
// the one tagged "MainCamera", else the first enabled. Null when none is enabled.
engine::Camera* viewCamera();

}  // namespace app::render
