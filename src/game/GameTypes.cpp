/*
 * Fills a TypeRegistry with the game's component classes, one Add call per class, in groups that
 * follow the folders under game/. Each class is passed as a template argument, so a header that
 * defines it has to be included here. The function keeps no state of its own; everything goes into
 * the registry the caller passes.
 */
#include "game/GameTypes.h"

#include "game/chains/ChainHandle.h"
#include "game/chains/ChainLengthDisplayManager.h"
#include "game/chains/ChainManager.h"
#include "game/chains/FakeChainManager.h"
#include "game/chains/GoalManager.h"
#include "game/chains/LevelGoals.h"
#include "game/feedback/CameraVolume.h"
#include "game/feedback/ColorSymbol.h"
#include "game/feedback/EffectsManager.h"
#include "game/feedback/SoundsManager.h"
#include "game/flow/GameController.h"
#include "game/flow/Level.h"
#include "game/flow/LevelManager.h"
#include "game/flow/TutorialManager.h"
#include "game/flow/loader.h"
#include "game/objects/DoorMechanic.h"
#include "game/objects/EndPoint.h"
#include "game/objects/Handle.h"
#include "game/objects/LockMechanic.h"
#include "game/objects/Obstacle.h"
#include "game/objects/Pillar.h"
#include "game/objects/Raycaster.h"
#include "game/objects/TweenAnimEditor.h"
#include "game/puzzle/ColorBase.h"
#include "game/puzzle/LineCollider.h"
#include "game/shapes/InputManager.h"
#include "game/shapes/ShapeObject.h"
#include "game/tools/ScreenShotManager.h"

namespace tether::game {

// A type brings its own name and fields, as ChainHandle does with kTypeName and Describe, so no
// string is spelled here. A new component needs both its include and a line in its group.
void RegisterGameTypes(TypeRegistry& registry) {
    // flow
    registry.Add<GameController>();
    registry.Add<LevelManager>();
    registry.Add<Level>();
    registry.Add<TutorialManager>();
    // No include above carries this name: like LevelCamera, HolderObject, ScoreCounter, KeyOBJ and
    // ChainInfo, the class comes in through a header named after something else.
    registry.Add<EnvironmentManager>();
    registry.Add<loader>();
    // feedback
    registry.Add<SoundsManager>();
    registry.Add<EffectsManager>();
    registry.Add<CameraVolume>();
    registry.Add<LevelCamera>();
    registry.Add<ColorSymbol>();
    // shapes
    registry.Add<InputManager>();
    registry.Add<HolderObject>();
    registry.Add<ScoreCounter>();
    registry.Add<ShapeObject>();
    // puzzle
    registry.Add<ColorBase>();
    registry.Add<LineCollider>();
    // objects
    registry.Add<Pillar>();
    registry.Add<Obstacle>();
    registry.Add<EndPoint>();
    registry.Add<Handle>();
    registry.Add<Raycaster>();
    registry.Add<TweenAnimEditor>();
    registry.Add<DoorMechanic>();
    registry.Add<LockMechanic>();
    registry.Add<KeyOBJ>();
    // chains
    registry.Add<FakeChainManager>();
    registry.Add<ChainManager>();
    registry.Add<ChainHandle>();
    registry.Add<ChainLengthDisplayManager>();
    registry.Add<ChainInfo>();
    registry.Add<GoalManager>();
    registry.Add<LevelGoals>();
    // tools
    registry.Add<ScreenShotManager>();
}

}  // namespace tether::game
