#include "platform/Rendering.h"

#include <algorithm>

#include "platform/MeshAsset.h"
#include "platform/SceneObject.h"

namespace engine {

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

Json FieldCodec<PrimitiveShape>::write(PrimitiveShape v) {
    static const char* names[] = {"box", "capsule", "sphere", "cylinder", "plane"};
    return names[static_cast<int>(v)];
}

// ---------------------------------------------------------------- renderers

Renderer::Renderer(const Renderer& o)
    : Component(o), materialAssets_(o.materialAssets_), sortingOrder_(o.sortingOrder_), loaded_(o.loaded_), shared_(o.shared_) {
    if (o.copy_) {
        // A copied renderer keeps the look but gets a copy of its own.
        copy_ = std::make_shared<Material>(*o.copy_);
        if (!shared_.empty()) shared_[0] = copy_;
    }
}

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

std::shared_ptr<const Material> Renderer::sharedMaterial() const {
    ensureMaterials();
    return shared_.empty() ? nullptr : shared_[0];
}

const std::vector<std::shared_ptr<const Material>>& Renderer::sharedMaterials() const {
    ensureMaterials();
    return shared_;
}

void Renderer::setSharedMaterial(std::shared_ptr<const Material> m) {
    ensureMaterials();
    copy_.reset();
    if (shared_.empty()) shared_.push_back(std::move(m));
    else shared_[0] = std::move(m);
}

Material& Renderer::material() {
    ensureMaterials();
    if (!copy_) {
        auto base = shared_.empty() ? nullptr : shared_[0];
        copy_ = base ? std::make_shared<Material>(*base) : std::make_shared<Material>();
        if (base) copy_->name = base->name + " (Instance)";
        copy_->isCopy = true;
        if (shared_.empty()) shared_.push_back(copy_);
        else shared_[0] = copy_;
    }
    return *copy_;
}

void MeshRenderer::reflect() {
    Reflect<MeshRenderer> r("MeshRenderer");
    reflectCommon(r);
    r.field("shape", &MeshRenderer::shape_).field("mesh", &MeshRenderer::mesh_);
}

int SkinnedMeshRenderer::blendShapeCount() const { return mesh_ ? int(mesh_->blendShapes.size()) : 0; }

std::string SkinnedMeshRenderer::blendShapeName(int i) const {
    if (!mesh_ || i < 0 || i >= blendShapeCount()) return {};
    return mesh_->blendShapes[size_t(i)];
}

float SkinnedMeshRenderer::blendShapeWeight(int i) const {
    return i >= 0 && size_t(i) < weights_.size() ? weights_[size_t(i)] : 0.0f;
}

void SkinnedMeshRenderer::setBlendShapeWeight(int i, float w) {
    if (i < 0 || i >= blendShapeCount()) return;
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
    if (World* w = sceneObject().world()) {
        auto& list = w->module<RenderingModule>().cameras;
        if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
    }
}

void Camera::onDisable() {
    if (World* w = sceneObject().world())
        if (auto* m = w->findModule<RenderingModule>()) std::erase(m->cameras, this);
}

Camera* Camera::main() {
    World* w = World::current();
    auto* m = w ? w->findModule<RenderingModule>() : nullptr;
    if (!m) return nullptr;
    for (Camera* c : m->cameras)
        if (c->sceneObject().compareTag("MainCamera")) return c;
    return nullptr;
}

std::vector<Camera*> Camera::allCameras() {
    World* w = World::current();
    auto* m = w ? w->findModule<RenderingModule>() : nullptr;
    return m ? m->cameras : std::vector<Camera*>{};
}

void Camera::reflect() {
    Reflect<Camera>("Camera")
        .field("fieldOfView", &Camera::fieldOfView_)
        .field("nearClipPlane", &Camera::near_)
        .field("farClipPlane", &Camera::far_)
        .field("depth", &Camera::depth_);
}

void Light::reflect() {
    Reflect<Light>("Light").field("color", &Light::color_).field("intensity", &Light::intensity_).field("type", &Light::type_);
}

// ---------------------------------------------------------------- assets

namespace {
bool readColor(const Json& j, Color& out, std::string& error) {
    struct NoContext : FieldContext {
        SceneObject* resolvePath(const std::string&) override { return nullptr; }
        SceneObject* resolvePrefab(const std::string&) override { return nullptr; }
        std::shared_ptr<const void> resolveAsset(const std::string&, const std::string&, std::string& e) override {
            e = "no assets here";
            return nullptr;
        }
    } ctx;
    try {
        FieldCodec<Color>::read(out, j, ctx);
        return true;
    } catch (const FieldError& e) {
        error = std::string("color: ") + e.what();
        return false;
    }
}
}  // namespace

void registerRenderingAssets() {
    AssetDB::registerKind("texture", [](const Json& doc, const std::string& name, std::string& error) -> std::shared_ptr<const void> {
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
        }
        for (auto* key : {"width", "height"})
            if (doc.contains(key)) {
                if (!doc[key].is_number_integer() || doc[key].get<int>() < 0) {
                    error = std::string(key) + ": expected a whole number of pixels";
                    return nullptr;
                }
                (std::string(key) == "width" ? t->width : t->height) = doc[key].get<int>();
            }
        return t;
    });
    AssetDB::registerKind("material", [](const Json& doc, const std::string& name, std::string& error) -> std::shared_ptr<const void> {
        if (!doc.is_object()) {
            error = "expected an object";
            return nullptr;
        }
        auto m = std::make_shared<Material>();
        m->name = name;
        if (doc.contains("color") && !readColor(doc["color"], m->color, error)) return nullptr;
        if (doc.contains("mainTexture")) {
            if (!doc["mainTexture"].is_string()) {
                error = "mainTexture: expected the name of a texture";
                return nullptr;
            }
            m->mainTextureName = doc["mainTexture"].get<std::string>();
        }
        return m;
    });
    AssetDB::registerKind("mesh", [](const Json& doc, const std::string& name, std::string& error) -> std::shared_ptr<const void> {
        auto m = std::make_shared<Mesh>();
        if (!parseMeshAsset(doc, name, *m, error)) return nullptr;
        return m;
    });
}

}  // namespace engine
