/*
 * Turns the world into the lists a frame draws. FramePlanner::plan empties the plan it keeps,
 * settles sky, camera, sun and shadow, and then lets a Walk go down the object trees, cull against
 * the camera's and the shadow's frustums and group what is left into batches. Walk::finish
 * resolves textures and sorts, and the navigation markers come last. The order matters: a Walk
 * reads the view and the shadow when it is built. Without a camera the plan stops after the sky,
 * the fog and the view.
 */
#include "app/render/FramePlan.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <unordered_map>

#include "app/render/MeshBuilder.h"
#include "app/render/Pose.h"
#include "platform/NavMarkers.h"
#include "platform/SceneObject.h"

namespace app::render {

namespace {

// One shared instance: batches are keyed by material address, so renderers without a material can
// still fall into the same batch.
const engine::Material& defaultMaterial() {
    static const engine::Material m = [] {
        engine::Material d;
        d.name = "Default";
        d.color = {0.8f, 0.8f, 0.8f, 1.0f};
        return d;
    }();
    return m;
}

// World pose kept as separate parts, so a rotated child under an unevenly scaled parent is not
// sheared. The default is the identity, from which plan() starts the children of each root.
struct Pose {
    glm::vec3 position{0};
    glm::quat rotation{1, 0, 0, 0};
    glm::vec3 scale{1};
};

// Scaling the rotation's columns and writing the position into the fourth gives translate * rotate
// * scale without matrix products. With scale 2, no rotation and position x = 5, the local point x
// = 1 lands at 7.
glm::mat4 trs(const Pose& p) {
    glm::mat4 m = glm::mat4_cast(p.rotation);
    m[0] *= p.scale.x;
    m[1] *= p.scale.y;
    m[2] *= p.scale.z;
    m[3] = glm::vec4(p.position, 1.0f);
    return m;
}

// The weights add up to 1, so a grey of value v has luminance v.
float luminance(const glm::vec3& c) {
    return 0.2126f * c.x + 0.7152f * c.y + 0.0722f * c.z;
}

// Works out the sky's colours and the ambient light that follows from them. A null material gives
// a blue day sky.
SkyLook skyLook(const engine::Material* sky) {
    SkyLook s;
    engine::Color zenith = sky ? sky->color : engine::Color{0.36f, 0.62f, 0.92f, 1};
    s.zenith = toLinear(zenith);
    if (sky && sky->horizonColor) {
        s.horizon = toLinear(*sky->horizonColor);
    } else {
        // Haze at the horizon: a paler day sky, a faint glow under a dark one.
        glm::vec3 z(zenith.r, zenith.g, zenith.b);
        // Worked out on the encoded colour and made linear afterwards. The default zenith has
        // luminance 0.59, so it moves 55% of the way to white: red goes from 0.36 to 0.712. A
        // black zenith still gets the small added glow.
        glm::vec3 h =
            luminance(z) > 0.25f ? z + (glm::vec3(1) - z) * 0.55f : z * 1.8f + glm::vec3(0.03f, 0.04f, 0.07f);
        s.horizon = toLinear({h.x, h.y, h.z, 1});
    }
    s.stars = sky && sky->pattern == engine::MaterialPattern::Stars;
    // Light from the sky: the mean of the dome, kept bright enough to see by at night.
    glm::vec3 dome = (s.zenith + s.horizon) * 0.5f;
    float lum = luminance(dome);
    // A dome of luminance 0.02 is multiplied by 5 to reach 0.1, which keeps its hue. The floor of
    // 1e-4 avoids a division by zero, so a fully black dome stays black.
    if (lum < 0.1f) dome *= 0.1f / std::max(lum, 1e-4f);
    s.ambientSky = dome * 0.6f;
    s.ambientGround = s.ambientSky * glm::vec3(0.62f, 0.55f, 0.45f);
    return s;
}

// Fits an orthographic box, seen along the light, around a point ahead of the camera. towardLight
// must be a unit vector, as it also serves as the view direction.
ShadowView shadowView(const View& view, const glm::vec3& towardLight) {
    ShadowView s;
    s.enabled = true;
    // A square around the part of the world in front of the camera; its centre moves in whole
    // shadow-map texels, so standing shadows do not crawl while the camera moves.
    const float half = s.halfSize;
    // With a half size of 14 the centre lies 8.4 units ahead of the eye, so most of the square
    // falls in front of the camera.
    glm::vec3 centre = view.eye + view.forward * (half * 0.6f);
    glm::vec3 dir = -towardLight;
    // A light almost straight overhead would be parallel to the y axis and leave lookAt without a
    // sideways direction, so z becomes the up vector.
    glm::vec3 up = std::abs(dir.y) > 0.95f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    // Looking from the origin, not from the camera, keeps the texel grid fixed in the world.
    // Otherwise the snapping below would have nothing steady to snap to.
    glm::mat4 lightView = glm::lookAtLH(glm::vec3(0), dir, up);
    glm::vec3 c = glm::vec3(lightView * glm::vec4(centre, 1));
    // 28 units over 1024 texels is about 0.0273 a texel; a centre at x = 1 falls in texel 36 and
    // moves to 0.984.
    const float texel = 2 * half / float(kShadowMapSize);
    c.x = std::floor(c.x / texel) * texel;
    c.y = std::floor(c.y / texel) * texel;
    const float depth = s.depthRange;
    glm::mat4 proj =
        glm::orthoLH_NO(c.x - half, c.x + half, c.y - half, c.y + half, c.z - depth, c.z + depth);
    s.viewProj = proj * lightView;
    return s;
}

// What instances must share to be drawn together. Since large is part of the key, one mesh and
// material can give two batches, one in each half of the opaque order. Shadow keys use a null
// material and large = false, so casters merge by mesh, part and shape alone.
struct BatchKey {
    MeshKey mesh;
    const engine::Material* material;
    bool large;
    bool operator==(const BatchKey&) const = default;
};
// Hashes addresses and small numbers; a collision merely costs a comparison, since operator==
// decides.
struct BatchKeyHash {
    size_t operator()(const BatchKey& k) const {
        size_t h = std::hash<const void*>()(k.material);
        h ^= std::hash<const void*>()(k.mesh.mesh) + 0x9e3779b9 + (h << 6) + (h >> 2);
        h ^= size_t(k.mesh.part) * 31 + size_t(k.mesh.shape) * 2 + size_t(k.large) + 0x9e3779b9 + (h << 6) +
             (h >> 2);
        return h;
    }
};

// The gathering pass of one plan() call. Call object() for each top object, then finish() once;
// until then the opaque and shadow batches and the lamps stay in this class and are not in the
// plan.
class Walk {
public:
    using TextureCache = std::unordered_map<std::string, std::shared_ptr<const engine::Texture>>;
    // The plan's view and shadow must be final by now, because both frustums are taken here. With
    // shadows off shadowFrustum_ stays zero, and renderer() checks the flag before using it.
    Walk(engine::World& world, FramePlan& plan, const PoseAnimator* pose, TextureCache& textures)
        : world_(world), plan_(plan), pose_(pose), textures_(textures) {
        frustum_ = Frustum::fromMatrix(plan.view.viewProj);
        if (plan.shadow.enabled) shadowFrustum_ = Frustum::fromMatrix(plan.shadow.viewProj);
    }

