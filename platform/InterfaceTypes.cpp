/*
 * Registers the interface, cutscene, tween, text effect and navigation marker types by calling
 * each type's reflect function in a fixed order, with the cutscene asset kind registered just
 * before the cutscene player.
 */
#include "platform/ModuleTypes.h"

#include "platform/Cutscene.h"
#include "platform/NavMarkers.h"
#include "platform/TextEffect.h"
#include "platform/Tween.h"
#include "platform/Ui.h"

namespace engine {

void registerInterfaceTypes() {
    Canvas::reflect();
    RectLayout::reflect();
    Text::reflect();
    ProgressBar::reflect();
    CanvasGroup::reflect();
    Button::reflect();
    ButtonRole::reflect();
    Image::reflect();
    Dropdown::reflect();
    Joystick::reflect();
    CarControls::reflect();
    registerCutsceneAssetKind();
    CutscenePlayer::reflect();
    Tween::reflect();
    TextEffect::reflect();
    NavigationMarker::reflect();
    NavigationMarkerCanvas::reflect();
    NavigationMarkerSystem::reflect();
}

}  // namespace engine
