#include "game/GameTypes.h"

#include "game/chains/ChainLengthDisplayManager.h"
#include "game/chains/GoalManager.h"
#include "game/feedback/SoundsManager.h"
#include "game/flow/GameController.h"
#include "game/flow/Level.h"
#include "game/flow/LevelManager.h"
#include "game/flow/TutorialManager.h"
#include "game/flow/loader.h"
#include "game/shapes/InputManager.h"
#include "game/shapes/ShapeObject.h"
#include "game/objects/DoorMechanic.h"
#include "game/objects/TweenAnimEditor.h"
#include "game/tools/ScreenShotManager.h"

namespace tether::game {

void RegisterGameTypes(TypeRegistry& registry) {
    registry.Add<GameController>();
    registry.Add<LevelManager>();
    registry.Add<Level>();
    registry.Add<TutorialManager>();
    registry.Add<EnvironmentManager>();
    registry.Add<loader>();
    registry.Add<SoundsManager>();
    registry.Add<InputManager>();
    registry.Add<HolderObject>();
    registry.Add<ScoreCounter>();
    registry.Add<ShapeObject>();
    registry.Add<TweenAnimEditor>();
    registry.Add<DoorMechanic>();
    registry.Add<ScreenShotManager>();
    registry.Add<FakeChainManager>();
    registry.Add<ChainLengthDisplayManager>();
    registry.Add<ChainInfo>();
    registry.Add<GoalManager>();
}

}  // namespace tether::game
