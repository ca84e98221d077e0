#pragma once
// Rendering data for the desktop front end to draw: cameras, mesh renderers of primitive shapes,
// materials (colour, texture, procedural pattern, shine, glow) with per-renderer copies, textures
// by name, the sky material and the scene's render settings, lights, sprite renderers with a tint,
// 3D text and skinned mesh renderers with blend-shape names.
//
// Assets: scenes/assets/texture/<name>.json {"file": "x.png", "width": 512, "height": 512} (the
// PNG lies in scenes/assets/texture/; the front end reads it),
// scenes/assets/material/<name>.json {"color": "#RRGGBB" or [r,g,b,a], "mainTexture": "name",
// "pattern": "wood", "patternColor": ..., "patternScale": 1, "specular": 0, "emission": 0,
// "doubleSided": false, "horizonColor": ...} (docs/scenes.md has the details),
// scenes/assets/mesh/<name>.json: parts of indexed triangles and blend-shape names (format in
// platform/MeshAsset.h and docs/scenes.md).
//
// Material copies: a renderer starts on shared materials. material() gives the renderer its own
// copy of its first material the first time it is asked (changes to it touch no other renderer);
// setMaterial() puts a shared material back and drops the copy.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Assets.h"
#include "platform/Component.h"
#include "platform/FieldCodecs.h"
#include "platform/Math.h"
#include "platform/Reflection.h"
#include "platform/World.h"

namespace engine {

struct Texture {
    static constexpr const char* assetKind = "texture";
    std::string name;
    std::string file;
    int width = 0;
    int height = 0;
};

// A texture made in code for materials that name no texture file. "stars" is for sky materials.
enum class MaterialPattern {
    None,
    Wood,
    Tiles,
    Grass,
    Road,
    Fabric,
    Wallpaper,
    Brick,
    Carpet,
    Water,
    Leaves,
    Roof,
    Concrete,
    Metal,
    Stars
};

// Where a pattern is laid: in world space (pieces that stay, so neighbours line up) or in the
// object's own scaled space (things that move, so the pattern moves with them).
enum class PatternSpace { World, Object };

// The pattern's name in asset files ("none", "wood", ...), and back; nullopt for an unknown name.
const char* patternName(MaterialPattern p);
std::optional<MaterialPattern> patternFromName(std::string_view name);

struct Material {
    static constexpr const char* assetKind = "material";
    std::string name;
    Color color = Color::white();  // alpha below 1 draws transparent, casting no shadow
    std::shared_ptr<const Texture> mainTexture;
    std::string mainTextureName;  // as named in the asset; resolved by the front end when unset
    bool isCopy = false;          // a renderer's own copy
    MaterialPattern pattern = MaterialPattern::None;
    std::optional<Color> patternColor;  // unset: a darker shade of color
    float patternScale = 1.0f;          // world units per repeat
    PatternSpace patternSpace = PatternSpace::World;
    float specular = 0.0f;  // 0..1
    float emission = 0.0f;  // 0..1: glows whatever the light
    bool doubleSided = false;
    std::optional<Color> horizonColor;  // sky materials: the colour at the horizon (color is the zenith)

    Color effectivePatternColor() const {
        if (patternColor) return *patternColor;
        return {color.r * 0.62f, color.g * 0.62f, color.b * 0.62f, color.a};
    }
    bool transparent() const { return color.a < 0.999f; }