    // Places the object under its parent's pose, hands its enabled components to the plan and goes
    // on to its children. An inactive object ends its whole branch.
    void object(engine::SceneObject& o, const Pose& parent) {
        if (!o.activeInHierarchy()) return;
        const engine::Transform& t = o.transform();
        Pose w;
        // The parent's scale acts first, then its rotation, then its position: a child at x = 3
        // under an unrotated parent at x = 10 with scale 2 stands at 16.
        w.position = parent.position + parent.rotation * (parent.scale * t.localPosition());
        // Normalizing at each level keeps rounding errors from growing down a deep tree.
        w.rotation = glm::normalize(parent.rotation * t.localRotation());
        w.scale = parent.scale * t.localScale();
        for (auto& c : o.components()) {
            if (!c->enabled()) continue;
            if (auto* mr = dynamic_cast<engine::MeshRenderer*>(c.get())) {
                renderer(o, *mr, w);
            } else if (auto* text = dynamic_cast<engine::Text3D*>(c.get())) {
                if (!text->text().empty()) {
                    engine::Color col = text->color();
                    plan_.labels.push_back(
                        {text->text(), w.position, {col.r, col.g, col.b, col.a}, text->lineHeight()});
                }
            } else if (auto* light = dynamic_cast<engine::Light*>(c.get())) {
                lamp(*light, w);
            } else if (auto* sprite = dynamic_cast<engine::SpriteRenderer*>(c.get())) {
                if (!sprite->sprite().empty()) {
                    glm::mat4 model = trs(w);
                    engine::Color col = sprite->color();
                    // The texture may be null here; finish() drops such sprites. The depth is
                    // measured to the object's origin and decides the drawing order.
                    plan_.sprites.push_back({textureNamed(sprite->sprite()),
                                             model,
                                             {col.r, col.g, col.b, col.a},
                                             glm::length(w.position - plan_.view.eye)});
                }
            }
        }
        // Children get the plain hierarchy pose: an offset from the PoseAnimator is applied in
        // renderer() and does not carry down to them.
        for (auto& ch : o.children()) object(*ch, w);
    }

