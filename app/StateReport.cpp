/*
 * Adds the mission controller's fields to the engine's world digest and puts the result out as a
 * printed line, a text file or both. Both outputs go through gameDigestExtras, so the printed hash
 * and the one in the file cover the same values.
 */
#include "app/StateReport.h"

#include <fstream>
#include <iostream>
#include <sstream>

#include "mission/GameManager.h"
#include "platform/DataFile.h"
#include "platform/Log.h"
#include "platform/World.h"

namespace app {

engine::DigestExtras gameDigestExtras(const engine::World&) {
    engine::DigestExtras extras;
    // With no controller alive the list stays empty, and the digest covers the engine's world
    // alone.
    if (game::GameManager* gm = game::GameManager::instance.get())
        extras.emplace_back("countdown", nlohmann::json{{"Timer", gm->Timer},
                                                        {"TimeCounter", gm->TimeCounter},
                                                        {"currentLevel", gm->currentLevel},
                                                        {"Gameover", gm->Gameover}});
    return extras;
}

engine::WorldDigest gameDigest(const engine::World& world) {
    return engine::digestWorld(world, gameDigestExtras(world));
}

std::string digestLine(const engine::World& world) {
    return "World digest: " + engine::digestHex(gameDigest(world).value);
}

bool reportState(const engine::World& world, bool digest, const std::string& stateFile) {
    if (digest) std::cout << digestLine(world) << std::endl;
    // An empty path means that no file was asked for, which counts as success.
    if (stateFile.empty()) return true;
    std::ostringstream out;
    engine::WorldDigest d = gameDigest(world);
    out << "digest " << engine::digestHex(d.value) << "\n";
    for (auto& s : d.sections) out << "section " << engine::digestHex(s.hash) << " " << s.name << "\n";
    out << "\n" << engine::describeWorld(world, gameDigestExtras(world));
    const std::string text = out.str();
    std::string error;
    engine::OutputFile file = engine::openOutputFile(stateFile, error);
    // Buffered text may reach the disk only in fclose, so its result counts too. release() gives
    // up ownership first, or the handle would be closed twice. After a failed write error is still
    // empty, hence the choice in the message.
    if (!file || std::fwrite(text.data(), 1, text.size(), file.get()) != text.size() ||
        std::fclose(file.release()) != 0) {
        engine::Log::error("Cannot write the world's state to " + stateFile +
                           (error.empty() ? "" : " (" + error + ")"));
        return false;
    }
    return true;
}

}  // namespace app