    void setMainTexture(std::shared_ptr<const Texture> t) {
        mainTexture = std::move(t);
        mainTextureName = mainTexture ? mainTexture->name : std::string();
    }
};

// One drawable piece of a mesh: indexed triangles whose outward normal is cross(b - a, c - a)
// (the winding of the primitive shapes), drawn with the renderer's material at `material`
// (the last one when the index is past the end).
struct MeshPart {
    std::string name;
    int material = 0;
    std::vector<Vec3> positions;  // object space
    std::vector<Vec3> normals;    // one per position
    std::vector<Color> colors;    // empty, or one per position; multiplies the material's colour
    std::vector<Vec2> uvs;        // empty, or one per position
    std::vector<uint32_t> indices;
    // Draw-time poses (app/render/Pose.*): the joint this part turns about, in object space, and
    // the part whose pose it rides on (-1: none; always an earlier part).
    Vec3 pivot{0};
    int parent = -1;
};

// How a mesh moves at draw time; nothing of it runs in headless runs.
struct MeshPose {
    enum class Kind { None, Walker, Wheel, Cutaway };
    Kind kind = Kind::None;
    float stride = 1.0f;  // walker: units walked per whole step cycle (left and right)
    float bob = 0.0f;     // walker: how far the body rises and sinks per step
    float radius = 0.0f;  // wheel: rolling radius; it spins about its local x axis
    // Cutaway (a roof): not drawn while the camera or the player is under it (inside the
    // footprint of its bounds), so the rooms below are seen and lit.
};

struct Mesh {
    static constexpr const char* assetKind = "mesh";
    std::string name;
    std::vector<std::string> blendShapes;
    std::vector<MeshPart> parts;  // empty for a mesh that only names blend shapes
    Vec3 boundsMin{0}, boundsMax{0};
    MeshPose pose;
    // The part with this name, or -1.
    int partIndex(std::string_view partName) const;
};

enum class PrimitiveShape { Box, Capsule, Sphere, Cylinder, Plane };

template <>
struct FieldCodec<PrimitiveShape> {
    static std::string typeName() { return "shape"; }
    static void read(PrimitiveShape& v, const Json& j, FieldContext&);
    static Json write(PrimitiveShape v);
};

class Renderer : public Component {
public:
    Renderer() = default;
    Renderer(const Renderer& other);

    size_t materialCount() const;
    // The first material as shared (or this renderer's copy once it made one).
    std::shared_ptr<const Material> sharedMaterial() const;
    const std::vector<std::shared_ptr<const Material>>& sharedMaterials() const;
    void setSharedMaterial(std::shared_ptr<const Material> m);
    void setMaterial(std::shared_ptr<const Material> m) { setSharedMaterial(std::move(m)); }
    void setMaterial(const Asset<Material>& m) { setSharedMaterial(m.ptr); }
    // This renderer's own copy of its first material, made on first use.
    Material& material();
    bool hasMaterialCopy() const { return copy_ != nullptr; }

    int sortingOrder() const { return sortingOrder_; }
    void setSortingOrder(int o) { sortingOrder_ = o; }

protected:
    template <class T>
    static void reflectCommon(Reflect<T>& r) {
        r.template field<std::vector<Asset<Material>>>("materials", &T::materialAssets_)
            .template field<int>("sortingOrder", &T::sortingOrder_);
    }
    std::vector<Asset<Material>> materialAssets_;
    int sortingOrder_ = 0;

private:
    void ensureMaterials() const;
    mutable bool loaded_ = false;
    mutable std::vector<std::shared_ptr<const Material>> shared_;
    std::shared_ptr<Material> copy_;
};

// Draws its mesh asset when it names one, otherwise its primitive shape.
class MeshRenderer : public Renderer {
public:
    PrimitiveShape shape() const { return shape_; }
    void setShape(PrimitiveShape s) { shape_ = s; }
    const Mesh* mesh() const { return mesh_.get(); }
    const std::shared_ptr<const Mesh>& meshAsset() const { return mesh_.ptr; }
    void setMesh(std::shared_ptr<const Mesh> m) { mesh_.ptr = std::move(m); }
    static void reflect();

private:
    PrimitiveShape shape_ = PrimitiveShape::Box;
    Asset<Mesh> mesh_;
};

class SkinnedMeshRenderer : public Renderer {
public:
    const Mesh* sharedMesh() const { return mesh_.get(); }
    void setSharedMesh(std::shared_ptr<const Mesh> m) { mesh_.ptr = std::move(m); }
    int blendShapeCount() const;
    // Empty for an index out of range.
    std::string blendShapeName(int index) const;
    float blendShapeWeight(int index) const;
    void setBlendShapeWeight(int index, float weight);
    static void reflect();

private:
    Asset<Mesh> mesh_;
    std::vector<float> weights_;
};

class SpriteRenderer : public Renderer {
public:
    const Color& color() const { return color_; }
    void setColor(const Color& c) { color_ = c; }
    const std::string& sprite() const { return sprite_; }
    void setSprite(std::string s) { sprite_ = std::move(s); }
    static void reflect();

private:
    Color color_ = Color::white();
    std::string sprite_;
};

// A figure held in a pose at draw time (app/render/Pose.*): seated at a table, asleep, sitting
// up in bed, waving... on the object of a walker mesh or an ancestor. Data only: nothing runs.
enum class HeldPose { Stand, Sit, Lie, SitUp, Wave, Talk, Water, Tray, Carry };

template <>
struct FieldCodec<HeldPose> {
    static std::string typeName() { return "pose"; }
    static void read(HeldPose& v, const Json& j, FieldContext&);
    static Json write(HeldPose v);
};

class FigurePose : public Component {
public:
    HeldPose pose() const { return pose_; }
    void setPose(HeldPose p) { pose_ = p; }
    static void reflect();

private:
    HeldPose pose_ = HeldPose::Stand;
};

// Text placed in the 3D scene (number labels over doors).
// Drawn facing the way its object faces; its line height in world units is 0.5 * characterSize
// (times fontSize / 32 when fontSize is set).
class Text3D : public Component {
public:
    const std::string& text() const { return text_; }
    void setText(std::string t) { text_ = std::move(t); }
    const Color& color() const { return color_; }
    void setColor(const Color& c) { color_ = c; }
    float characterSize() const { return characterSize_; }
    int fontSize() const { return fontSize_; }
    float lineHeight() const {
        return 0.5f * characterSize_ * (fontSize_ > 0 ? float(fontSize_) / 32.0f : 1.0f);
    }
    static void reflect();

private:
    std::string text_;
    Color color_ = Color::white();
    float characterSize_ = 1.0f;
    int fontSize_ = 0;
};

class Camera : public Component {
public:
    float fieldOfView() const { return fieldOfView_; }
    void setFieldOfView(float f) { fieldOfView_ = f; }
    float nearClipPlane() const { return near_; }
    float farClipPlane() const { return far_; }
    void setClipPlanes(float nearPlane, float farPlane) {
        near_ = nearPlane;
        far_ = farPlane;
    }
    float depth() const { return depth_; }
    void setDepth(float d) { depth_ = d; }