    // Moves the gathered batches into the plan and puts them in drawing order. The index maps hold
    // positions in the moved lists, so nothing may be added afterwards.
    void finish() {
        for (auto& b : opaque_) plan_.opaque.push_back(std::move(b));
        // Looked up once per batch, not per instance. Shadow batches are left out because their
        // material is null and textureOf takes a reference.
        for (auto& b : plan_.opaque) b.texture = textureOf(*b.material);
        for (auto& b : plan_.transparent) b.texture = textureOf(*b.material);
        std::erase_if(plan_.sprites, [](const Sprite& s) { return !s.texture; });
        // Blended surfaces need what lies behind them drawn first, hence far to near here and for
        // the transparent batches.
        std::sort(plan_.sprites.begin(), plan_.sprites.end(),
                  [](const Sprite& a, const Sprite& b) { return a.depth > b.depth; });
        for (auto& b : shadow_) plan_.shadowCasters.push_back(std::move(b));
        std::sort(plan_.opaque.begin(), plan_.opaque.end(), [](const Batch& a, const Batch& b) {
            // Puts a before b exactly when b is the large one. The address comparisons below bring
            // equal materials and meshes together; which material comes first carries no meaning.
            if (a.large != b.large) return b.large;
            if (a.material != b.material) return a.material < b.material;
            if (a.mesh.mesh != b.mesh.mesh) return a.mesh.mesh < b.mesh.mesh;
            if (a.mesh.part != b.mesh.part) return a.mesh.part < b.mesh.part;
            return a.mesh.shape < b.mesh.shape;
        });
        std::sort(plan_.transparent.begin(), plan_.transparent.end(),
                  [](const Batch& a, const Batch& b) { return a.depth > b.depth; });
        // The nearest lamps light the frame.
        std::sort(points_.begin(), points_.end(), [&](const PointLight& a, const PointLight& b) {
            // Ranked by distance to the lamp's position alone; range and brightness do not count.
            return glm::length(a.position - plan_.view.eye) < glm::length(b.position - plan_.view.eye);
        });
        for (size_t i = 0; i < points_.size() && i < size_t(kMaxPointLights); ++i)
            plan_.points.push_back(points_[i]);
    }

private:
    std::shared_ptr<const engine::Texture> textureNamed(const std::string& name) {
        if (name.empty()) return nullptr;
        auto it = textures_.find(name);
        if (it != textures_.end()) return it->second;
        std::string error;
        auto t =
            std::static_pointer_cast<const engine::Texture>(world_.assets().asset("texture", name, error));
        // A null result is stored as well, so a missing name is not looked up again in later
        // frames.
        return textures_[name] = t;
    }
    std::shared_ptr<const engine::Texture> textureOf(const engine::Material& m) {
        // A texture set directly on the material wins over one given by name.
        return m.mainTexture ? m.mainTexture : textureNamed(m.mainTextureName);
    }

