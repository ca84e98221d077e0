/*
 * Each frame runs one plan through both halves of the picture: the planner makes it from the world
 * and its updated poses, the renderer draws it, and the interface is built with it and queued on
 * top.
 */
#include "app/View.h"

#include <imgui.h>
#include <imgui/backends/imgui_impl_opengl3.h>

#include "app/UiInput.h"
#include "app/ui/Painter.h"
#include "platform/Ui.h"
#include "platform/World.h"

namespace app {

std::unique_ptr<View> View::create(render::GlslDialect dialect, std::string& error) {
    auto v = std::unique_ptr<View>(new View());
    v->renderer_ = render::Renderer::create(dialect, error);
    if (!v->renderer_) return nullptr;
    v->fonts_ = std::make_unique<ui::Fonts>(ui::findFontFiles());
    // The font atlas goes up in a texture of the interface's own, not the backend's RGBA copy.
    ImGui_ImplOpenGL3_CreateDeviceObjects();
    // Has to follow the call above, which makes the backend's font texture; it also clears the
    // atlas's texture id, so upload() comes last.
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    v->fonts_->upload();
    return v;
}

void View::beginFrame() {
    fonts_->prepare();
}

void View::draw(engine::World& world, int width, int height, const ui::PointerState& pointer,
                bool acceptInput, float dt, unsigned target) {
    clock_ += dt;
    pose_.update(world, dt);
    // Planned after the pose update, whose result it takes; lastPlan() is null until this first
    // runs.
    plan_ = &planner_.plan(world, &pose_, width, height);
    renderer_->render(*plan_, fonts_.get(), width, height, float(world.unscaledTime()), target);
    const auto& ops = interface_.build(world, *fonts_, pointer, acceptInput, plan_, clock_);
    std::string folder = plan_->textureFolder;
    ui::paint(
        ops, *fonts_, [&](const engine::Texture& t) { return renderer_->texture(t, folder); },
        ImGui::GetBackgroundDrawList());
}

void View::setInterfaceScale(float scale) {
    // A static setting, so it reaches the canvases of every View, not just this one's.
    engine::Canvas::setPlayerScale(scale);
}

bool View::pointerOverInterface(engine::World& world, glm::vec2 p) {
    return interface_.popupOpen(world) || bool(pointerTarget(world, p));
}

}  // namespace app
