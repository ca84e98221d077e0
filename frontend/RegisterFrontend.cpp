/*
 * Calls the static reflect() of each front-end component in turn; a further component is
 * registered from here only once its own call joins the list.
 */
#include "frontend/RegisterFrontend.h"

#include "frontend/CharacterSelection.h"
#include "frontend/Character_Selection.h"
#include "frontend/KeyShortcut.h"
#include "frontend/LevelSelection.h"
#include "frontend/LockMark.h"
#include "frontend/Menu.h"
#include "frontend/Splash.h"

namespace game {

void registerFrontendTypes() {
    Splash::reflect();
    Menu::reflect();
    LevelSelection::reflect();
    CharacterSelection::reflect();
    Character_Selection::reflect();
    LockMark::reflect();
    KeyShortcut::reflect();
}

}  // namespace game