    // Lamps; the sun was found before the walk.
    void lamp(engine::Light& light, const Pose& w) {
        // Directional lights have no place to shine from, so they stay out of the point lights.
        if (light.type() == engine::LightType::Directional) return;
        glm::vec3 c = toLinear(light.color()) * light.intensity();
        points_.push_back({w.position, std::max(light.range(), 0.01f), c});
    }

    // Turns one mesh renderer into instances: poses it, tests its world box against both frustums,
    // then files each part under its material.
    void renderer(engine::SceneObject& o, const engine::MeshRenderer& mr, const Pose& w) {
        ++plan_.stats.renderers;
        glm::mat4 model = trs(w);
        if (pose_) {
            glm::mat4 whole = pose_->offset(o);
            // A matrix with a zero diagonal is the animator's sign for "do not draw". The object
            // then casts no shadow and is not counted as culled.
            if (whole[3][3] == 0 && whole[0][0] == 0 && whole[1][1] == 0 && whole[2][2] == 0)
                return;  // posed away (a cut-away roof)
            // On the right, so the offset acts in the object's own space before its world pose.
            model = model * whole;
        }
        const auto& materials = mr.sharedMaterials();
        auto materialAt = [&](int index) -> const engine::Material* {
            if (materials.empty()) return &defaultMaterial();
            // Out-of-range indices take the nearest slot: with two materials, 5 gives the second
            // and -1 the first. A null slot falls back to the default material.
            size_t i = std::min(size_t(std::max(index, 0)), materials.size() - 1);
            return materials[i] ? materials[i].get() : &defaultMaterial();
        };
        const engine::Mesh* mesh = mr.mesh();
        glm::vec3 lo, hi;
        if (mesh && !mesh->parts.empty()) {
            lo = mesh->boundsMin, hi = mesh->boundsMax;
        } else {
            // A mesh without parts counts as no mesh, so the tests on this pointer below all
            // choose the primitive shape.
            mesh = nullptr;
            primitiveBounds(mr.shape(), lo, hi);
        }
        glm::vec3 wlo, whi;
        transformBounds(model, lo, hi, wlo, whi);
        bool seen = frustum_.intersects(wlo, whi);
        bool shadowed = plan_.shadow.enabled && shadowFrustum_.intersects(wlo, whi);
        // Counts objects outside the view even if they go on to cast a shadow into it.
        if (!seen) ++plan_.stats.culled;
        if (!seen && !shadowed) return;
        int parts = mesh ? int(mesh->parts.size()) : 1;
        const glm::mat4 whole = model;
        for (int p = 0; p < parts; ++p) {
            MeshKey key{mr.shape(), mesh, mesh ? p : 0};
            const engine::Material* mat = materialAt(mesh ? mesh->parts[size_t(p)].material : 0);
            // A swinging limb, a turning wheel: the part's own pose in the mesh's space.
            glm::mat4 placed = mesh && pose_ ? whole * pose_->offset(o, size_t(p)) : whole;
            if (seen) {
                ++plan_.stats.instances;
                if (mat->transparent()) {
                    // Each transparent part is a batch of its own, because instances merged into
                    // one batch could not be sorted by depth against other objects.
                    Batch b{key, mesh ? mr.meshAsset() : nullptr, mat, nullptr, {placed}, 0, false};
                    b.depth = glm::length(glm::vec3(placed[3]) - plan_.view.eye);
                    plan_.transparent.push_back(std::move(b));
                } else {
                    // Judged by the longest side of the whole object's world box: a road 50 long
                    // and 2 wide is large, and so are all its parts.
                    bool large = std::max({whi.x - wlo.x, whi.y - wlo.y, whi.z - wlo.z}) > kLargeExtent;
                    add(opaque_, opaqueIndex_, {key, mat, large}, mesh ? mr.meshAsset() : nullptr, placed);
                }
            }
            // Transparent parts cast no shadow. An opaque part outside the view can still be filed
            // here.
            if (shadowed && !mat->transparent())
                add(shadow_, shadowIndex_, {key, nullptr, false}, mesh ? mr.meshAsset() : nullptr, placed);
        }
    }

