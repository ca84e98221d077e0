#pragma once
// What a window shows of a world: the 3D picture (app/render) and the interface over it (app/ui),
// drawn into a framebuffer. The window loop and the look-through tour both draw through it.
//
// Each frame, between ImGui::NewFrame() and ImGui::Render():
//   view.draw(world, ...)  renders the scene into the target, lays out and styles the interface,
//                          hands it the pointer and queues its painting on ImGui's draw list;
// then the caller renders ImGui's draw data into the same target. beginFrame() comes before
// ImGui::NewFrame() (it may rebuild the font atlas).

#include <memory>
#include <string>

#include "app/render/FramePlan.h"
#include "app/render/Pose.h"
#include "app/render/Renderer.h"
#include "app/ui/Fonts.h"
#include "app/ui/Interface.h"

namespace engine {
class World;
}

namespace app {

class View {
public:
    // Needs a current GL context and Dear ImGui with its GL backend set up. Null with error when
    // the renderer cannot start.
    static std::unique_ptr<View> create(render::GlslDialect dialect, std::string& error);

    void beginFrame();
    // dt: real seconds since the last frame (draw-time poses, busy bars).
    void draw(engine::World& world, int width, int height, const ui::PointerState& pointer, bool acceptInput,
              float dt, unsigned target = 0);

    render::Renderer& renderer() { return *renderer_; }
    ui::Interface& interface() { return interface_; }
    const render::FramePlan* lastPlan() const { return plan_; }
    // The pointer is over something of the interface that takes it (or a popup or ad has it).
    bool pointerOverInterface(engine::World& world, glm::vec2 p);
    // The player's interface size (1: as the canvases scale it): every scaled canvas, popups and
    // ads drawn larger or smaller, laid out and touched at that size.
    void setInterfaceScale(float scale);

private:
    std::unique_ptr<render::Renderer> renderer_;
    std::unique_ptr<ui::Fonts> fonts_;
    render::FramePlanner planner_;
    render::PoseAnimator pose_;
    ui::Interface interface_;
    const render::FramePlan* plan_ = nullptr;
    float clock_ = 0;
};

}  // namespace app