    // The first enabled camera, in enable order, whose object is tagged "MainCamera"; else null.
    static Camera* main();
    static std::vector<Camera*> allCameras();

    void onEnable() override;
    void onDisable() override;
    static void reflect();

private:
    float fieldOfView_ = 60.0f;
    float near_ = 0.3f;
    float far_ = 1000.0f;
    float depth_ = 0.0f;
};

enum class LightType { Directional = 0, Point = 1, Spot = 2 };
template <>
struct EnumRange<LightType> : EnumRangeOf<LightType::Directional, LightType::Spot> {};

class Light : public Component {
public:
    const Color& color() const { return color_; }
    void setColor(const Color& c) { color_ = c; }
    float intensity() const { return intensity_; }
    void setIntensity(float i) { intensity_ = i; }
    LightType type() const { return type_; }
    float range() const { return range_; }  // point and spot lights: the distance where the light ends
    static void reflect();

private:
    Color color_ = Color::white();
    float intensity_ = 1.0f;
    LightType type_ = LightType::Directional;
    float range_ = 10.0f;
};

// The scene's look: its sky material (set when the object is enabled, so a level's own set-up
// can replace it at start), fog and the strength of the light from sky and ground.
class RenderSettings : public Component {
public:
    static constexpr float kDefaultFogDensity = 0.01f;
    Asset<Material> sky;
    float fogDensity = kDefaultFogDensity;  // exponential-squared fog per world unit; 0: none
    float ambientIntensity = 1.0f;          // light from the sky and the ground
    void onEnable() override;
    static void reflect();
};

// The world's rendering state: enabled cameras, the sky material and the scene's settings. A scene
// load drops the sky and the settings: each scene brings its own.
class RenderingModule : public WorldModule {
public:
    explicit RenderingModule(World&) {}
    std::vector<Camera*> cameras;
    std::shared_ptr<const Material> sky;
    float fogDensity = RenderSettings::kDefaultFogDensity;
    float ambientIntensity = 1.0f;
    void sceneUnloaded() override;
};

// The scene's sky material, for game code.
struct Sky {
    static std::shared_ptr<const Material> material() { return World::get().module<RenderingModule>().sky; }
    static void setMaterial(std::shared_ptr<const Material> m) {
        World::get().module<RenderingModule>().sky = std::move(m);
    }
    static void setMaterial(const Asset<Material>& m) { setMaterial(m.ptr); }
};

// Registers the "texture", "material" and "mesh" asset kinds.
void registerRenderingAssets();

}  // namespace engine