    static void add(std::vector<Batch>& list, std::unordered_map<BatchKey, size_t, BatchKeyHash>& index,
                    const BatchKey& key, const std::shared_ptr<const engine::Mesh>& asset,
                    const glm::mat4& model) {
        // A new key is mapped to the place its batch is about to take: with two batches in the
        // list it gets 2. The push must therefore follow at once, or the stored positions stop
        // matching the list.
        auto [it, fresh] = index.try_emplace(key, list.size());
        if (fresh) list.push_back(Batch{key.mesh, asset, key.material, nullptr, {}, 0, key.large});
        list[it->second].models.push_back(model);
    }

    engine::World& world_;
    FramePlan& plan_;
    const PoseAnimator* pose_;
    // Belongs to the FramePlanner and outlives this walk, so lookups carry over between frames.
    TextureCache& textures_;
    Frustum frustum_{}, shadowFrustum_{};
    std::vector<Batch> opaque_, shadow_;
    // Positions in opaque_ and shadow_, valid as long as those lists are appended to and not
    // reordered.
    std::unordered_map<BatchKey, size_t, BatchKeyHash> opaqueIndex_, shadowIndex_;
    std::vector<PointLight> points_;
};

}  // namespace

// Applies the sRGB curve per channel and drops alpha. Input is clamped to 0..1, so brightness
// above 1 has to come from a light's intensity. An encoded 0.5 becomes about 0.214.
glm::vec3 toLinear(const engine::Color& c) {
    auto f = [](float v) {
        v = std::clamp(v, 0.0f, 1.0f);
        return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
    };
    return {f(c.r), f(c.g), f(c.b)};
}

// GLM indexes by column first, so r0 to r3 collect the rows. A point is inside when -w <= x <= w,
// and likewise for y and z; r3 + r0 is the left-hand half of that for x. The planes are not
// normalized, which is enough for a sign test but not for distances.
Frustum Frustum::fromMatrix(const glm::mat4& m) {
    Frustum f;
    glm::vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]), r1(m[0][1], m[1][1], m[2][1], m[3][1]);
    glm::vec4 r2(m[0][2], m[1][2], m[2][2], m[3][2]), r3(m[0][3], m[1][3], m[2][3], m[3][3]);
    f.planes[0] = r3 + r0;
    f.planes[1] = r3 - r0;
    f.planes[2] = r3 + r1;
    f.planes[3] = r3 - r1;
    f.planes[4] = r3 + r2;
    f.planes[5] = r3 - r2;
    return f;
}

// Rejects a box that lies wholly outside one plane. It errs towards keeping: a box beyond a corner
// of the frustum may pass although no part of it is visible.
bool Frustum::intersects(const glm::vec3& min, const glm::vec3& max) const {
    for (const glm::vec4& p : planes) {
        // The corner furthest along the plane's normal.
        glm::vec3 v(p.x >= 0 ? max.x : min.x, p.y >= 0 ? max.y : min.y, p.z >= 0 ? max.z : min.z);
        // For the plane x + 5 >= 0 and a box from x = -8 to -6, the best corner gives -1, so the
        // box is out. Exactly 0 counts as inside.
        if (p.x * v.x + p.y * v.y + p.z * v.z + p.w < 0) return false;
    }
    return true;
}

void transformBounds(const glm::mat4& m, const glm::vec3& min, const glm::vec3& max, glm::vec3& outMin,
                     glm::vec3& outMax) {
    // Arvo's method: each axis of the matrix widens the box by its extreme contributions.
    glm::vec3 t(m[3]);
    // Written before min and max are read, so the outputs must not be the same variables as the
    // inputs.
    outMin = outMax = t;
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row) {
            // Taking the smaller and the larger product handles negative entries: a factor of -2
            // on the range 1 to 3 gives -6 to -2.
            float a = m[col][row] * min[col], b = m[col][row] * max[col];
            outMin[row] += std::min(a, b);
            outMax[row] += std::max(a, b);
        }
}

