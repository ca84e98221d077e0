/*
 * Gives scene renderers, cameras, lights and render settings their loadable fields and their
 * runtime behaviour, and parses texture, material and mesh assets from JSON. A renderer takes its
 * materials from its asset fields on first use and shares them until someone asks for one to edit,
 * which gives it a private copy. Cameras and render settings act through the world's
 * RenderingModule, whose sky, fog and ambient light go back to defaults when a scene unloads.
 */
#include "platform/Rendering.h"

#include <algorithm>
#include <filesystem>

#include "platform/MeshAsset.h"
#include "platform/SceneObject.h"

namespace engine {

// On a wrong value v keeps what it had and the error quotes the JSON, whether it was an unknown
// name or not a string at all.
void FieldCodec<PrimitiveShape>::read(PrimitiveShape& v, const Json& j, FieldContext&) {
    static const std::pair<const char*, PrimitiveShape> names[] = {{"box", PrimitiveShape::Box},
                                                                   {"capsule", PrimitiveShape::Capsule},
                                                                   {"sphere", PrimitiveShape::Sphere},
                                                                   {"cylinder", PrimitiveShape::Cylinder},
                                                                   {"plane", PrimitiveShape::Plane}};
    if (j.is_string())
        for (auto& [n, s] : names)
            if (j.get<std::string>() == n) {
                v = s;
                return;
            }
    throw FieldError("expected \"box\", \"capsule\", \"sphere\", \"cylinder\" or \"plane\", got " + j.dump());
}

// The enum's number is the index into this list, so the names must stand in the order of
// PrimitiveShape, and a new shape needs its name here as well as in read().
Json FieldCodec<PrimitiveShape>::write(PrimitiveShape v) {
    static const char* names[] = {"box", "capsule", "sphere", "cylinder", "plane"};
    return names[static_cast<int>(v)];
}

// ---------------------------------------------------------------- renderers

Renderer::Renderer(const Renderer& o)
    : Component(o),
      materialAssets_(o.materialAssets_),
      sortingOrder_(o.sortingOrder_),
      loaded_(o.loaded_),
      shared_(o.shared_) {
    if (o.copy_) {
        // A copied renderer keeps the look but gets a copy of its own.
        copy_ = std::make_shared<Material>(*o.copy_);
        // The copied list still points at the source's private material in slot 0. Without this
        // line the new renderer would show that one while material() edited another.
        if (!shared_.empty()) shared_[0] = copy_;
    }
}

// Fills the slots once, one per material asset and in the same order. Later changes to
// materialAssets_ have no effect, since loaded_ stays set. Each accessor calls this first, so it
// does not matter which one comes first.
void Renderer::ensureMaterials() const {
    if (loaded_) return;
    loaded_ = true;
    shared_.clear();
    for (auto& a : materialAssets_) shared_.push_back(a.ptr);
}

size_t Renderer::materialCount() const {
    ensureMaterials();
    return shared_.size();
}

// Null means either no slots or an empty first slot; callers cannot tell the two apart.
std::shared_ptr<const Material> Renderer::sharedMaterial() const {
    ensureMaterials();
    return shared_.empty() ? nullptr : shared_[0];
}

const std::vector<std::shared_ptr<const Material>>& Renderer::sharedMaterials() const {
    ensureMaterials();
    return shared_;
}

void Renderer::setSharedMaterial(std::shared_ptr<const Material> m) {
    // Loading has to come first: a load after the assignment would clear the list and lose the
    // material set here.
    ensureMaterials();
    // Drops the private copy, so the next material() call starts from the new material instead of
    // returning the old copy.
    copy_.reset();
    if (shared_.empty())
        shared_.push_back(std::move(m));
    else
        shared_[0] = std::move(m);
}

// Makes the private copy on the first call and returns the same one afterwards, so edits stay with
// this renderer. Only slot 0 is replaced; further slots remain shared. Do not keep the reference
// across setSharedMaterial(), which lets go of the copy.
Material& Renderer::material() {
    ensureMaterials();
    if (!copy_) {
        // With no slot, or an empty one, the copy starts as a default Material and gets no name
        // from here. Otherwise a base named "Wood" gives "Wood (Instance)".
        auto base = shared_.empty() ? nullptr : shared_[0];
        copy_ = base ? std::make_shared<Material>(*base) : std::make_shared<Material>();
        if (base) copy_->name = base->name + " (Instance)";
        copy_->isCopy = true;
        if (shared_.empty())
            shared_.push_back(copy_);
        else
            shared_[0] = copy_;
    }
    return *copy_;
}

void MeshRenderer::reflect() {
    Reflect<MeshRenderer> r("MeshRenderer");
    reflectCommon(r);
    r.field("shape", &MeshRenderer::shape_).field("mesh", &MeshRenderer::mesh_);
}

// Without a mesh the count is 0, which makes setBlendShapeWeight() ignore every index.
int SkinnedMeshRenderer::blendShapeCount() const {
    return mesh_ ? int(mesh_->blendShapes.size()) : 0;
}

std::string SkinnedMeshRenderer::blendShapeName(int i) const {
    if (!mesh_ || i < 0 || i >= blendShapeCount()) return {};
    return mesh_->blendShapes[size_t(i)];
}

float SkinnedMeshRenderer::blendShapeWeight(int i) const {
    // The weights stay empty until one is set, so a valid shape that was never touched reads as 0.
    return i >= 0 && size_t(i) < weights_.size() ? weights_[size_t(i)] : 0.0f;
}

void SkinnedMeshRenderer::setBlendShapeWeight(int i, float w) {
    if (i < 0 || i >= blendShapeCount()) return;
    // Grows to the mesh's full count in one go: setting shape 2 of 5 on an empty list gives five
    // weights, four of them 0. The weight itself is stored without clamping.
    if (weights_.size() < size_t(blendShapeCount())) weights_.resize(size_t(blendShapeCount()), 0.0f);
    weights_[size_t(i)] = w;
}

void SkinnedMeshRenderer::reflect() {
    Reflect<SkinnedMeshRenderer> r("SkinnedMeshRenderer");
    reflectCommon(r);
    r.field("mesh", &SkinnedMeshRenderer::mesh_);
}

void SpriteRenderer::reflect() {
    Reflect<SpriteRenderer> r("SpriteRenderer");
    reflectCommon(r);
    r.field("color", &SpriteRenderer::color_).field("sprite", &SpriteRenderer::sprite_);
}

namespace {
// Reading, writing and the error text all use this table, so a new pose needs just one more entry
// here.
const std::pair<const char*, HeldPose> kHeldPoses[] = {
    {"stand", HeldPose::Stand}, {"sit", HeldPose::Sit},   {"lie", HeldPose::Lie},
    {"sitUp", HeldPose::SitUp}, {"wave", HeldPose::Wave}, {"talk", HeldPose::Talk},
    {"water", HeldPose::Water}, {"tray", HeldPose::Tray}, {"carry", HeldPose::Carry}};
}

void FieldCodec<HeldPose>::read(HeldPose& v, const Json& j, FieldContext&) {
    if (j.is_string())
        for (auto& [n, p] : kHeldPoses)
            if (j.get<std::string>() == n) {
                v = p;
                return;
            }
    std::string names;
    for (auto& [n, p] : kHeldPoses) names += std::string(names.empty() ? "" : ", ") + "\"" + n + "\"";
    throw FieldError("expected one of " + names + ", got " + j.dump());
}

Json FieldCodec<HeldPose>::write(HeldPose v) {
    for (auto& [n, p] : kHeldPoses)
        if (p == v) return n;
    // Reached only by a value that the table lacks.
    return "stand";
}

void FigurePose::reflect() {
    Reflect<FigurePose>("FigurePose").field("pose", &FigurePose::pose_);
}

void Text3D::reflect() {
    Reflect<Text3D>("Text3D")
        .field("text", &Text3D::text_)
        .field("color", &Text3D::color_)
        .field("characterSize", &Text3D::characterSize_)
        .field("fontSize", &Text3D::fontSize_);
}

// ---------------------------------------------------------------- cameras and lights

void Camera::onEnable() {
    // The search keeps a camera from being listed twice when it is enabled again. New ones go to
    // the end, so the list is in the order of enabling.
    if (World* w = sceneObject().world()) {
        auto& list = w->module<RenderingModule>().cameras;
        if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
    }
}

void Camera::onDisable() {
    // Without a world or a rendering module there is no list to leave.
    if (World* w = sceneObject().world())
        if (auto* m = w->findModule<RenderingModule>()) std::erase(m->cameras, this);
}

// When several enabled cameras carry the tag, the one enabled earliest wins. Null when there is no
// current world, no rendering module or no tagged camera in the list.
Camera* Camera::main() {
    World* w = World::current();
    auto* m = w ? w->findModule<RenderingModule>() : nullptr;
    if (!m) return nullptr;
    for (Camera* c : m->cameras)
        if (c->sceneObject().compareTag("MainCamera")) return c;
    return nullptr;
}

// Returns a copy of the list, so a loop over it is not disturbed when a camera is switched on or
// off meanwhile. The pointers do not keep the cameras alive.
std::vector<Camera*> Camera::allCameras() {
    World* w = World::current();
    auto* m = w ? w->findModule<RenderingModule>() : nullptr;
    return m ? m->cameras : std::vector<Camera*>{};
}

void Camera::reflect() {
    // The quoted names are the keys that the scene loader looks up. A member such as near_ can be
    // renamed freely, but changing "nearClipPlane" breaks scenes that use it.
    Reflect<Camera>("Camera")
        .field("fieldOfView", &Camera::fieldOfView_)
        .field("nearClipPlane", &Camera::near_)
        .field("farClipPlane", &Camera::far_)
        .field("depth", &Camera::depth_);
}

void Light::reflect() {
    Reflect<Light>("Light")
        .field("color", &Light::color_)
        .field("intensity", &Light::intensity_)
        .field("type", &Light::type_)
        .field("range", &Light::range_);
}

void RenderSettings::onEnable() {
    auto& m = world().module<RenderingModule>();
    // Settings without a sky leave the module's present one in place, while fog and ambient light
    // are overwritten either way. A negative density such as -0.5 becomes 0; there is no upper
    // limit.
    if (sky) m.sky = sky.ptr;
    m.fogDensity = std::max(0.0f, fogDensity);
    m.ambientIntensity = std::max(0.0f, ambientIntensity);
}

void RenderSettings::reflect() {
    Reflect<RenderSettings>("RenderSettings")
        .field("sky", &RenderSettings::sky)
        .field("fogDensity", &RenderSettings::fogDensity)
        .field("ambientIntensity", &RenderSettings::ambientIntensity);
}

void RenderingModule::sceneUnloaded() {
    // A level's night sky must not follow the player into the menu or the next day level.
    sky.reset();
    // The camera list is left alone here, because cameras take themselves out in onDisable().
    fogDensity = RenderSettings::kDefaultFogDensity;
    ambientIntensity = 1.0f;
}

// ---------------------------------------------------------------- materials

namespace {
constexpr std::pair<const char*, MaterialPattern> kPatterns[] = {
    {"none", MaterialPattern::None},           {"wood", MaterialPattern::Wood},
    {"tiles", MaterialPattern::Tiles},         {"grass", MaterialPattern::Grass},
    {"road", MaterialPattern::Road},           {"fabric", MaterialPattern::Fabric},
    {"wallpaper", MaterialPattern::Wallpaper}, {"brick", MaterialPattern::Brick},
    {"carpet", MaterialPattern::Carpet},       {"water", MaterialPattern::Water},
    {"leaves", MaterialPattern::Leaves},       {"roof", MaterialPattern::Roof},
    {"concrete", MaterialPattern::Concrete},   {"metal", MaterialPattern::Metal},
    {"stars", MaterialPattern::Stars}};
}  // namespace

// A pattern missing from the table also comes out as "none".
const char* patternName(MaterialPattern p) {
    for (auto& [n, v] : kPatterns)
        if (v == p) return n;
    return "none";
}

// Matching is exact, including case. An empty result means an unknown name, which differs from the
// valid name "none".
std::optional<MaterialPattern> patternFromName(std::string_view name) {
    for (auto& [n, v] : kPatterns)
        if (name == n) return v;
    return std::nullopt;
}

// ---------------------------------------------------------------- assets

namespace {
bool readColor(const Json& j, Color& out, std::string& error) {
    struct NoContext : FieldContext {
        SceneObject* resolvePath(const std::string&) override { return nullptr; }
        SceneObject* resolvePrefab(const std::string&) override { return nullptr; }
        std::shared_ptr<const void> resolveAsset(const std::string&, const std::string&,
                                                 std::string& e) override {
            e = "no assets here";
            return nullptr;
        }
    } ctx;
    try {
        FieldCodec<Color>::read(out, j, ctx);
        return true;
    } catch (const FieldError& e) {
        // The prefix is exactly "color: " for every caller; the material parser below cuts it off
        // to put in another field's name.
        error = std::string("color: ") + e.what();
        return false;
    }
}
}  // namespace

void registerRenderingAssets() {
    // Each parser returns the finished asset, or null with the reason in error. Fields that the
    // document leaves out keep the defaults of the asset's class.
    AssetDB::registerKind(
        "texture",
        [](const Json& doc, const std::string& name, std::string& error) -> std::shared_ptr<const void> {
            if (!doc.is_object()) {
                error = "expected an object";
                return nullptr;
            }
            auto t = std::make_shared<Texture>();
            t->name = name;
            if (doc.contains("file")) {
                if (!doc["file"].is_string()) {
                    error = "file: expected a text";
                    return nullptr;
                }
                t->file = doc["file"].get<std::string>();
                // A file name inside scenes/assets/texture/, nothing that climbs out of it.
                std::filesystem::path f(t->file);
                // An empty name counts as a relative path, so it needs its own test.
                // "walls/brick.png" passes, while "../brick.png" fails, and so does "a/../b.png",
                // since any ".." part is refused.
                bool inside = !t->file.empty() && f.is_relative();
                for (auto& part : f)
                    if (part == "..") inside = false;
                if (!inside) {
                    error = "file: \"" + t->file + "\" must be a file name inside the texture folder";
                    return nullptr;
                }
            }
            for (auto* key : {"width", "height"})
                if (doc.contains(key)) {
                    // The type is tested first because get<int>() throws on a text. Zero is
                    // accepted; 64.0 is not, being a floating-point number in JSON.
                    if (!doc[key].is_number_integer() || doc[key].get<int>() < 0) {
                        error = std::string(key) + ": expected a whole number of pixels";
                        return nullptr;
                    }
                    (std::string(key) == "width" ? t->width : t->height) = doc[key].get<int>();
                }
            return t;
        });
    AssetDB::registerKind(
        "material",
        [](const Json& doc, const std::string& name, std::string& error) -> std::shared_ptr<const void> {
            if (!doc.is_object()) {
                error = "expected an object";
                return nullptr;
            }
            auto m = std::make_shared<Material>();
            m->name = name;
            // Takes a key that is known to be present, as doc is const and indexing it cannot add
            // one. Both limits are inclusive. The range text is only for the message and must be
            // changed along with lo and hi: specular 1.5 reports "expected a number from 0 to 1,
            // got 1.5".
            auto number = [&](const char* key, float& out, double lo, double hi, const char* range) {
                const Json& v = doc[key];
                if (!v.is_number() || v.get<double>() < lo || v.get<double>() > hi) {
                    error = std::string(key) + ": expected a number from " + range + ", got " + v.dump();
                    return false;
                }
                out = v.get<float>();
                return true;
            };
            for (auto& [key, value] : doc.items()) {
                if (key == "color") {
                    if (!readColor(value, m->color, error)) return nullptr;
                } else if (key == "mainTexture") {
                    if (!value.is_string()) {
                        error = "mainTexture: expected the name of a texture";
                        return nullptr;
                    }
                    // Only the name is kept; whether such a texture exists is not checked here.
                    m->mainTextureName = value.get<std::string>();
                } else if (key == "pattern") {
                    // A value that is not a string takes the same path as an unknown name, so both
                    // get the list of valid patterns.
                    auto p = value.is_string() ? patternFromName(value.get<std::string>()) : std::nullopt;
                    if (!p) {
                        std::string names;
                        for (auto& entry : kPatterns)
                            names += std::string(names.empty() ? "" : ", ") + entry.first;
                        error = "pattern: expected one of " + names + ", got " + value.dump();
                        return nullptr;
                    }
                    m->pattern = *p;
                } else if (key == "patternColor" || key == "horizonColor") {
                    Color c;
                    if (!readColor(value, c, error)) {
                        // Cutting the five letters of "color" leaves ": " and the reason, so a bad
                        // horizonColor reads "horizonColor: ...".
                        error = key + error.substr(5);  // "color: ..." names the field it came from
                        return nullptr;
                    }
                    (key == "patternColor" ? m->patternColor : m->horizonColor) = c;
                } else if (key == "patternSpace") {
                    // A JSON value of another type compares unequal to both texts and ends in the
                    // error branch.
                    if (value == "world")
                        m->patternSpace = PatternSpace::World;
                    else if (value == "object")
                        m->patternSpace = PatternSpace::Object;
                    else {
                        error = "patternSpace: expected \"world\" or \"object\", got " + value.dump();
                        return nullptr;
                    }
                } else if (key == "patternScale") {
                    // The lower limit keeps the scale above zero.
                    if (!number("patternScale", m->patternScale, 0.01, 1000.0, "0.01 to 1000"))
                        return nullptr;
                } else if (key == "specular") {
                    if (!number("specular", m->specular, 0.0, 1.0, "0 to 1")) return nullptr;
                } else if (key == "emission") {
                    if (!number("emission", m->emission, 0.0, 1.0, "0 to 1")) return nullptr;
                } else if (key == "doubleSided") {
                    if (!value.is_boolean()) {
                        error = "doubleSided: expected true or false, got " + value.dump();
                        return nullptr;
                    }
                    m->doubleSided = value.get<bool>();
                } else {
                    // Unknown keys fail the whole material, so a misspelt field is reported
                    // instead of silently leaving its default.
                    error = "unknown field \"" + key + "\"";
                    return nullptr;
                }
            }
            return m;
        });
    AssetDB::registerKind(
        "mesh",
        [](const Json& doc, const std::string& name, std::string& error) -> std::shared_ptr<const void> {
            auto m = std::make_shared<Mesh>();
            // A mesh that was only partly filled when parsing failed is dropped with m.
            if (!parseMeshAsset(doc, name, *m, error)) return nullptr;
            return m;
        });
}

}  // namespace engine