// Keeps the best camera so far. A tie replaces it just when the newcomer has the tag and the
// holder has not, so otherwise the earlier one in the list stays.
engine::Camera* viewCamera() {
    engine::Camera* best = nullptr;
    for (engine::Camera* c : engine::Camera::allCameras()) {
        if (!c->isActiveAndEnabled()) continue;
        if (!best || c->depth() > best->depth() ||
            (c->depth() == best->depth() && c->sceneObject().compareTag("MainCamera") &&
             !best->sceneObject().compareTag("MainCamera")))
            best = c;
    }
    return best;
}

// Projects the target to pixels, with y running down. If it falls outside the margin or behind the
// camera, the marker slides from the centre along the target's direction to the margin's
// rectangle.
ScreenMarker placeMarker(const View& view, const glm::vec3& target, float margin) {
    ScreenMarker m;
    const float w = float(view.width), h = float(view.height);
    glm::vec2 centre(w * 0.5f, h * 0.5f);
    glm::vec4 clip = view.viewProj * glm::vec4(target, 1.0f);
    glm::vec3 local = glm::vec3(view.view * glm::vec4(target, 1.0f));  // x right, y up, z ahead
    glm::vec2 way;
    // Checked before dividing by w: a target behind the camera would come out mirrored.
    if (clip.w > 1e-4f && local.z > 0) {
        glm::vec2 ndc(clip.x / clip.w, clip.y / clip.w);
        // Maps -1..1 to pixels and flips y: on an 800 by 600 screen, (0.5, 0.5) becomes (600,
        // 150).
        glm::vec2 p((ndc.x * 0.5f + 0.5f) * w, (0.5f - ndc.y * 0.5f) * h);
        if (p.x >= margin && p.x <= w - margin && p.y >= margin && p.y <= h - margin) {
            m.position = p;
            m.onScreen = true;
            m.angle = 1.5707963f;  // pointing down at the target
            return m;
        }
        way = p - centre;
    } else {
        // Behind the camera: the side it lies on, pointing down the screen ("turn round").
        way = glm::vec2(local.x, std::abs(local.y) * 0.25f);
        if (std::abs(way.x) < 1e-3f) way = glm::vec2(0, 1);
        // Makes the arrow dip by at least a fifth of its sideways part: (10, 0.25) becomes (10,
        // 2).
        way.y = std::max(way.y, std::abs(way.x) * 0.2f);
    }
    // A target at the very centre gets here when the margin exceeds half the screen, and a zero
    // vector cannot be normalized.
    if (glm::length(way) < 1e-4f) way = glm::vec2(0, 1);
    way = glm::normalize(way);
    float halfW = std::max(centre.x - margin, 1.0f), halfH = std::max(centre.y - margin, 1.0f);
    // The edge reached first sets the length. At 800 by 600 with margin 56 the half sizes are 344
    // and 244; direction (0.6, 0.8) allows 573 or 305, so 305 wins and the marker sits at (583,
    // 544).
    float t = std::min(std::abs(way.x) > 1e-6f ? halfW / std::abs(way.x) : 1e9f,
                       std::abs(way.y) > 1e-6f ? halfH / std::abs(way.y) : 1e9f);
    m.position = centre + way * t;
    m.angle = std::atan2(way.y, way.x);
    return m;
}

// Returns a reference to the planner's own plan, which the next call overwrites. Batches hold bare
// material pointers, so use the plan before the world changes.
const FramePlan& FramePlanner::plan(engine::World& world, const PoseAnimator* pose, int width, int height) {
    FramePlan& p = plan_;
    p.opaque.clear();
    p.transparent.clear();
    p.shadowCasters.clear();
    p.labels.clear();
    p.sprites.clear();
    p.beacons.clear();
    p.markers.clear();
    p.points.clear();
    p.stats = {};
    p.shadow = {};
    p.sun = {};

    p.textureFolder = (world.assets().root() / "assets" / "texture").string();
    auto* rendering = world.findModule<engine::RenderingModule>();
    const engine::Material* sky = rendering ? rendering->sky.get() : nullptr;
    p.sky = skyLook(sky);
    const float ambient = rendering ? rendering->ambientIntensity : 1.0f;
    p.sky.ambientSky *= ambient;
    p.sky.ambientGround *= ambient;
    // Fog takes the horizon's colour, so distant things fade into the edge of the sky.
    p.fogColor = p.sky.horizon;
    p.fogDensity = rendering ? rendering->fogDensity : engine::RenderSettings::kDefaultFogDensity;

    engine::Camera* cam = viewCamera();
    p.hasCamera = cam != nullptr;
    View& v = p.view;
    // At least one pixel each way, so a window of zero size does not divide by zero in the aspect
    // ratio.
    v.width = std::max(width, 1);
    v.height = std::max(height, 1);
    if (cam) {
        const engine::Transform& ct = cam->transform();
        v.eye = ct.position();
        v.forward = ct.forward();
        v.up = ct.up();
        v.fovY = cam->fieldOfView();
        v.nearPlane = std::max(cam->nearClipPlane(), 0.01f);
        // The projection divides by far minus near, so the two planes are kept apart.
        v.farPlane = std::max(cam->farClipPlane(), v.nearPlane + 0.1f);
    }
    v.aspect = float(v.width) / float(v.height);
    v.view = glm::lookAtLH(v.eye, v.eye + v.forward, v.up);
    v.proj = glm::perspectiveLH_NO(glm::radians(std::clamp(v.fovY, 1.0f, 179.0f)), v.aspect, v.nearPlane,
                                   v.farPlane);
    v.viewProj = v.proj * v.view;
    // The lists are still empty here, and the view keeps the eye and direction of the last camera.
    if (!cam) return p;

    // The sun first: the shadow's reach decides which renderers the walk keeps.
    engine::Light* sun = nullptr;
    for (auto* l : world.findComponents<engine::Light>())
        if (l->isActiveAndEnabled() && l->type() == engine::LightType::Directional) {
            sun = l;
            break;
        }
    if (sun) {
        p.sun.present = true;
        // Forward is the way the light travels, so the negated vector points back to its source.
        p.sun.towardLight = -glm::normalize(sun->transform().forward());
        p.sun.color = toLinear(sun->color()) * sun->intensity() * 0.85f;
        // Under a starry sky the main light is the moon: paler and dimmer than the colour the
        // scene gives it (the night levels tint it plain blue), so a lit room still reads.
        if (p.sky.stars) {
            float top = std::max({p.sun.color.x, p.sun.color.y, p.sun.color.z});
            // Keeps 35% of the light's own colour and takes the rest from a grey of its strongest
            // channel: (0.2, 0.3, 1) becomes about (0.32, 0.34, 0.45).
            p.sun.color = glm::mix(glm::vec3(top), p.sun.color, 0.35f) * 0.45f;
        }
        // A sun at or near the horizon, or below it, casts no shadow. This has to be settled
        // before the Walk is built.
        if (p.sun.towardLight.y > 0.02f) p.shadow = shadowView(v, p.sun.towardLight);
    }

    Walk walk(world, p, pose, textures_);
    // The two roots are not visited themselves; their children start from the identity pose.
    for (auto* root : {&world.sceneRoot(), &world.persistentRoot()})
        for (auto& ch : root->children()) walk.object(*ch, Pose{});
    walk.finish();

    for (auto* system : world.findComponents<engine::NavigationMarkerSystem>()) {
        if (!system->isActiveAndEnabled()) continue;
        for (const auto& mv : system->markers()) {
            engine::Color c = mv.marker->color;
            glm::vec4 colour(c.r, c.g, c.b, c.a);
            // Aims 1.6 units above the target's position and keeps the marker 56 pixels from the
            // screen's edges.
            ScreenMarker sm = placeMarker(v, mv.worldPosition + glm::vec3(0, 1.6f, 0), 56.0f);
            sm.distance = mv.distance;
            sm.color = colour;
            sm.label = mv.marker->label;
            sm.icon = mv.marker->icon;
            p.markers.push_back(sm);
            // Within 6 units of the eye a target keeps its marker but gets no beam.
            if (glm::length(mv.worldPosition - v.eye) > 6.0f)
                p.beacons.push_back({mv.worldPosition, colour, 7.0f});
        }
    }
    return p;
}

}  // namespace app::render
